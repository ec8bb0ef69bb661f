// Host-side API of the GDI engine (Linux only): what the front end that plays
// GDI's part of a job creates and hands to the driver: the device, translation,
// clip and brush objects.
#pragma once

#ifndef _WIN32

#include "platform/ddi.h"

extern "C" {

// A device: the HDEV given to DrvEnablePDEV and DrvCompletePDEV. Once the
// driver has made its PDEV, QzHostSetDevicePdev records it, and surfaces
// associated with the device carry it as SURFOBJ.dhpdev.
QZHOST_API HDEV QzHostCreateDevice();
QZHOST_API BOOL QzHostSetDevicePdev(HDEV hdev, DHPDEV dhpdev);
QZHOST_API BOOL QzHostDeleteDevice(HDEV hdev);

// What EngAssociateSurface and EngMarkBandingSurface recorded for a surface.
QZHOST_API BOOL QzHostGetSurfaceInfo(HSURF hsurf, HDEV* hdev, FLONG* hooks, BOOL* banding);

// A translation from the colours of a source palette to the indexes of a
// destination palette.
QZHOST_API XLATEOBJ* QzHostCreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst);
// The same for a source bitmap of format iSrcFormat (BMF_*): 1, 4 and 8 bits
// per pixel take cColors table entries in the PAL_INDEXED format of
// EngCreatePalette (red in the low byte); 16 bits are 5-5-5, 24 and 32 bits are
// blue in the low byte.
QZHOST_API XLATEOBJ* QzHostCreateXlateFromFormat(ULONG iSrcFormat, ULONG cColors, const ULONG* pulColors,
                                                 HPALETTE hpalDst);
QZHOST_API VOID QzHostDeleteXlate(XLATEOBJ* pxlo);

// A clip object. DC_TRIVIAL: no clipping (rects may give the bounds, count 0
// or 1); DC_RECT: the one rectangle; DC_COMPLEX: the union of count
// rectangles. Rectangles are exclusive at the right and bottom.
QZHOST_API CLIPOBJ* QzHostCreateClip(ULONG iDComplexity, const RECTL* rects, ULONG count);
QZHOST_API VOID QzHostDeleteClip(CLIPOBJ* pco);

// A solid brush: iSolidColor is the device colour index, rgb the colour the
// application asked for (BRUSHOBJ_ulGetBrushColor).
QZHOST_API BRUSHOBJ* QzHostCreateSolidBrush(ULONG iSolidColor, COLORREF rgb);
QZHOST_API VOID QzHostDeleteBrush(BRUSHOBJ* pbo);

}  // extern "C"

#endif  // !_WIN32
