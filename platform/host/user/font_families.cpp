// The font families of the system: those every Japanese Windows has, and the
// fonts an installer registered under the Fonts key (value names such as
// "CG Times (TrueType)").
#include "user/dc_internal.h"

#include "platform/registry.h"
#include "platform/wide.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char16_t* const kSystemFamilies[] = {
    u"ＭＳ ゴシック",   u"ＭＳ Ｐゴシック", u"ＭＳ 明朝",  u"ＭＳ Ｐ明朝", u"MS UI Gothic",
    u"メイリオ",        u"Meiryo UI",       u"游ゴシック", u"Arial",       u"Courier New",
    u"Times New Roman", u"Tahoma",          u"Segoe UI",   u"Century",
};

const char16_t kFontsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::vector<std::u16string> InstalledFamilies() {
  std::vector<std::u16string> families(std::begin(kSystemFamilies), std::end(kSystemFamilies));
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return families;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    DWORD length = 256;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string family(name, length);
    size_t cut = family.find(u" (");
    if (cut != std::u16string::npos) family.resize(cut);
    bool known = false;
    for (const std::u16string& f : families) known = known || f == family;
    if (!known && !family.empty()) families.push_back(family);
  }
  RegCloseKey(key);
  return families;
}

}  // namespace

extern "C" {

QZHOST_API int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (lpProc == nullptr) return 0;
  int last = 1;
  for (const std::u16string& family : InstalledFamilies()) {
    if (lpLogfont != nullptr && family != lpLogfont) continue;
    LOGFONTW lf = {};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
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

}  // extern "C"
