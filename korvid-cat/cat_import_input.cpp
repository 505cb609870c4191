// The input of korvid-cat --pack --from, read a record at a time, so that
// records of millions of entries never stand in memory whole.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cat_files.h"
#include "cat_import.h"
#include "file_load.h"

namespace {

constexpr size_t READ_SIZE = size_t{256} * 1024;

import_read stop(import_problem *problem, const std::string &reason, size_t at) {
  problem->reason = reason;
  problem->at = at;
  return IMPORT_STOPPED;
}

// Whether the bytes from offset on hold a whole record.
bool record_held(const import_input &in, record_format format) {
  if (in.offset == in.size) return false;  // also before the first read, with no buffer yet
  const char *start = in.bytes + in.offset;
  const char *end = in.bytes + in.size;
  if (format == RECORDS_JSONL) return std::memchr(start, '\n', end - start) != nullptr;
  // A line end ends a CSV record only outside quotes: after an even number
  // of them.
  size_t quotes = 0;
  for (const char *from = start; from < end;) {
    const char *feed = static_cast<const char *>(std::memchr(from, '\n', end - from));
    if (feed == nullptr) return false;
    quotes += static_cast<size_t>(std::count(from, feed, '"'));
    if (quotes % 2 == 0) return true;
    from = feed + 1;
  }
  return false;
}

void drop_read_bytes(import_input *in) {
  if (in->offset == 0) return;
  std::memmove(in->buffer.data(), in->buffer.data() + in->offset, in->size - in->offset);
  in->size -= in->offset;
  in->offset = 0;
}

// false at the end of the stream.
bool read_more(import_input *in) {
  in->buffer.resize(in->size + READ_SIZE);
  const size_t got = std::fread(in->buffer.data() + in->size, 1, READ_SIZE, in->stream);
  if (std::ferror(in->stream)) in->read_error = errno;
  in->size += got;
  in->bytes = in->buffer.data();
  if (got == 0) in->ended = true;
  return got > 0;
}

}  // namespace

bool open_import_input(const char *path, import_input *in) {
  in->standard = std::strcmp(path, STANDARD_STREAM) == 0;
  in->stream = in->standard ? standard_input_to_read() : open_to_read(path);
  in->ended = false;
  in->bytes = in->buffer.data();
  in->size = 0;
  in->offset = 0;
  in->line = 1;
  in->read_error = 0;
  return in->stream != nullptr;
}

void close_import_input(import_input *in) {
  if (!in->standard && in->stream != nullptr) std::fclose(in->stream);
  in->stream = nullptr;
}

stream_text take_byte_order_mark(import_input *in, record_format format) {
  import_problem ignored;  // what stops the read is met again by the first record's
  fill_record(in, format, &ignored);
  size_t mark = 0;
  const stream_text text = text_mark_of(in->bytes, in->size, &mark);
  if (text == STREAM_PLAIN) in->offset = mark;
  return text;
}

import_read fill_record(import_input *in, record_format format, import_problem *problem) {
  if (record_held(*in, format)) return IMPORT_RECORD;
  // Only now are the bytes read before dropped: a move of the rest of the
  // buffer at every record would cost more than all the reading.
  drop_read_bytes(in);
  while (!record_held(*in, format) && !in->ended) {
    if (in->size > IMPORT_RECORD_MAX) {
      return stop(problem, "a record longer than 64 KiB: the input is no CSV or JSON Lines", 0);
    }
    read_more(in);
  }
  if (std::ferror(in->stream)) {
    return stop(problem, std::string("cannot read on: ") + std::strerror(in->read_error), in->size);
  }
  return IMPORT_RECORD;
}
