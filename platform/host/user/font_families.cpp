// The font families of the system: those every Japanese Windows has, the
// fonts an installer registered under the Fonts key (value names such as
// "CG Times (TrueType)") and the fonts added to the session with
// AddFontResource.
#include "gdi/font_resources.h"
#include "host_internal.h"
#include "user/dc_internal.h"

#include "platform/registry.h"
#include "platform/wide.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds one list of font family names from a fixed table, the registry and the session's fonts,
// and hands each entry to an enumeration callback. EnumFontFamiliesW does the work: it gathers the
// list afresh on each call, filters it by name and makes up the font and metric records.
// EnumFontFamiliesA runs the same enumeration with ForwardToAnsi as the callback, which converts
// each record and calls the caller's own function.
const char16_t* const kSystemFamilies[] = {
    u"ＭＳ ゴシック",   u"ＭＳ Ｐゴシック", u"ＭＳ 明朝",  u"ＭＳ Ｐ明朝", u"MS UI Gothic",
    u"メイリオ",        u"Meiryo UI",       u"游ゴシック", u"Arial",       u"Courier New",
    u"Times New Roman", u"Tahoma",          u"Segoe UI",   u"Century",
};

const char16_t kFontsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// The fixed families come first and are the whole answer when the Fonts key can't be opened.
// Registry names follow in enumeration order, without duplicates or empty names.
std::vector<std::u16string> InstalledFamilies() {
  std::vector<std::u16string> families(std::begin(kSystemFamilies), std::end(kSystemFamilies));
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return families;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    // Reset on each turn, because RegEnumValueW takes the buffer size here and overwrites it with
    // the length of the name.
    DWORD length = 256;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string family(name, length);
    // Drops the type suffix: "CG Times (TrueType)" is cut at index 8 and leaves "CG Times". A name
    // without " (" stays whole.
    size_t cut = family.find(u" (");
    if (cut != std::u16string::npos) family.resize(cut);
    bool known = false;
    for (const std::u16string& f : families) known = known || f == family;
    if (!known && !family.empty()) families.push_back(family);
  }
  RegCloseKey(key);
  return families;
}

void AddSessionFamilies(std::vector<std::u16string>* families) {
  for (const std::u16string& family : qzhost::fonts::SessionFamilies()) {
    bool known = false;
    for (const std::u16string& f : *families) known = known || f == family;
    if (!known && !family.empty()) families->push_back(family);
  }
}

// Carries the caller's callback and its argument through the lParam of the wide enumeration. It
// lives on the stack of EnumFontFamiliesA, which is enough because the callbacks run before that
// call returns.
struct AnsiEnumeration {
  FONTENUMPROCA proc;
  LPARAM lParam;
};

BYTE AnsiChar(WCHAR c) { return c < 0x80 ? (BYTE)c : (BYTE)'?'; }

// Hands one family of the wide enumeration to the A callback, its face name
// in the ANSI code page (cut at a whole character within LF_FACESIZE - 1).
int CALLBACK ForwardToAnsi(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM lParam) {
  const AnsiEnumeration* e = reinterpret_cast<const AnsiEnumeration*>(lParam);
  LOGFONTA a = {};
  // The fields before the face name have the same layout in both structures, so they can be copied
  // as one block.
  std::memcpy(&a, lf, offsetof(LOGFONTA, lfFaceName));
  size_t length = 0;
  while (length < LF_FACESIZE && lf->lfFaceName[length] != 0) ++length;
  std::u16string face(lf->lfFaceName, length);
  std::string ansi;
  // Shortens the wide name by one unit at a time until its conversion fits. In a code page with
  // two bytes per kanji, 20 kanji take 40 bytes and are cut to 15, which take 30.
  for (size_t n = face.size(); n > 0; --n) {
    ansi = qzhost::WideToAnsi(std::u16string_view(face).substr(0, n));
    if (ansi.size() < LF_FACESIZE) break;
  }
  if (ansi.size() >= LF_FACESIZE) ansi.clear();
  // The structure was zeroed, so a name of at most LF_FACESIZE - 1 bytes stays terminated.
  std::memcpy(a.lfFaceName, ansi.c_str(), ansi.size());
  TEXTMETRICA t = {};
  // The block copy stops at tmFirstChar, from where the character fields are WCHAR in one
  // structure and BYTE in the other.
  std::memcpy(&t, tm, offsetof(TEXTMETRICA, tmFirstChar));
  t.tmFirstChar = AnsiChar(tm->tmFirstChar);
  t.tmLastChar = tm->tmLastChar >= 0xFF ? 0xFF : AnsiChar(tm->tmLastChar);
  t.tmDefaultChar = AnsiChar(tm->tmDefaultChar);
  t.tmBreakChar = AnsiChar(tm->tmBreakChar);
  t.tmItalic = tm->tmItalic;
  t.tmUnderlined = tm->tmUnderlined;
  t.tmStruckOut = tm->tmStruckOut;
  t.tmPitchAndFamily = tm->tmPitchAndFamily;
  t.tmCharSet = tm->tmCharSet;
  return e->proc(&a, &t, type, e->lParam);
}

}  // namespace

extern "C" {

QZHOST_API int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (lpProc == nullptr) return 0;
  // The result if no family matches; otherwise the callback's last return value is handed back.
  int last = 1;
  std::vector<std::u16string> families = InstalledFamilies();
  AddSessionFamilies(&families);
  for (const std::u16string& family : families) {
    // The filter is an exact, case-sensitive match; a null name lets every family through.
    if (lpLogfont != nullptr && family != lpLogfont) continue;
    LOGFONTW lf = {};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    // Guesses the charset from the first character: a name starting with a full-width or Japanese
    // letter gets SHIFTJIS_CHARSET, "Arial" gets ANSI_CHARSET. Reading family[0] relies on empty
    // names having been kept out of the list.
    lf.lfCharSet = family[0] >= 0x3000 ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    lf.lfPitchAndFamily = FF_DONTCARE;
    WideCopy(lf.lfFaceName, LF_FACESIZE, family.c_str());
    TEXTMETRICW tm = {};
    tm.tmHeight = 16;
    tm.tmAveCharWidth = 8;
    tm.tmWeight = FW_NORMAL;
    tm.tmCharSet = lf.lfCharSet;
    last = lpProc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
    if (last == 0) break;
  }
  return last;
}

QZHOST_API int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
  if (lpProc == nullptr) return 0;
  AnsiEnumeration e = {lpProc, lParam};
  std::u16string family = qzhost::AnsiToWide(lpLogfont == nullptr ? "" : lpLogfont);
  // A null name must stay null here, as an empty string would match no family.
  return EnumFontFamiliesW(hdc, lpLogfont == nullptr ? nullptr : family.c_str(), ForwardToAnsi,
                           reinterpret_cast<LPARAM>(&e));
}

}  // extern "C"
