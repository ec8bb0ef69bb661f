// The version page: the driver's version line, the maker's notice, the logo
// and the file versions of the modules installed beside the driver. It shows
// what is installed and changes no setting.
#include "ui/pages/version.h"

#include "platform/commdlg.h"
#include "platform/drawing.h"
#include "platform/rops.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/wide.h"
#include "settings/module.h"
#include "settings/text.h"
#include "ui/sheet/pages.h"

#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

struct ModuleVersionRow {
  WCHAR fileName[24];
  DWORD controlId;
};

// The language monitor and the port monitors with their user interface, in
// the order the page lists them; the empty row ends the table.
const ModuleVersionRow kModuleVersionTable[] = {
    {WSTR("QZLMNT.DLL"), 1239},
    {WSTR("QZPM_UI.DLL"), 1235},
    {WSTR("QZPMCOM.DLL"), 1211},
    {WSTR("QZPMLAN.DLL"), 1210},
    {WSTR(""), 0},
};

constexpr int kVersionLine = 1191;
constexpr int kNotice = 1193;
constexpr int kLogo = 1059;
constexpr int kManualButton = 1069;
constexpr UINT kVersionLineString = 2502;
constexpr UINT kNoticeString = 2487;
constexpr WORD kLogoBitmap = 149;

// The package's version, 13.0.0.30; the DEVMODE's driver version 0x0D00 is
// its first two parts.
constexpr int kVersionParts[4] = {13, 0, 0, 30};

const WCHAR kManualAddress[] = WSTR("https://www.kova-printers.example/manuals/qz907r/");

struct DeleteDcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct DeleteObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

// The file version of a module as "a.b.c.d"; false when it has none.
bool ReadFileVersion(const WCHAR* path, WCHAR* text, size_t capacity) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), WSTR("\\"), reinterpret_cast<LPVOID*>(&fixed), &length)) return false;
  if (fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) return false;
  FormatStringNW(text, capacity, WSTR("%d.%d.%d.%d"), (int)(fixed->dwFileVersionMS >> 16),
                 (int)(fixed->dwFileVersionMS & 0xFFFF), (int)(fixed->dwFileVersionLS >> 16),
                 (int)(fixed->dwFileVersionLS & 0xFFFF));
  return true;
}

void FillVersionPage(HWND page, SheetContext*) {
  WCHAR format[256] = {};
  WCHAR line[320] = {};
  LoadStringW(GetModuleInstance(), kVersionLineString, format, (int)std::size(format));
  FormatStringNW(line, std::size(line), format, kVersionParts[0], kVersionParts[1], kVersionParts[2], kVersionParts[3]);
  SetDlgItemTextW(page, kVersionLine, line);
  WCHAR notice[256] = {};
  LoadStringW(GetModuleInstance(), kNoticeString, notice, (int)std::size(notice));
  SetDlgItemTextW(page, kNotice, notice);
  ShowModuleVersions(page);
}

bool HandleVersionMessage(HWND page, SheetContext*, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  switch (msg) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (wParam != kLogo || item == nullptr || (item->itemAction & ODA_DRAWENTIRE) == 0) return false;
      DrawLogoBitmap(item->hwndItem, item->hDC);
      *result = TRUE;
      return true;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != kManualButton || HIWORD(wParam) != BN_CLICKED) return false;
      ShellExecuteW(nullptr, WSTR("open"), kManualAddress, nullptr, nullptr, SW_SHOW);
      *result = TRUE;
      return true;
    case WM_CLOSE:
      EndDialog(page, 1);
      *result = TRUE;
      return true;
    default:
      return false;
  }
}

// The page reads and stores nothing; Apply commits the sheet, which is how the
// printer sheet, whose only page this is, learns of OK.
const PageBehaviour kVersionPage = {145, false, true, FillVersionPage, nullptr, nullptr, HandleVersionMessage};

}  // namespace

const WCHAR* GetDriverBuildText() { return WSTR("Ver8.10.00"); }

void ShowModuleVersions(HWND page) {
  WCHAR directory[MAX_PATH] = {};
  UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  for (const ModuleVersionRow& row : kModuleVersionTable) {
    if (row.controlId == 0 || row.fileName[0] == 0) continue;
    WCHAR path[MAX_PATH] = {};
    if (FormatStringNW(path, std::size(path), WSTR("%s\\%s"), directory, row.fileName) <= 0) continue;
    WCHAR version[64] = {};
    if (ReadFileVersion(path, version, std::size(version))) SetDlgItemTextW(page, (int)row.controlId, version);
  }
}

bool DrawLogoBitmap(HWND control, HDC dc) {
  std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, DeleteObjectDeleter> bitmap(
      LoadBitmapW(GetModuleInstance(), MAKEINTRESOURCEW(kLogoBitmap)));
  if (!bitmap) return false;
  BITMAP size = {};
  if (GetObjectW(bitmap.get(), sizeof size, &size) == 0) return false;
  RECT client = {};
  GetClientRect(control, &client);
  std::unique_ptr<std::remove_pointer_t<HDC>, DeleteDcDeleter> memory(CreateCompatibleDC(dc));
  if (!memory) return false;
  HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  int x = (client.right - client.left - size.bmWidth) / 2;
  int y = (client.bottom - client.top - size.bmHeight) / 2;
  BitBlt(dc, x, y, size.bmWidth, size.bmHeight, memory.get(), 0, 0, SRCCOPY);
  SelectObject(memory.get(), previous);
  return true;
}

INT_PTR CALLBACK VersionPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kVersionPage, page, msg, wParam, lParam);
}
