// The names of files beside a file, and its folder's part of its name.
#include "file_names.h"

#include <cstdio>
#include <cstring>

#include "cmn_sha256.h"

namespace {

// The base of the names beside a file named name: name itself, or for a
// long one its first characters, a tilde and 32 hexadecimal digits, the
// first 128 bits of a SHA-256 of all of it: no two names that anyone could
// make share their files beside.
struct base_name {
  char text[REPLACE_BASE_MAX + 1];
};

constexpr int HASH_DIGITS = 32;

base_name base_of(const char *name) {
  base_name base;
  const size_t length = std::strlen(name);
  if (length <= static_cast<size_t>(REPLACE_BASE_MAX)) {
    std::memcpy(base.text, name, length + 1);
    return base;
  }
  unsigned char digest[CMN_SHA256_SIZE];
  cmn_sha256(name, length, digest);
  char hex[2 * CMN_SHA256_SIZE + 1];
  cmn_sha256_hex(digest, hex);
  // Cut between characters: half a UTF-8 character would make a name that
  // is no text, which the Windows build cannot give the system at all.
  int kept = REPLACE_BASE_MAX - 1 - HASH_DIGITS;
  while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  std::snprintf(base.text, sizeof base.text, "%.*s~%.*s", kept, name, HASH_DIGITS, hex);
  return base;
}

size_t digits_at(const char *text) {
  size_t count = 0;
  while (text[count] >= '0' && text[count] <= '9') ++count;
  return count;
}

}  // namespace

void directory_of(const char *name, char *directory) {
  const int length = static_cast<int>(directory_length(name));
  if (length == 0) {
    std::snprintf(directory, REPLACE_PATH_SIZE, ".");
  } else {
    std::snprintf(directory, REPLACE_PATH_SIZE, "%.*s", length, name);
  }
}

bool name_beside(const char *target, const char *suffix, char *name) {
  const size_t directory = directory_length(target);
  const base_name base = base_of(target + directory);
  const int written = std::snprintf(name, REPLACE_PATH_SIZE, "%.*s.%s%s",
                                    static_cast<int>(directory), target, base.text, suffix);
  return written >= 0 && written < REPLACE_PATH_SIZE;
}

bool is_new_file_of(const char *target, const char *name) {
  const base_name base = base_of(target + directory_length(target));
  if (name[0] != '.') return false;
  const size_t base_length = std::strlen(base.text);
  const size_t infix_length = std::strlen(REPLACE_NEW_FILE_INFIX);
  if (std::strncmp(name + 1, base.text, base_length) != 0 ||
      std::strncmp(name + 1 + base_length, REPLACE_NEW_FILE_INFIX, infix_length) != 0) {
    return false;
  }
  const char *rest = name + 1 + base_length + infix_length;
  const size_t pid_digits = digits_at(rest);
  if (pid_digits == 0 || rest[pid_digits] != '-') return false;
  const char *count = rest + pid_digits + 1;
  const size_t count_digits = digits_at(count);
  return count_digits > 0 && count[count_digits] == '\0';
}
