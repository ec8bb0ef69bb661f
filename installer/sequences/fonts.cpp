// The TrueType fonts of the package: every face the driver INI lists that the
// system does not know yet is copied into the system directory, gets its
// resource file, is added for the session and recorded in WIN.INI's [fonts]
// so that it is loaded again at the next start.
#include "installer/app/paths.h"
#include "installer/app/profile.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/messages.h"
#include "installer/sequences/fonts.h"
#include "installer/sequences/fonts_ids.h"
#include "installer/services/files.h"
#include "platform/drawing.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <cstring>

namespace {

// directory, one backslash, name; "" when the result does not fit the
// installer's 260-byte path buffers.
CString JoinPath(const char* directory, const char* name) {
  CString path = directory;
  path += "\\";
  path += name;
  return path.GetLength() < kPathBufferSize - 1 ? path : CString();
}

// The font file name with its last three characters replaced by "FOT".
CString ResourceFileName(const char* file) {
  CString name = file;
  return name.Left(name.GetLength() >= 3 ? name.GetLength() - 3 : 0) + "FOT";
}

}  // namespace

int CALLBACK FontFamilyEnumProc(const LOGFONTA* logicalFont, const TEXTMETRICA* textMetrics, DWORD fontType,
                                LPARAM searchedName) {
  return std::strncmp(logicalFont->lfFaceName, reinterpret_cast<const char*>(searchedName), LF_FACESIZE) == 0 ? 0 : 1;
}

int CDrvSetupDlg::IsFontInstalled(int entry) {
  if (entry < 0 || entry >= Plan.FontCount || entry >= kMaxFontEntries) return 0;
  HDC dc = ::GetDC(m_hWnd);
  int last = EnumFontFamiliesA(dc, nullptr, FontFamilyEnumProc, reinterpret_cast<LPARAM>(Plan.FontEntries[entry].face));
  if (dc != nullptr) ::ReleaseDC(m_hWnd, dc);
  return last == 0 ? 1 : 0;
}

int CDrvSetupDlg::InstallTrueTypeFont(const char* file, const char* source, const char* target, const char* face) {
  char windows[kPathBufferSize] = {};
  UINT length = GetWindowsDirectoryA(windows, kPathBufferSize - 1);
  if (length == 0 || length >= kPathBufferSize - 1) return 0;
  CString sourcePath = JoinPath(source, file);
  CString targetPath = JoinPath(target, file);
  CString resourcePath = JoinPath(target, ResourceFileName(file));
  if (*source == 0 || *target == 0 || sourcePath.IsEmpty() || targetPath.IsEmpty() || resourcePath.IsEmpty()) {
    return 0;
  }

  if (Plan.SkipMissingFonts == 1 && !FileExists(sourcePath)) return 1;

  // A font file already in the system directory belongs to no installed face
  // (IsFontInstalled said so): it and its old resource file are replaced.
  if (!CopyFileA(sourcePath, targetPath, TRUE)) {
    if (FileExists(resourcePath)) DeleteFileForce(resourcePath);
    SetFileAttributesA(targetPath, FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileForce(targetPath) || !CopyFileA(sourcePath, targetPath, FALSE)) return 0;
  }
  SetFileAttributesA(targetPath, FILE_ATTRIBUTE_NORMAL);

  // The resource names the font by its file name in the target directory.
  if (!CreateScalableFontResourceA(0, resourcePath, file, target)) return 0;
  if (AddFontResourceA(resourcePath) == 0) return 0;
  GProfile("WIN.INI", windows).WriteString("fonts", face, file);
  return 1;
}

int CDrvSetupDlg::InstallBarcodeFonts() {
  CString source = GetModuleDirectory() + LoadText(IDS_FONT_FOLDER);
  char system[kPathBufferSize] = {};
  UINT length = GetSystemDirectoryA(system, kPathBufferSize - 1);
  if (length >= kPathBufferSize - 1) system[0] = 0;
  for (int entry = 0; entry < Plan.FontCount && entry < kMaxFontEntries; ++entry) {
    if (IsFontInstalled(entry) == 1) continue;
    const FontInstallEntry& font = Plan.FontEntries[entry];
    if (InstallTrueTypeFont(font.file, source, system, font.face) == 0) {
      MessageBox(LoadText(IDS_FONT_INSTALL_FAILED), LoadText(IDS_FONT_INSTALL_CAPTION), MB_ICONEXCLAMATION);
      return 0;
    }
  }
  return 1;
}
