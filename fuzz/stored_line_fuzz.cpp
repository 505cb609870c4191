// Fuzzes stored-line reading and the line codec with arbitrary bytes, taken
// both as a database file and as a plain line for the writer's encoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"
#include "group_codec.h"
#include "line_codec.h"
#include "stored_line.h"

namespace {

// Small enough that long lines meet the decoder's capacity check.
constexpr size_t DECODE_CAPACITY = 1024;
constexpr int32_t PACKED_LIMIT = RADIX * RADIX * RADIX * RADIX;  // 91^4

void require(bool condition) {
  if (!condition) std::abort();
}

int32_t packed_at(const unsigned char *group) {
  return static_cast<int32_t>((uint32_t{group[0]} << 24) | (uint32_t{group[1]} << 16) |
                              (uint32_t{group[2]} << 8) | uint32_t{group[3]});
}

bool leads_in_range(const stored_line &line) {
  for (size_t i = 0; i < line.size; i += GROUP_SIZE) {
    if (line.data[i] > MAX_GROUP_LEAD) return false;
  }
  return true;
}

// Every group whose packed value lies in 0..91^4-1 (digits 0..90) comes back
// to the same bytes through byte_to_ascii and byte_to_binary.
void check_group_round_trips(const stored_line &line) {
  for (size_t i = 0; i < line.size; i += GROUP_SIZE) {
    const int bytes[GROUP_SIZE] = {line.data[i], line.data[i + 1], line.data[i + 2],
                                   line.data[i + 3]};
    int chars[GROUP_SIZE + 1];
    byte_to_ascii(bytes, chars);
    require(chars[GROUP_SIZE] == 0);
    const int32_t value = packed_at(line.data + i);
    if (value < 0 || value >= PACKED_LIMIT) {
      for (int k = 0; k < GROUP_SIZE; ++k) require(value < 0 ? chars[k] <= ' ' : chars[k] >= ' ');
      continue;
    }
    int back[GROUP_SIZE + 1];
    byte_to_binary(chars, back);
    for (int k = 0; k < GROUP_SIZE; ++k) require(back[k] == bytes[k]);
  }
}

// The decoded text of a line without zero groups, given a line feed, encodes
// to the line's own bytes followed by one all-space group.
void check_line_round_trip(const stored_line &line, const char *text, size_t length) {
  for (size_t i = 0; i < line.size; i += GROUP_SIZE) {
    const int32_t value = packed_at(line.data + i);
    if (value <= 0 || value >= PACKED_LIMIT) return;
  }
  std::vector<char> plain(text, text + length);
  plain.push_back('\n');
  plain.push_back('\0');
  std::vector<unsigned char> encoded(line.size + GROUP_SIZE + 1);
  int encoded_length = 0;
  require(line_to_binary(plain.data(), encoded.data(), encoded.size(), &encoded_length) == 0);
  require(static_cast<size_t>(encoded_length) == line.size + GROUP_SIZE);
  require(std::memcmp(encoded.data(), line.data, line.size) == 0);
  for (size_t k = line.size; k <= line.size + GROUP_SIZE; ++k) require(encoded[k] == 0);
}

// What readers see of a line, its text up to the first all-space group,
// written again reads back as that same text, with nothing after it.
void check_text_written_again(const stored_line &line) {
  const group_check groups = check_line_groups(line.data, line.size);
  if (groups.fault != GROUPS_SOUND) return;
  require(groups.text_size % GROUP_SIZE == 0 && groups.text_size <= line.size);
  std::vector<char> text(groups.text_size + 2);
  size_t length = 0;
  require(line_to_ascii(line.data, groups.text_size, text.data(), text.size(), &length) == 0);
  require(length == groups.text_size && std::strlen(text.data()) == length);
  text[length] = '\n';
  text[length + 1] = '\0';
  cmn_bytes written;
  require(store_line(text.data(), written));
  size_t offset = 0;
  stored_line again{};
  require(read_stored_line(written.data(), written.size(), &offset, &again) == STORED_LINE_FOUND);
  const group_check again_groups = check_line_groups(again.data, again.size);
  require(again_groups.fault == GROUPS_SOUND && !again_groups.hidden_text);
  require(again_groups.text_size == groups.text_size);
  std::vector<char> back(again_groups.text_size + 1);
  const int decoded =
      line_to_ascii(again.data, again_groups.text_size, back.data(), back.size(), &length);
  require(decoded == 0);
  require(std::memcmp(back.data(), text.data(), groups.text_size) == 0);
}

// The bytes as a database file.
void read_as_file(const uint8_t *data, size_t size) {
  std::vector<char> text(DECODE_CAPACITY);  // exactly sized: ASan sees overruns
  size_t offset = 0;
  stored_line line{};
  size_t lines = 0;
  while (read_stored_line(data, size, &offset, &line) == STORED_LINE_FOUND) {
    const size_t start = static_cast<size_t>(line.data - data);
    require(line.size % GROUP_SIZE == 0 && line.size >= static_cast<size_t>(GROUP_SIZE));
    require(offset == start + line.size + TERMINATOR_SIZE && offset <= size);
    require(std::memcmp(data + start + line.size, TERMINATOR, TERMINATOR_SIZE) == 0);
    require(++lines <= size / (GROUP_SIZE + TERMINATOR_SIZE));

    size_t length = 0;
    const int status = line_to_ascii(line.data, line.size, text.data(), text.size(), &length);
    if (line.size >= text.size()) {
      require(status == -1 && length == 0);
    } else {
      require(status == 0 && length == line.size && text[length] == '\0');
      for (size_t k = 0; k < length; ++k) {
        require(static_cast<signed char>(text[k]) <= 'z');
      }
      check_line_round_trip(line, text.data(), length);
    }
    check_group_round_trips(line);
    check_text_written_again(line);
  }

  // The start check agrees with the reader on a file's first line.
  const stored_line_form form = check_stored_line_start(data, size);
  size_t first_offset = 0;
  stored_line first{};
  const bool found = read_stored_line(data, size, &first_offset, &first) == STORED_LINE_FOUND;
  if (form == LINE_WELL_FORMED) require(found && leads_in_range(first));
  if (found && leads_in_range(first)) require(form == LINE_WELL_FORMED);
}

// The bytes as a plain line that the writer encodes and stores: it reads
// back as exactly one stored line holding the encoded bytes, whichever way
// the writer stores it.
void write_as_line(const uint8_t *data, size_t size) {
  // The encoder sees a C string: the bytes up to the first NUL, then the
  // line feed the writer appends, which is the last one.
  const void *nul = std::memchr(data, 0, size);
  const size_t text_size =
      nul == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t *>(nul) - data);
  std::vector<char> plain(data, data + text_size);
  plain.push_back('\n');
  plain.push_back('\0');
  const size_t last_feed = text_size;
  const size_t encoded_size = (last_feed / GROUP_SIZE + 1) * GROUP_SIZE;
  std::vector<unsigned char> file(encoded_size + 1);  // exactly the data and its NUL
  int length = 0;
  require(line_to_binary(plain.data(), file.data(), file.size(), &length) == 0);
  require(static_cast<size_t>(length) == encoded_size && file[encoded_size] == 0);
  for (size_t i = 0; i < encoded_size; i += GROUP_SIZE) require(file[i] <= MAX_GROUP_LEAD);
  file.pop_back();
  file.insert(file.end(), TERMINATOR, TERMINATOR + TERMINATOR_SIZE);

  // The writer's path for a line it has measured stores the same bytes, in
  // exactly their room.
  std::vector<unsigned char> measured(file.size());
  size_t measured_size = 0;
  require(store_measured_line_into(plain.data(), text_size + 1, measured.data(), measured.size(),
                                   &measured_size));
  require(measured == file && measured_size == file.size());

  size_t offset = 0;
  stored_line line{};
  require(read_stored_line(file.data(), file.size(), &offset, &line) == STORED_LINE_FOUND);
  require(line.data == file.data() && line.size == encoded_size && offset == file.size());
  require(check_stored_line_start(file.data(), file.size()) == LINE_WELL_FORMED);

  std::vector<char> text(encoded_size + 1);
  size_t decoded = 0;
  require(line_to_ascii(line.data, line.size, text.data(), text.size(), &decoded) == 0);
  for (size_t k = 0; k < decoded; ++k) {
    require(text[k] == '\0' || (text[k] >= ' ' && text[k] <= 'z'));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  read_as_file(data, size);
  write_as_line(data, size);
  return 0;
}
