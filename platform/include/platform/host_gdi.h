// Host-side API of the GDI engine (Linux only): what the front end that plays
// GDI's part of a job creates and hands to the driver: the device, translation,
// clip, brush, path and string objects, and the plain drawing records.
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

// ---------------------------------------------------------------- the driver

// The driver's DDI table (what DrvEnableDriver handed out; copied): the engine
// calls DrvRealizeBrush and DrvDitherColor through it when a brush of the
// device is realised.
QZHOST_API BOOL QzHostSetDeviceDriver(HDEV hdev, const DRVFN* pdrvfn, ULONG count);
// What DrvEnablePDEV answered in DEVINFO (copied): flGraphicsCaps decides how
// colours are dithered, iDitherFormat/cxDither/cyDither the shape of
// DrvDitherColor's pattern, hpalDefault the device palette that brush colours
// are matched against.
QZHOST_API BOOL QzHostSetDeviceInfo(HDEV hdev, const DEVINFO* pdi);

// ---------------------------------------------------------------- brushes
// Every brush is made for a target surface; psoTarget->hdev names the device
// whose driver realises it. Delete with QzHostDeleteBrush.

// A solid brush of an RGB colour, realised as GDI does: iSolidColor is the
// index of the device palette entry equal to rgb. Another colour on a device
// that dithers (GCAPS_COLOR_DITHER or GCAPS_MONO_DITHER) gets iSolidColor
// 0xFFFFFFFF: BRUSHOBJ_pvGetRbrush then has the driver realise it, through
// DrvRealizeBrush with RB_DITHERCOLOR | rgb when the device has
// GCAPS_DITHERONREALIZE, else through DrvDitherColor (DCR_DRIVER: a
// cxDither x cyDither pattern in iDitherFormat that the engine tiles from the
// brush origin, and which DrvRealizeBrush then receives as a pattern;
// DCR_SOLID: the nearest entry). A device that does not dither gets the
// nearest entry.
QZHOST_API BRUSHOBJ* QzHostCreateColorBrush(SURFOBJ* psoTarget, COLORREF rgb);
// A pattern brush: psoPattern is copied (pxlo: its colours to the target's
// palette; NULL when already in the target's format); iSolidColor 0xFFFFFFFF;
// the driver gets DrvRealizeBrush with iHatch 0xFFFFFFFF.
QZHOST_API BRUSHOBJ* QzHostCreatePatternBrush(SURFOBJ* psoTarget, SURFOBJ* psoPattern, XLATEOBJ* pxlo);
// A hatch brush (HS_HORIZONTAL .. HS_DIAGCROSS): 8 x 8 hatch lines in rgbFore
// on rgbBack; the driver gets DrvRealizeBrush with the 1-bit hatch pattern and
// iHatch.
QZHOST_API BRUSHOBJ* QzHostCreateHatchBrush(SURFOBJ* psoTarget, ULONG iHatch, COLORREF rgbFore, COLORREF rgbBack);

// ---------------------------------------------------------------- clips

// The clip of a region given as the union of count rectangles (exclusive right
// and bottom; empty ones are dropped), reduced as GDI reduces a region: one
// rectangle -> DC_RECT; several -> DC_COMPLEX, enumerated as non-overlapping
// bands; none -> DC_RECT with an empty rclBounds (nothing is drawn).
QZHOST_API CLIPOBJ* QzHostCreateRegionClip(const RECTL* rects, ULONG count);

// The engine's transfers draw whole rows and words where the formats allow
// it; with FALSE every transfer takes the per-pixel reference path, so a test
// can compare the two pictures.
QZHOST_API VOID QzHostSetRowBlits(BOOL enable);

// ---------------------------------------------------------------- paths

// An empty path; figures are added in device coordinates, FIX 28.4 (16 = one
// pixel). Delete with QzHostDeletePath.
QZHOST_API PATHOBJ* QzHostCreatePath();
// Adds a figure of count points (at least 1). flags: PD_CLOSEFIGURE closes it;
// PD_BEZIERS makes the points after the first cubic Bezier control triples
// (count - 1 a multiple of 3).
QZHOST_API BOOL QzHostAddPathFigure(PATHOBJ* ppo, const POINTFIX* points, ULONG count, FLONG flags);
// A polyline (closed = FALSE) or polygon (TRUE) of whole-pixel points.
QZHOST_API PATHOBJ* QzHostCreatePolyPath(const POINTL* points, ULONG count, BOOL closed);
QZHOST_API VOID QzHostDeletePath(PATHOBJ* ppo);

// Line attributes of a solid pen: width 0 or 1 is a cosmetic one-pixel line;
// wider is geometric, with round ends and joins as GDI's wide pens.
QZHOST_API VOID QzHostInitLineAttrs(LINEATTRS* pla, ULONG width);

// ---------------------------------------------------------------- text

// A string for DrvTextOut / EngTextOut: glyph i is text[i] with handle phg[i]
// (NULL: the character code) and its origin on the baseline at pptl[i];
// rclBkGround (NULL: the union of one cell of height 8 above each origin).
// Glyphs carry no bits: the engine draws them with its built-in font, scaled
// to the height of rclBkGround. STROBJ_bEnum gives them all at once unless
// QzHostSetStringBatches says otherwise.
QZHOST_API STROBJ* QzHostCreateString(LPCWSTR text, ULONG count, const HGLYPH* phg, const POINTL* pptl,
                                      const RECTL* prclBkGround);
// Makes STROBJ_bEnum hand the glyphs out in this many batches (at most one
// per glyph) with pgp NULL, as GDI does for long strings; 0 or 1: all at once
// with pgp set.
QZHOST_API BOOL QzHostSetStringBatches(STROBJ* pstro, ULONG batches);
QZHOST_API VOID QzHostDeleteString(STROBJ* pstro);

// A realised font as GDI hands it to a driver: the FONTOBJ of a device face
// (iFace 1..n of DrvQueryFont), its simulation flags in flFontType
// (FO_SIM_BOLD, FO_SIM_ITALIC), the IFIMETRICS FONTOBJ_pifi returns (borrowed,
// may be NULL) and the transform from notional space (font units) to device
// space that FONTOBJ_pxoGetXform returns as an XFORMOBJ.
typedef struct QzHostFontDesc {
  ULONG iFace;
  FLONG flFontType;
  ULONG cxMax;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  IFIMETRICS* pifi;
  XFORML xform;
} QzHostFontDesc;
QZHOST_API FONTOBJ* QzHostCreateFont(const QzHostFontDesc* desc);
QZHOST_API VOID QzHostDeleteFont(FONTOBJ* pfo);

}  // extern "C"

// ---------------------------------------------------------------- plain records

// A gradient vertex of an RGB colour (8 bits a channel widened to COLOR16).
inline TRIVERTEX QzHostVertex(LONG x, LONG y, COLORREF rgb, BYTE alpha = 0xFF) {
  TRIVERTEX v;
  v.x = x;
  v.y = y;
  v.Red = (COLOR16)((rgb & 0xFF) << 8);
  v.Green = (COLOR16)(((rgb >> 8) & 0xFF) << 8);
  v.Blue = (COLOR16)(((rgb >> 16) & 0xFF) << 8);
  v.Alpha = (COLOR16)(alpha << 8);
  return v;
}
inline GRADIENT_RECT QzHostGradientRect(ULONG upperLeft, ULONG lowerRight) {
  return GRADIENT_RECT{upperLeft, lowerRight};
}
inline GRADIENT_TRIANGLE QzHostGradientTriangle(ULONG v1, ULONG v2, ULONG v3) { return GRADIENT_TRIANGLE{v1, v2, v3}; }
// AC_SRC_OVER with a constant alpha; alphaFormat AC_SRC_ALPHA blends by the
// source's own (premultiplied) alpha as well.
inline BLENDOBJ QzHostBlend(BYTE constantAlpha, BYTE alphaFormat = 0) {
  BLENDOBJ b;
  b.BlendFunction.BlendOp = AC_SRC_OVER;
  b.BlendFunction.BlendFlags = 0;
  b.BlendFunction.SourceConstantAlpha = constantAlpha;
  b.BlendFunction.AlphaFormat = alphaFormat;
  return b;
}

#endif  // !_WIN32
