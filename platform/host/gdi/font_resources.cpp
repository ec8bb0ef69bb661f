// Font resources: CreateScalableFontResource writes a .FOT record naming a
// TrueType font file; AddFontResource (of the .FOT or of the font file itself)
// reads the font's name table and adds its family to the session, which every
// process of the root shares through the file host/fonts.session of the root.
// A restart of the machine ends the session; the fonts WIN.INI's [fonts]
// section names are then added again, as Windows loads them at start.
#include "gdi/font_resources.h"

#include "host_internal.h"
#include "platform/drawing.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace qzhost::fonts {

namespace {

// Keeps a list of added fonts in a file that processes share, and reads family names straight from
// TrueType data. Names given to the add and remove calls go through FindFontFile, so both arrive
// at the path the list is keyed by. Adding reads the font first through FamilyOfResource and
// ReadFamilyName, and only then takes SessionLock to load, change and save the list.
// RestartSession empties the list and fills it again through the same AddToSession.
constexpr uint64_t kMaxFontFileSize = 64u << 20;

// TrueType stores numbers high byte first: bytes 01 02 give 0x0102, or 258. The uint8_t casts stop
// bytes from 0x80 up being sign-extended. There is no range check, so the caller must know that at
// + 1 is inside b.
uint16_t Be16(std::string_view b, size_t at) { return (uint16_t)(((uint8_t)b[at] << 8) | (uint8_t)b[at + 1]); }
uint32_t Be32(std::string_view b, size_t at) { return ((uint32_t)Be16(b, at) << 16) | Be16(b, at + 2); }

std::u16string MacRomanToWide(std::string_view bytes) {
  std::u16string out;
  iconv_t cd = iconv_open("UTF-16LE", "MACINTOSH");
  if (cd == (iconv_t)-1) {
    // Without a converter the ASCII half is still right, as Mac Roman shares it; the rest becomes
    // the replacement character.
    for (char c : bytes) out.push_back((uint8_t)c < 0x80 ? (char16_t)c : u'\xFFFD');
    return out;
  }
  std::string in(bytes);
  // Four bytes for each input byte leave room for two UTF-16 units, more than a Mac Roman
  // character needs.
  std::string wide(in.size() * 4, '\0');
  char* from = in.data();
  size_t fromLeft = in.size();
  char* to = wide.data();
  size_t toLeft = wide.size();
  iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  // iconv lowers toLeft by what it wrote: three letters get a 12-byte buffer, 6 bytes stay unused,
  // and n is 3.
  size_t n = (wide.size() - toLeft) / 2;
  for (size_t i = 0; i < n; ++i) out.push_back((char16_t)((uint8_t)wide[2 * i] | ((uint8_t)wide[2 * i + 1] << 8)));
  return out;
}

// The colon counts as well, so a drive-relative name such as C:FONT.TTF is not searched for in the
// font folders.
bool HasDirectory(std::u16string_view path) { return path.find_first_of(u"\\/:") != std::u16string_view::npos; }

// Reads a whole file through the host's own calls; the Windows error else.
DWORD ReadWholeFile(const std::u16string& path, std::string* bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  LARGE_INTEGER size = {};
  DWORD error = ERROR_SUCCESS;
  if (!GetFileSizeEx(h, &size)) {
    error = GetLastError();
  } else if ((uint64_t)size.QuadPart > kMaxFontFileSize) {
    error = ERROR_INVALID_DATA;
  } else {
    bytes->assign((size_t)size.QuadPart, '\0');
    DWORD read = 0;
    if (!ReadFile(h, bytes->data(), (DWORD)bytes->size(), &read, nullptr)) {
      error = GetLastError();
    } else {
      // Fewer bytes than the size reported may arrive; the zero padding behind them must not pass
      // for file content.
      bytes->resize(read);
    }
  }
  CloseHandle(h);
  return error;
}

std::u16string WindowsDirectory(bool system) {
  WCHAR dir[MAX_PATH] = {};
  UINT n = system ? GetSystemDirectoryW(dir, MAX_PATH) : GetWindowsDirectoryW(dir, MAX_PATH);
  // A return of MAX_PATH or more is the length that would have been needed, not text in the
  // buffer, so it counts as a failure like 0.
  return n == 0 || n >= MAX_PATH ? std::u16string() : std::u16string(dir, n);
}

std::u16string Join(std::u16string directory, std::u16string_view name) {
  // An empty directory gets no separator, so the name stays relative instead of pointing at the
  // root of the drive.
  if (!directory.empty() && directory.back() != '\\') directory += u'\\';
  return directory + std::u16string(name);
}

// A font or resource named without a folder is found in the Fonts folder,
// then in the system directory, as Windows searches for it.
std::u16string FindFontFile(std::u16string_view name) {
  if (HasDirectory(name)) return std::u16string(name);
  for (const std::u16string& folder : {Join(WindowsDirectory(false), u"Fonts"), WindowsDirectory(true)}) {
    std::u16string path = Join(folder, name);
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  // Found in neither folder, the bare name is returned, and opening it later tries the current
  // directory or reports the error.
  return std::u16string(name);
}

// ---- The session's fonts ----------------------------------------------------

struct SessionFont {
  std::u16string resource;  // the path AddFontResource was given, as found
  std::u16string family;
};

std::string SessionPath() {
  std::string dir = RootDir() + "/host";
  // An existing directory makes mkdir fail harmlessly, so the result is not needed.
  mkdir(dir.c_str(), 0777);
  return dir + "/fonts.session";
}

// Held while the session's list is read and rewritten: the threads of this
// process and, through a lock file of the root, the other processes.
class SessionLock {
 public:
  // The mutex comes first, so the threads of a process queue there and one at a time reaches the
  // file lock. It is not recursive: a thread holding a SessionLock must not create another, nor
  // call AddToSession.
  SessionLock() : guard_(Mutex()) {
    // The lock has a file of its own because SaveSession replaces the list by renaming, and a lock
    // on the old file would not stop someone opening the new one. O_CLOEXEC keeps a started
    // program from inheriting the descriptor and holding the lock on.
    fd_ = open((SessionPath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~SessionLock() {
    // Closing the descriptor gives up the file lock; guard_ is destroyed after this body, so the
    // mutex is released last.
    if (fd_ >= 0) close(fd_);
  }
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

 private:
  static std::mutex& Mutex() {
    // Allocated and never freed, so it is still usable while static objects are destroyed at exit.
    static auto* mutex = new std::mutex();
    return *mutex;
  }
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

// One line a font: the resource path and the family, UTF-8, tab-separated.
std::vector<SessionFont> LoadSession() {
  std::vector<SessionFont> fonts;
  // A list that does not exist yet reads as no lines, which is an empty session.
  std::ifstream in(SessionPath());
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    fonts.push_back({Utf8ToUtf16(line.substr(0, tab)), Utf8ToUtf16(line.substr(tab + 1))});
  }
  return fonts;
}

// Written beside and renamed over, so another process reads the old list or
// the new one, never a part.
bool SaveSession(const std::vector<SessionFont>& fonts) {
  std::string path = SessionPath();
  // In the same directory, since rename cannot cross file systems. The name is fixed, so callers
  // must hold SessionLock or two writers would share the file.
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const SessionFont& f : fonts) out << Utf16ToUtf8(f.resource) << '\t' << Utf16ToUtf8(f.family) << '\n';
    // Checked before the rename, so a full disk leaves the old list in place.
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The family a font file or a .FOT record makes available.
DWORD FamilyOfResource(const std::u16string& path, std::u16string* family) {
  std::string bytes;
  DWORD error = ReadWholeFile(path, &bytes);
  if (error != ERROR_SUCCESS) return error;
  // Only a file with the exact record size and the signature is taken for a .FOT; anything else is
  // parsed as a font itself.
  if (bytes.size() == sizeof(FontResourceRecord) &&
      std::memcmp(bytes.data(), kFontResourceSignature, sizeof(kFontResourceSignature)) == 0) {
    FontResourceRecord record;
    std::memcpy(&record, bytes.data(), sizeof(record));
    if (record.size != sizeof(record)) return ERROR_INVALID_DATA;
    // The record comes from disk, so the strings are terminated here before they are read as such.
    record.fontFile[259] = 0;
    record.directory[259] = 0;
    std::u16string file(record.fontFile);
    std::u16string font =
        HasDirectory(file) || record.directory[0] == 0 ? FindFontFile(file) : Join(record.directory, file);
    // From here bytes holds the font the record names, and the parse below treats both kinds of
    // resource alike.
    error = ReadWholeFile(font, &bytes);
    if (error != ERROR_SUCCESS) return error;
  }
  return ReadFamilyName(bytes, family) ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

int AddToSession(const std::u16string& path) {
  std::u16string family;
  // Done before the lock is taken, so other processes do not wait for the font to be read, and a
  // file without a usable family name never enters the list.
  DWORD error = FamilyOfResource(path, &family);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return 0;
  }
  SessionLock lock;
  std::vector<SessionFont> fonts = LoadSession();
  for (const SessionFont& f : fonts) {
    if (NamesEqual(f.resource, path)) return 1;  // added before: it stays one font
  }
  fonts.push_back({path, family});
  if (!SaveSession(fonts)) {
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  return 1;
}

}  // namespace

bool ReadFamilyName(std::string_view font, std::u16string* family) {
  if (font.size() < 12) return false;
  uint32_t version = Be32(font, 0);
  if (version != 0x00010000 && version != 0x74727565) return false;  // 1.0 or 'true'
  uint16_t tables = Be16(font, 4);
  // The header takes 12 bytes and each directory entry 16: a font with 10 tables must have at
  // least 172 bytes.
  if (font.size() < 12 + 16 * (size_t)tables) return false;
  std::string_view name;
  for (uint16_t i = 0; i < tables; ++i) {
    size_t entry = 12 + 16 * (size_t)i;
    if (font.substr(entry, 4) != "name") continue;
    uint32_t offset = Be32(font, entry + 8);
    uint32_t length = Be32(font, entry + 12);
    // Comparing with the space left avoids adding two 32-bit values from the file, whose sum could
    // wrap round and pass.
    if (offset > font.size() || length > font.size() - offset) return false;
    name = font.substr(offset, length);
  }
  if (name.size() < 6) return false;
  uint16_t count = Be16(name, 2);
  uint16_t storage = Be16(name, 4);
  // Six bytes of header and 12 for each record must fit, which makes the unchecked Be16 reads in
  // the loop below stay in range.
  if (name.size() < 6 + 12 * (size_t)count || storage > name.size()) return false;
  // The best record: Windows Unicode in US English, any Windows Unicode, Macintosh Roman.
  int bestRank = 0;
  std::u16string best;
  for (uint16_t i = 0; i < count; ++i) {
    size_t r = 6 + 12 * (size_t)i;
    uint16_t platform = Be16(name, r), encoding = Be16(name, r + 2), language = Be16(name, r + 4);
    uint16_t id = Be16(name, r + 6), length = Be16(name, r + 8), offset = Be16(name, r + 10);
    // Name id 1 is the family. A record whose text runs past the table is skipped rather than
    // failing the font, as another may be sound.
    if (id != 1 || (size_t)storage + offset + length > name.size()) continue;
    std::string_view text = name.substr((size_t)storage + offset, length);
    int rank = 0;
    std::u16string value;
    // Both encodings hold 16-bit characters, high byte first; an odd length would make the last
    // Be16 read beyond the text.
    if (platform == 3 && (encoding == 1 || encoding == 0) && length % 2 == 0) {
      rank = language == 0x0409 ? 3 : 2;
      for (size_t k = 0; k < text.size(); k += 2) value.push_back((char16_t)Be16(text, k));
    } else if (platform == 1 && encoding == 0) {
      rank = 1;
      value = MacRomanToWide(text);
    }
    // Strictly greater, so the first record of a rank is kept, and an empty name never displaces a
    // real one.
    if (rank > bestRank && !value.empty()) {
      bestRank = rank;
      best = value;
    }
  }
  if (bestRank == 0) return false;
  *family = best;
  return true;
}

// Gives one entry for each resource, so a family added from two files appears twice.
std::vector<std::u16string> SessionFamilies() {
  SessionLock lock;
  std::vector<std::u16string> families;
  for (const SessionFont& f : LoadSession()) families.push_back(f.family);
  return families;
}

void RestartSession() {
  {
    // Confined to this block because AddToSession below takes the lock again for each font.
    SessionLock lock;
    SaveSession({});
  }
  std::u16string winIni = Join(WindowsDirectory(false), u"WIN.INI");
  std::vector<WCHAR> keys(32768);
  // With no key named, the call returns all key names of the section, each ended by a zero.
  DWORD n = GetPrivateProfileStringW(u"fonts", nullptr, u"", keys.data(), (DWORD)keys.size(), winIni.c_str());
  for (const WCHAR* key = keys.data(); key < keys.data() + n && *key != 0;
       key += std::char_traits<char16_t>::length(key) + 1) {
    WCHAR file[MAX_PATH] = {};
    GetPrivateProfileStringW(u"fonts", key, u"", file, MAX_PATH, winIni.c_str());
    // A font that cannot be read adds nothing, and the loop goes on with the next key.
    if (file[0] != 0) AddToSession(FindFontFile(file));
  }
}

}  // namespace qzhost::fonts

using namespace qzhost;
using namespace qzhost::fonts;

extern "C" {

// The font is read and its family found before the resource file is created, so a bad font leaves
// no file behind.
QZHOST_API BOOL WINAPI CreateScalableFontResourceW(DWORD fdwHidden, LPCWSTR lpszFont, LPCWSTR lpszFile,
                                                   LPCWSTR lpszPath) {
  QZHOST_TRACE("%s %s %s", TraceText(lpszFont).c_str(), TraceText(lpszFile).c_str(), TraceText(lpszPath).c_str());
  if (lpszFont == nullptr || lpszFile == nullptr || *lpszFile == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string file(lpszFile);
  std::u16string directory(lpszPath == nullptr ? u"" : lpszPath);
  // The record's name fields take 259 characters and a terminating zero.
  if (file.size() >= 260 || directory.size() >= 260) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  // Resolves the names as FamilyOfResource will when the resource is added, while the record keeps
  // them as the caller gave them.
  std::u16string fontPath = HasDirectory(file) || directory.empty() ? FindFontFile(file) : Join(directory, file);
  std::string bytes;
  DWORD error = ReadWholeFile(fontPath, &bytes);
  std::u16string family;
  if (error == ERROR_SUCCESS && !ReadFamilyName(bytes, &family)) error = ERROR_INVALID_DATA;
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  // Zeroed first, so the strings copied in below need no terminator of their own.
  FontResourceRecord record = {};
  std::memcpy(record.signature, kFontResourceSignature, sizeof(record.signature));
  record.size = sizeof(record);
  record.hidden = fdwHidden;
  std::memcpy(record.fontFile, file.data(), file.size() * sizeof(char16_t));
  std::memcpy(record.directory, directory.data(), directory.size() * sizeof(char16_t));
  // 31 characters are the longest face name a LOGFONT can carry.
  family.resize(std::min<size_t>(family.size(), 31));
  std::memcpy(record.family, family.data(), family.size() * sizeof(char16_t));

  HANDLE h = CreateFileW(lpszFont, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;  // ERROR_FILE_EXISTS for a resource already there
  DWORD written = 0;
  BOOL ok = WriteFile(h, &record, sizeof(record), &written, nullptr) && written == sizeof(record);
  // Read before CloseHandle and DeleteFileW, which may replace the last error.
  error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(h);
  if (!ok) {
    // A partial file would make every retry fail, since CREATE_NEW refuses an existing one.
    DeleteFileW(lpszFont);
    SetLastError(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
  }
  return ok;
}

QZHOST_API BOOL WINAPI CreateScalableFontResourceA(DWORD fdwHidden, LPCSTR lpszFont, LPCSTR lpszFile, LPCSTR lpszPath) {
  std::u16string font = AnsiToWide(lpszFont == nullptr ? "" : lpszFont);
  std::u16string file = AnsiToWide(lpszFile == nullptr ? "" : lpszFile);
  std::u16string path = AnsiToWide(lpszPath == nullptr ? "" : lpszPath);
  // The strings above turn null into empty text, so null is passed on separately for the wide
  // version to tell the two apart.
  return CreateScalableFontResourceW(fdwHidden, lpszFont == nullptr ? nullptr : font.c_str(),
                                     lpszFile == nullptr ? nullptr : file.c_str(),
                                     lpszPath == nullptr ? nullptr : path.c_str());
}

QZHOST_API int WINAPI AddFontResourceW(LPCWSTR lpFileName) {
  QZHOST_TRACE("%s", TraceText(lpFileName).c_str());
  if (lpFileName == nullptr || *lpFileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AddToSession(FindFontFile(lpFileName));
}

QZHOST_API int WINAPI AddFontResourceA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) return AddFontResourceW(nullptr);
  return AddFontResourceW(AnsiToWide(lpFileName).c_str());
}

QZHOST_API BOOL WINAPI RemoveFontResourceW(LPCWSTR lpFileName) {
  QZHOST_TRACE("%s", TraceText(lpFileName).c_str());
  if (lpFileName == nullptr || *lpFileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The same search as in AddFontResourceW, so a bare name leads to the path that was stored.
  std::u16string path = FindFontFile(lpFileName);
  // Held until the function returns, so no other process can change the list between the load and
  // the save.
  SessionLock lock;
  std::vector<SessionFont> fonts = LoadSession();
  for (size_t i = 0; i < fonts.size(); ++i) {
    // At most one entry can match, because AddToSession does not store a path twice; the function
    // returns after the first.
    if (!NamesEqual(fonts[i].resource, path)) continue;
    fonts.erase(fonts.begin() + (ptrdiff_t)i);
    if (SaveSession(fonts)) return TRUE;
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return FALSE;
}

QZHOST_API BOOL WINAPI RemoveFontResourceA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) return RemoveFontResourceW(nullptr);
  return RemoveFontResourceW(AnsiToWide(lpFileName).c_str());
}

}  // extern "C"
