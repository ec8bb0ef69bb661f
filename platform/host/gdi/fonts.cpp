// Realised fonts and their transforms: the FONTOBJ GDI hands a driver for text
// in a device face, the IFIMETRICS behind it, and the XFORMOBJ that maps the
// face's notional space (font units) to device space.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <cmath>
#include <map>
#include <memory>

namespace {

using qzhost::gdi::EngineLock;

// A realised font, made from a QzHostFontDesc and kept until QzHostDeleteFont. Its FONTOBJ and
// XFORMOBJ are members whose addresses go to the driver, so the record must stay at one place in
// memory. Calls that come back with either pointer look it up in a map under EngineLock before
// they read the record.
struct Font {
  FONTOBJ fo{};  // first: the driver gets its address
  XFORMOBJ xo{};
  XFORML xform{};
  IFIMETRICS* pifi = nullptr;
};

// Owns the fonts, keyed by the address of the fo inside the record itself.
std::map<const FONTOBJ*, std::unique_ptr<Font>>& Fonts() {
  static std::map<const FONTOBJ*, std::unique_ptr<Font>> fonts;
  return fonts;
}

// A second index to the same records by their xo. It owns nothing, so an entry must go before its
// font does.
std::map<const XFORMOBJ*, Font*>& Xforms() {
  static std::map<const XFORMOBJ*, Font*> xforms;
  return xforms;
}

ULONG_PTR g_nextUniq = 0;

// The caller holds EngineLock. The pointer is compared as a key and not read, so NULL or a deleted
// font gives nullptr.
Font* FindFont(const FONTOBJ* pfo) {
  auto it = Fonts().find(pfo);
  return it == Fonts().end() ? nullptr : it->second.get();
}

const XFORML* FindXform(const XFORMOBJ* pxo) {
  auto it = Xforms().find(pxo);
  return it == Xforms().end() ? nullptr : &it->second->xform;
}

// x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy.
void Forward(const XFORML& m, double x, double y, double* ox, double* oy) {
  *ox = x * m.eM11 + y * m.eM21 + m.eDx;
  *oy = x * m.eM12 + y * m.eM22 + m.eDy;
}

// Undoes Forward by taking off the offset and applying the inverse 2 x 2 matrix. With eM11 = 2,
// eM22 = 4, eDx = 10 and the rest 0, x = 30 gives (20 * 4) / 8 = 10. False when the matrix has no
// inverse.
bool Inverse(const XFORML& m, double x, double y, double* ox, double* oy) {
  const double det = (double)m.eM11 * m.eM22 - (double)m.eM12 * m.eM21;
  if (det == 0.0) return false;
  const double dx = x - m.eDx;
  const double dy = y - m.eDy;
  *ox = (dx * m.eM22 - dy * m.eM21) / det;
  *oy = (dy * m.eM11 - dx * m.eM12) / det;
  return true;
}

// Nearest integer, halves away from zero, kept inside 32 bits.
LONG Round(double v) {
  // NaN is the one value that differs from itself.
  if (!(v == v)) return 0;
  // The limits come before lround, whose result is unspecified for values that do not fit.
  if (v > 2147483647.0) return 0x7FFFFFFF;
  if (v < -2147483648.0) return (LONG)0x80000000;
  return (LONG)std::lround(v);
}

}  // namespace

extern "C" {

QZHOST_API FONTOBJ* QzHostCreateFont(const QzHostFontDesc* desc) {
  if (desc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_unique<Font>();
  std::lock_guard<std::mutex> guard(EngineLock());
  font->fo.iUniq = (ULONG)++g_nextUniq;
  font->fo.iFace = desc->iFace;
  font->fo.cxMax = desc->cxMax;
  font->fo.flFontType = desc->flFontType;
  font->fo.sizLogResPpi = desc->sizLogResPpi;
  font->fo.ulStyleSize = desc->ulStyleSize;
  font->xform = desc->xform;
  font->pifi = desc->pifi;
  FONTOBJ* pfo = &font->fo;
  // This has to precede the move below, which leaves font empty.
  Xforms()[&font->xo] = font.get();
  Fonts()[pfo] = std::move(font);
  return pfo;
}

QZHOST_API VOID QzHostDeleteFont(FONTOBJ* pfo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Font* font = FindFont(pfo);
  if (font == nullptr) return;
  // The key lies inside the record, which the next erase destroys.
  Xforms().erase(&font->xo);
  Fonts().erase(pfo);
}

QZHOST_API IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Font* font = FindFont(pfo);
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return font->pifi;
}

QZHOST_API XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Font* font = FindFont(pfo);
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Points into the font's record, so it ends with QzHostDeleteFont.
  return &font->xo;
}

QZHOST_API ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  std::lock_guard<std::mutex> guard(EngineLock());
  const XFORML* m = FindXform(pxo);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DDI_ERROR;
  }
  if (pxform != nullptr) *pxform = *m;
  // Tested from the most general class down: a scale of 2 with an offset of 5 is GX_SCALE, and
  // GX_OFFSET means a unit matrix.
  if (m->eM12 != 0.0f || m->eM21 != 0.0f) return GX_GENERAL;
  if (m->eM11 != 1.0f || m->eM22 != 1.0f) return GX_SCALE;
  if (m->eDx != 0.0f || m->eDy != 0.0f) return GX_OFFSET;
  return GX_IDENTITY;
}

QZHOST_API BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  std::lock_guard<std::mutex> guard(EngineLock());
  const XFORML* m = FindXform(pxo);
  if (m == nullptr || iMode > XF_INV_FXTOL || (cPoints > 0 && (pvIn == nullptr || pvOut == nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // POINTL and POINTFIX are both two LONGs; in and out may be the same array.
  const POINTL* in = static_cast<const POINTL*>(pvIn);
  POINTL* out = static_cast<POINTL*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    // Both coordinates are read before either is written, which lets in and out be one array.
    double x = in[i].x;
    double y = in[i].y;
    double ox, oy;
    switch (iMode) {
      case XF_LTOL:
        Forward(*m, x, y, &ox, &oy);
        break;
      case XF_LTOFX:
        Forward(*m, x, y, &ox, &oy);
        // FIX has four fraction bits, so 2.5 pixels become 40. Scaling before Round keeps the
        // fraction.
        ox *= 16.0;
        oy *= 16.0;
        break;
      case XF_INV_LTOL:
        // One matrix serves the whole array, so a singular one fails at the first point, before
        // any output is written.
        if (!Inverse(*m, x, y, &ox, &oy)) return FALSE;
        break;
      default:  // XF_INV_FXTOL
        if (!Inverse(*m, x / 16.0, y / 16.0, &ox, &oy)) return FALSE;
        break;
    }
    out[i].x = Round(ox);
    out[i].y = Round(oy);
  }
  return TRUE;
}

}  // extern "C"
