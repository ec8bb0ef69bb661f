// Typed reads and writes of the registry values the spooler keeps its
// printers and drivers in.
#include "spooler/spooler_internal.h"

namespace qzspool {

// These const arrays are shared with other files only because spooler_internal.h declares them
// extern first; without that declaration, const at namespace scope would keep them local to this
// file.
const char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const char16_t kEnvironmentsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments";
const char16_t kPrinterDataKey[] = u"PrinterDriverData";
const char16_t kDefaultEnvironment[] = u"Windows x64";

// Closes whatever the object held before, so one RegKey can be opened repeatedly without leaking a
// handle. The same holds for Create.
LSTATUS RegKey::Open(HKEY parent, const WString& path, REGSAM access) {
  Close();
  return RegOpenKeyExW(parent, path.c_str(), 0, access, &key_);
}

LSTATUS RegKey::Create(HKEY parent, const WString& path, REGSAM access, DWORD* disposition) {
  Close();
  return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key_,
                         disposition);
}

void RegKey::Close() {
  if (key_ != nullptr) RegCloseKey(key_);
  // Resetting to null makes a second Close harmless, which matters because the destructor always
  // calls it.
  key_ = nullptr;
}

namespace {

// Most values fit the first buffer, so one query usually does; a larger or
// growing value (another process may write meanwhile) is asked for again.
LSTATUS ReadRaw(HKEY key, const char16_t* name, DWORD* type, std::vector<BYTE>* out) {
  constexpr DWORD kFirstTry = 512;
  DWORD size = kFirstTry;
  // Starts as ERROR_MORE_DATA only to enter the loop.
  LSTATUS rc = ERROR_MORE_DATA;
  // A 2000-byte value fails the 512-byte try, which reports 2000, and the second try reads it. A
  // value that keeps growing ends after five tries with ERROR_MORE_DATA.
  for (int attempt = 0; attempt < 5 && rc == ERROR_MORE_DATA; ++attempt) {
    out->assign(size, 0);
    DWORD got = size;
    rc = RegQueryValueExW(key, name, nullptr, type, out->data(), &got);
    // Cuts the buffer to the bytes really stored, so callers can take the vector's size as the
    // value's size.
    if (rc == ERROR_SUCCESS) out->resize(got);
    size = got;
  }
  return rc;
}

WString TextOf(const std::vector<BYTE>& bytes) {
  // Whole characters only: 7 bytes give 3 characters and the odd byte is dropped.
  WString text(bytes.size() / sizeof(WCHAR), u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(WCHAR));
  return text;
}

}  // namespace

LSTATUS ReadString(HKEY key, const char16_t* name, WString* out) {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  LSTATUS rc = ReadRaw(key, name, &type, &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  WString text = TextOf(bytes);
  // The text ends at the first NUL, so padding after it is ignored. A value stored without a
  // terminator is kept whole.
  size_t end = text.find(u'\0');
  if (end != WString::npos) text.resize(end);
  *out = text;
  return ERROR_SUCCESS;
}

LSTATUS ReadMultiString(HKEY key, const char16_t* name, std::vector<WString>* out) {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  LSTATUS rc = ReadRaw(key, name, &type, &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_MULTI_SZ) return ERROR_INVALID_DATA;
  WString text = TextOf(bytes);
  out->clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\0', start);
    // A last entry without its terminator still counts and runs to the end of the data.
    if (end == WString::npos) end = text.size();
    if (end == start) break;  // the empty entry ends the list
    out->push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

LSTATUS ReadDword(HKEY key, const char16_t* name, DWORD* out) {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  LSTATUS rc = ReadRaw(key, name, &type, &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  // The size is checked as well as the type, since the registry does not force a REG_DWORD to be 4
  // bytes long.
  if (type != REG_DWORD || bytes.size() != sizeof(DWORD)) return ERROR_INVALID_DATA;
  std::memcpy(out, bytes.data(), sizeof(DWORD));
  return ERROR_SUCCESS;
}

// Accepts a value of any type; judging the content is left to the caller. After a failure *out may
// hold leftover buffer bytes.
LSTATUS ReadBinary(HKEY key, const char16_t* name, std::vector<BYTE>* out) {
  DWORD type = 0;
  return ReadRaw(key, name, &type, out);
}

LSTATUS WriteString(HKEY key, const char16_t* name, const WString& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        (DWORD)((value.size() + 1) * sizeof(WCHAR)));
}

// The list "a", "bc" becomes a, NUL, b, c, NUL, NUL: 6 characters, 12 bytes. An empty entry inside
// the list would end it for ReadMultiString.
LSTATUS WriteMultiString(HKEY key, const char16_t* name, const std::vector<WString>& value) {
  WString joined;
  for (const WString& e : value) {
    joined += e;
    joined.push_back(u'\0');
  }
  joined.push_back(u'\0');
  if (value.empty()) joined.push_back(u'\0');  // an empty list is two NULs
  return RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(joined.data()),
                        (DWORD)(joined.size() * sizeof(WCHAR)));
}

LSTATUS WriteDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LSTATUS WriteBinary(HKEY key, const char16_t* name, const std::vector<BYTE>& value) {
  return RegSetValueExW(key, name, 0, REG_BINARY, value.data(), (DWORD)value.size());
}

// A write that changes nothing would still make every process of the root
// read its registry again.
LSTATUS WriteChangedValue(HKEY key, const char16_t* name, DWORD type, const BYTE* data, DWORD size) {
  DWORD storedType = 0;
  std::vector<BYTE> stored;
  // The type must match too, so equal bytes under another type are rewritten. If the stored value
  // cannot be read, the write goes ahead. With size 0 nothing is compared, so data may be null.
  if (ReadRaw(key, name, &storedType, &stored) == ERROR_SUCCESS && storedType == type && stored.size() == size &&
      (size == 0 || std::memcmp(stored.data(), data, size) == 0)) {
    return ERROR_SUCCESS;
  }
  return RegSetValueExW(key, name, 0, type, data, size);
}

}  // namespace qzspool
