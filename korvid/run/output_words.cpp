// What korvid and korvid-cat say of an output file that could not be taken.
#include "output_words.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "file_load.h"
#include "file_names.h"

namespace {

// What a refusal's text names besides the fixed words.
enum refusal_detail : int {
  NAMES_NOTHING,
  NAMES_LOCK,              // the lock file's name
  NAMES_LOCK_AND_ERROR,    // the lock file's name, then the system's reason
  NAMES_ERROR,             // the system's reason
  NAMES_FOLDER_AND_ERROR,  // the output's folder, then the system's reason
};

// One row of the refusal table: the status it answers, which values fill the format's %s places
// and in what order, and the words said after the output's name.
struct refusal_text {
  output_status status;
  refusal_detail detail;
  const char *format;
};

// Searched in order by status, so only the first row with a given status is ever used, and a
// status with no row leaves the caller's text empty.
constexpr refusal_text REFUSALS[] = {
    {OUTPUT_TAKEN, NAMES_NOTHING, "is taken"},
    {OUTPUT_BUSY, NAMES_NOTHING, "is being merged by another run"},
    {OUTPUT_NOT_REGULAR, NAMES_NOTHING, "is not a regular file"},
    {OUTPUT_UNREADABLE, NAMES_NOTHING, "cannot be read"},
    {OUTPUT_NOT_WRITABLE, NAMES_NOTHING, "is not writable"},
    {OUTPUT_NOT_DATABASE, NAMES_NOTHING, "is not a database file"},
    {OUTPUT_DAMAGED, NAMES_NOTHING, "has damaged lines"},
    {OUTPUT_LOCK_NOT_REGULAR, NAMES_LOCK, "cannot be locked: %s is a link or not a regular file"},
    {OUTPUT_LOCK_DENIED, NAMES_LOCK_AND_ERROR, "cannot be locked: %s cannot be opened (%s)"},
    {OUTPUT_NO_LOCKS, NAMES_NOTHING, "cannot be locked: its file system offers no locks"},
    {OUTPUT_LOCK_FAILED, NAMES_ERROR, "cannot be locked: %s"},
    {OUTPUT_FOREIGN_LINK, NAMES_NOTHING,
     "is a link that another user made in a shared sticky directory"},
    {OUTPUT_OTHERS_FILE, NAMES_NOTHING,
     "is another user's file in a shared sticky directory, which only they may replace"},
    {OUTPUT_IMMUTABLE, NAMES_NOTHING, "is immutable or append-only, or in such a directory"},
    {OUTPUT_IN_USE, NAMES_NOTHING,
     "is held open by another program that keeps it from being replaced"},
    {OUTPUT_LINK, NAMES_NOTHING,
     "is a link, which this build does not follow; name the file itself"},
    {OUTPUT_DEVICE_NAME, NAMES_NOTHING, "is a Windows device name, not a file"},
    {OUTPUT_NO_FOLDER, NAMES_NOTHING, "cannot be made: no such folder"},
    {OUTPUT_MOUNT_POINT, NAMES_NOTHING, "is a mount point, which a rename cannot replace"},
    {OUTPUT_UNREMOVABLE, NAMES_NOTHING,
     "is in a folder where files can be made but not removed, so it cannot be replaced (the "
     "file made beside it to find this out is left there)"},
    {OUTPUT_DIRECTORY, NAMES_NOTHING, "is a directory"},
    {OUTPUT_FOLDER_CLOSED, NAMES_FOLDER_AND_ERROR,
     "cannot be saved: %s does not let a new file be made (%s)"},
};

// "the folder NAME", or "the current folder", of the output's target: its
// folder part without the separator that ends it.
void folder_words(const char *target, char *words, size_t size) {
  char folder[REPLACE_PATH_SIZE];
  directory_of(target, folder);
  size_t length = std::strlen(folder);
  while (length > 1 && (folder[length - 1] == '/' || folder[length - 1] == '\\')) --length;
  folder[length] = '\0';
  // A folder part of "." is said as "the current folder" rather than by its name.
  if (std::strcmp(folder, ".") == 0) {
    std::snprintf(words, size, "the current folder");
  } else {
    std::snprintf(words, size, "the folder %s", shown(folder).text);
  }
}

}  // namespace

void output_refusal_text(output_status status, const output_file &output, char *why, size_t size) {
  // Cleared first, so a status with no row in REFUSALS gives an empty text rather than whatever
  // the buffer held.
  why[0] = '\0';
  for (const refusal_text &refusal : REFUSALS) {
    if (refusal.status != status) continue;
    const shown_text lock = shown(output.lock.name);
    const char *error = std::strerror(output.error);
    switch (refusal.detail) {
      case NAMES_NOTHING:
        std::snprintf(why, size, "%s", refusal.format);
        return;
      case NAMES_LOCK:
        std::snprintf(why, size, refusal.format, lock.text);
        return;
      case NAMES_LOCK_AND_ERROR:
        std::snprintf(why, size, refusal.format, lock.text, error);
        return;
      case NAMES_ERROR:
        std::snprintf(why, size, refusal.format, error);
        return;
      case NAMES_FOLDER_AND_ERROR: {
        // Room for a shown name plus the fixed "the folder " words; snprintf cuts anything longer
        // to fit.
        char folder[sizeof(shown_text) + 32];
        folder_words(output.target, folder, sizeof folder);
        std::snprintf(why, size, refusal.format, folder, error);
        return;
      }
    }
  }
}

std::string command_word(const char *name) {
  // An empty name starts out not plain, so it is quoted and comes out as two quote marks.
  bool plain = name[0] != '\0';
  for (const char *c = name; *c != '\0' && plain; ++c) {
    // Only letters, digits and the characters ._/-+ leave a name bare; "my out.bin" holds a space,
    // so it is returned with a double quote at each end.
    plain =
        std::isalnum(static_cast<unsigned char>(*c)) != 0 || std::strchr("._/-+", *c) != nullptr;
  }
  std::string word(name);
  if (!plain) {
    word.insert(word.begin(), '"');
    word.push_back('"');
  }
  return word;
}

void report_output_refusal(output_status status, const output_file &output, const char *name,
                           const console &io) {
  // Sized like the other callers' buffers for output_refusal_text: a shown name plus 128 bytes for
  // the fixed words.
  char why[sizeof(shown_text) + 128];
  output_refusal_text(status, output, why, sizeof why);
  console_print(io, "\n\nERROR: output file %s %s; nothing was merged.\n", shown(name).text, why);
  // An unreadable output with a recorded system error gets a second line from why_not_read; with
  // error 0 only the main line is said.
  if (status == OUTPUT_UNREADABLE && output.error != 0) {
    console_note(io, "korvid: %s: %s\n", shown(name).text, why_not_read(name, output.error));
  }
  // Damaged lines add the verdict's byte offset and reason, and a korvid-cat command whose file
  // name goes through command_word, so a name with spaces or other characters is quoted.
  if (status == OUTPUT_DAMAGED) {
    console_note(io, "korvid: %s: byte %zu: %s; run korvid-cat --check %s to see the damage\n",
                 shown(name).text, output.verdict.offset, output.verdict.reason,
                 shown(command_word(name).c_str()).text);
  }
}
