// The GDI front end of the Linux host: plays the application and GDI side of
// a print job against a printer graphics driver, with the calls GDI makes and
// in GDI's order:
//
//   LoadDriver          LoadLibraryW, DrvEnableDriver
//   EnableDevice        OpenPrinterW, DrvEnablePDEV, DrvCompletePDEV,
//                       DrvEnableSurface, EngLockSurface
//   StartDoc            StartDocPrinterW, DrvStartDoc
//   StartPage           StartPagePrinter, DrvStartPage
//   the drawing calls   through the driver's hooks, as GDI routes them for
//                       the hooks the surface was associated with (below);
//                       an unhooked call goes to the engine's Eng* function
//   EndPage             (page observer), DrvSendPage, EndPagePrinter
//   EndDoc              DrvEndDoc, EndDocPrinter
//   Escape              DrvEscape
//   DisableDevice       EngUnlockSurface, DrvDisableSurface, DrvDisablePDEV, ClosePrinter
//   UnloadDriver        DrvDisableDriver, FreeLibrary
//
// Every call that fails is remembered by name (FailedCall) with the last error
// of that moment. The destructor ends whatever is still open, in the same
// order. Not part of the Win32 surface; used by tests and tools only.
#pragma once

#ifndef _WIN32

#include "platform/ddi.h"

#include <functional>
#include <string>
#include <vector>

namespace qzhost {

struct DeviceFace;  // platform/host_fonts.h

// A source image: rows as a BMP file holds them.
struct FrontEndBitmap {
  LONG width = 0;
  LONG height = 0;
  ULONG format = BMF_1BPP;  // BMF_1BPP, BMF_8BPP or BMF_24BPP
  bool topDown = false;     // first row in memory is the top row
  LONG stride = 0;          // bytes per row, 32-bit aligned
  const void* bits = nullptr;
  const ULONG* colors = nullptr;  // colour table of 1- and 8-bit images, 0x00RRGGBB
  ULONG colorCount = 0;
};

class QZHOST_API GdiFrontEnd {
 public:
  GdiFrontEnd();
  ~GdiFrontEnd();
  GdiFrontEnd(const GdiFrontEnd&) = delete;
  GdiFrontEnd& operator=(const GdiFrontEnd&) = delete;

  // Loads the driver (a module name or Windows path) and takes its DDI table.
  bool LoadDriver(LPCWSTR module);
  // Loads the driver of the printer, found as GDI finds it: the driver path of
  // the printer's DRIVER_INFO_2.
  bool LoadPrinterDriver(LPCWSTR printerName);
  // The driver's entry for a DDI index, or NULL.
  PFN Function(ULONG index) const;

  // Creates the device for the printer with the DEVMODE (may be NULL).
  bool EnableDevice(LPCWSTR printerName, const DEVMODEW* devmode);

  bool StartDoc(LPCWSTR docName);
  bool StartPage();

  // Drawing, in page coordinates (dots); rectangles are well ordered and
  // exclusive at the right and bottom; colours are COLORREFs (0x00BBGGRR).
  // What lies wholly off the page, or is empty, reaches no driver call, as in
  // GDI; what lies partly off it comes with a clip object that cuts it.

  // The image into dest, stretched when the sizes differ. rop3 is the ROP3 of
  // BitBlt (SRCCOPY 0xCC, SRCAND 0x88 ...); mode the stretch mode of the DC.
  // Same size: SRCCOPY goes to DrvCopyBits (DrvBitBlt when only that is
  // hooked), other ROPs to DrvBitBlt; stretched: SRCCOPY to DrvStretchBlt,
  // other ROPs to DrvStretchBltROP. The application sets no COLORADJUSTMENT:
  // the driver gets none (NULL) and uses its own.
  bool DrawBitmap(const FrontEndBitmap& image, const RECTL& dest, ULONG rop3 = 0xCC, ULONG mode = COLORONCOLOR);
  // PatBlt with a solid brush: DrvBitBlt with PATCOPY (0xF0F0), a brush of the
  // colour and a clip object. clips (count > 0) is the DC's clip region, the
  // union of the rectangles; nothing is drawn outside it.
  bool FillRect(const RECTL& rect, COLORREF color, const RECTL* clips = nullptr, ULONG clipCount = 0);
  // A pen line from one point to the other, the end point excluded as in
  // LineTo. Width 0 or 1: a cosmetic line through DrvLineTo; wider: a
  // geometric line through DrvStrokePath.
  bool DrawLine(const POINTL& from, const POINTL& to, ULONG width, COLORREF color);
  // A polygon filled in the alternate mode without an outline: DrvFillPath.
  bool FillPolygon(const POINTL* points, ULONG count, COLORREF color);
  // GradientFill of one rectangle from colour "from" at its left (top, when
  // vertical) to "to" at its right (bottom): DrvGradientFill.
  bool GradientFill(const RECTL& rect, COLORREF from, COLORREF to, bool vertical);
  // AlphaBlend of the image, stretched over dest, with a constant alpha:
  // DrvAlphaBlend.
  bool AlphaBlend(const FrontEndBitmap& image, const RECTL& dest, BYTE constantAlpha);

  // Called with the page surface right before each DrvSendPage: the page as
  // the driver sees it when it sends it.
  void SetPageObserver(std::function<void(const SURFOBJ& page)> observer);
  bool EndPage();
  bool EndDoc();
  // DrvEscape on the device surface; its result unchanged.
  ULONG Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

  bool DisableDevice();
  void UnloadDriver();

  // What the device answered and holds.
  const GDIINFO& GdiInfo() const;
  const DEVINFO& DevInfo() const;
  DHPDEV Pdev() const;
  // The enabled device's faces (DrvQueryFont 1 .. DEVINFO cFonts), asked of
  // the driver once per device, as GDI keeps them for the PDEV's life.
  const std::vector<DeviceFace>& DeviceFaces() const;
  SURFOBJ* Surface() const;
  FLONG SurfaceHooks() const;  // what EngAssociateSurface recorded
  HANDLE Printer() const;
  DWORD JobId() const;  // of the open document, else of the last one

  // The call that failed last ("DrvStartPage", "OpenPrinterW" ...) and the
  // last error right after it; empty when nothing failed.
  const std::string& FailedCall() const;
  DWORD FailedError() const;
  // "DrvStartPage failed (error 87)".
  std::string FailureText() const;

 private:
  struct State;
  State* state_;
};

}  // namespace qzhost

#endif  // !_WIN32
