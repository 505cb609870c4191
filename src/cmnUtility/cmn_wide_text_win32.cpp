// Exact conversions between UTF-8 and UTF-16, with the system's own
// converter told to refuse what is not valid rather than replace it.
#include <windows.h>

#include <cwchar>

#include "cmn_wide_text.h"

namespace {

// The length of a full path from which the long form is used: the limit
// of a folder's path, which leaves room for a file name of 8.3 in it.
constexpr DWORD LONG_FORM_FROM = MAX_PATH - 12;

bool begins_with(const wchar_t *text, const wchar_t *prefix) {
  return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// A path of MAX_PATH characters or more reaches the system whole only in
// its long form, \\?\ and the full path (\\?\UNC\ for a share), unless
// long paths are enabled for the whole system: name is put in that form
// when its full path is that long and the form fits. The full path is
// normalized as the system would have normalized name.
void take_long_form(cmn_wide_name *name) {
  wchar_t full[CMN_WIDE_NAME_SIZE];
  const DWORD length = GetFullPathNameW(name->text, CMN_WIDE_NAME_SIZE, full, nullptr);
  if (length < LONG_FORM_FROM || length >= CMN_WIDE_NAME_SIZE) return;
  if (begins_with(full, L"\\\\?\\") || begins_with(full, L"\\\\.\\")) return;
  const bool share = begins_with(full, L"\\\\");
  const wchar_t *prefix = share ? L"\\\\?\\UNC\\" : L"\\\\?\\";
  const wchar_t *rest = share ? full + 2 : full;
  if (std::wcslen(prefix) + std::wcslen(rest) >= CMN_WIDE_NAME_SIZE) return;
  std::wcscpy(name->text, prefix);
  std::wcscat(name->text, rest);
}

}  // namespace

cmn_wide_name cmn_wide(const char *name) {
  cmn_wide_name wide;
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.text,
                                         static_cast<int>(CMN_WIDE_NAME_SIZE));
  if (length == 0) {
    wide.text[0] = L'\0';
  } else {
    take_long_form(&wide);
  }
  return wide;
}

bool cmn_is_utf8(const char *text, size_t length) {
  if (length == 0) return true;
  if (length > 0x7FFFFFFF) return false;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), nullptr,
                             0) != 0;
}

bool cmn_utf8_of(const wchar_t *text, int length, char *utf8, size_t size) {
  if (size == 0) return false;
  utf8[0] = '\0';
  if (length == 0) return true;
  const int room = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8, room,
                                          nullptr, nullptr);
  if (written == 0) {
    utf8[0] = '\0';
    return false;
  }
  // A length of -1 converts the terminator too; a counted text does not.
  if (length == -1) return true;
  if (static_cast<size_t>(written) >= size) {
    utf8[0] = '\0';
    return false;
  }
  utf8[written] = '\0';
  return true;
}
