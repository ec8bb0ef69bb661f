// Device fonts as the GDI front end of the Linux host meets them: the faces a
// printer driver offers (DrvQueryFont 1..n) and the realisation GDI performs
// when an application selects a LOGFONT on the printer: the face chosen for
// it, the FONTOBJ and transform handed to the driver, the glyph set and the
// font's extents. Not part of the Win32 surface; used by tests and tools only.
#pragma once

#ifndef _WIN32

#include "platform/host_frontend.h"
#include "platform/host_gdi.h"

#include <string>
#include <vector>

namespace qzhost {

struct DeviceFace {
  ULONG iFace = 0;
  const IFIMETRICS* ifi = nullptr;  // the driver's
  std::u16string family;
};

// The faces of the front end's enabled device, iFace 1 .. DEVINFO cFonts.
QZHOST_API std::vector<DeviceFace> EnumerateDeviceFaces(const GdiFrontEnd& frontEnd);

// A font realised for the device. Owns its FONTOBJ.
class QZHOST_API RealizedFont {
 public:
  RealizedFont() = default;
  ~RealizedFont();
  RealizedFont(const RealizedFont&) = delete;
  RealizedFont& operator=(const RealizedFont&) = delete;

  FONTOBJ* fo = nullptr;
  DeviceFace face;
  XFORML xform = {};                    // notional space to device space
  const FD_GLYPHSET* glyphs = nullptr;  // DrvQueryFontTree QFT_GLYPHSET
  FD_DEVICEMETRICS extents = {};        // DrvQueryFontData QFD_MAXEXTENTS
};

// Realises lf on the device as GDI does for a printer: the faces whose family
// name equals lfFaceName, of them the one nearest in weight and italic; the
// em is -lfHeight pixels (a positive lfHeight is the cell height, 0 the face's
// nominal size), lfWidth scales the average character width, lfEscapement
// (tenths of a degree, counterclockwise) turns the baseline. False with
// *failure naming the reason when no face fits or a driver call fails.
QZHOST_API bool RealizeDeviceFont(const GdiFrontEnd& frontEnd, const LOGFONTW& lf, RealizedFont* out,
                                  std::string* failure);

// One line describing a face: index, family, style, charset, pitch, and the
// ascent, average and maximum width in font units, e.g.
//   57 "KOVA X20" regular charset=128 pitch=fixed ascent=7080 average=4998 maximum=9994
QZHOST_API std::string DescribeDeviceFace(const DeviceFace& face);

// The device faces of a printer's driver, one DescribeDeviceFace line each:
// the driver is loaded and a device enabled with the printer's DEVMODE, as
// GDI does for a printer DC. False with *failure naming the failed call.
QZHOST_API bool ListPrinterDeviceFaces(LPCWSTR printerName, std::string* text, std::string* failure);

}  // namespace qzhost

#endif  // !_WIN32
