// The GDI front end of the Linux host: plays the application and GDI side of
// a print job against a printer graphics driver, with the calls GDI makes and
// in GDI's order:
//
//   LoadDriver          LoadLibraryW, DrvEnableDriver
//   EnableDevice        OpenPrinterW, DrvEnablePDEV, DrvCompletePDEV,
//                       DrvEnableSurface, EngLockSurface
//   StartDoc            StartDocPrinterW, DrvStartDoc
//   StartPage           StartPagePrinter, DrvStartPage
//   DrawBitmap          DrvBitBlt (same size) or DrvStretchBlt
//   EndPage             DrvSendPage, EndPagePrinter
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

#include <string>

namespace qzhost {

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
  // Draws the image into dest (page coordinates in dots; exclusive right and
  // bottom), stretched when the sizes differ.
  bool DrawBitmap(const FrontEndBitmap& image, const RECTL& dest);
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
  SURFOBJ* Surface() const;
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
