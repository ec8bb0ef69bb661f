// Text capture: a string GDI hands to DrvTextOut in one of the driver's device
// faces becomes a TextRun (face, direction, cell size, first position, each
// character's advance and the text in the printer's code page) instead of
// pixels. The printer draws it with its own fonts at page end.
#include "graphics/output/append.h"
#include "graphics/device/pdev.h"
#include "graphics/text/runs.h"
#include "settings/text.h"
#include "platform/kernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Cells never exceed what the printer's 16-bit fields can carry.
constexpr int32_t kMaxCellDots = 0x7FFF;
// TrueType slot cells are sent as three-digit sizes.
constexpr int32_t kMinSlotCell = 16;
constexpr int32_t kMaxSlotCell = 999;
constexpr int kMaxCharacterBytes = 3;

// A surface position in the run's 16-bit fields; a far-off glyph is pinned to
// the edge of the range instead of wrapping onto the page.
int16_t Coordinate(LONG v) { return (int16_t)ClampToRange(v, INT16_MIN, INT16_MAX); }

// trunc(e x s) as a 32-bit value; a transform element that is not a number gives 0.
int32_t ScaledElement(FLOATL e, double s) {
  const double v = std::trunc((double)e * s);
  if (!(v == v)) return 0;
  return ClampToRange((int64_t)std::fmax(std::fmin(v, 2147483647.0), -2147483648.0), INT32_MIN, INT32_MAX);
}

// |e x em| rounded to the nearest dot.
int32_t CellDots(FLOATL e, int32_t em) {
  const double v = std::fabs((double)e * em);
  if (!(v == v)) return 0;
  return ClampToRange(std::llround(std::fmin(v, (double)kMaxCellDots)), 0, kMaxCellDots);
}

uint16_t GlyphRotation(const XFORML& m, int32_t em) {
  const double s = (double)em * 256;
  const int32_t m11 = ScaledElement(m.eM11, s) >> 8;
  const int32_t m12 = ScaledElement(m.eM12, s) >> 8;
  const int32_t m21 = ScaledElement(m.eM21, s) >> 8;
  const int32_t m22 = ScaledElement(m.eM22, s);
  if (m11 == 0 && m22 >= 0 && m22 <= 255) return m12 > 0 ? kTextAngle270 : kTextAngle90;
  if (m12 == 0 && m21 == 0) return m11 > 0 ? kTextAngle0 : kTextAngle180;
  return kTextAngle0;
}

uint16_t DirectionFromAccel(FLONG flAccel, uint16_t rotation) {
  const bool reversed = (flAccel & SO_REVERSED) != 0;
  if (flAccel & SO_HORIZONTAL) return reversed ? kTextAngle180 : kTextAngle0;
  if (flAccel & SO_VERTICAL) return reversed ? kTextAngle270 : kTextAngle90;
  return rotation;
}

// The code page a TrueType slot's text is converted with: the application
// font's charset, where the system's default stands for ANSI and for every
// charset without a code page of its own here.
UINT SlotCodePage(BYTE charset) { return charset == SHIFTJIS_CHARSET ? kCodePageShiftJis : CP_ACP; }

const WCHAR* IfiFamilyName(const IFIMETRICS* ifi) {
  // The names follow the fixed part, inside the cjThis bytes GDI gave.
  const int64_t at = ifi->dpwszFamilyName;
  if (at < (int64_t)sizeof(IFIMETRICS) || at + (int64_t)sizeof(WCHAR) > (int64_t)ifi->cjThis) return nullptr;
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const uint8_t*>(ifi) + ifi->dpwszFamilyName);
}

// The clip the capture tests positions against: the current band, or the
// clip object's bounds when it is a single rectangle.
RECTL CaptureClip(const PDEV* pdev, const SURFOBJ* pso, const CLIPOBJ* pco) {
  if (pco != nullptr && pco->iDComplexity == DC_RECT) return pco->rclBounds;
  if (pdev->BandCount > 0 && pdev->CurrentBand >= 0 && pdev->CurrentBand < pdev->BandCount &&
      pdev->CurrentBand < kMaxBands) {
    const BandRecord& band = pdev->BandTable[pdev->CurrentBand];
    return RECTL{0, 0, band.Width, band.Height};
  }
  return RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
}

// One character in the printer's code page; the default character when the
// code page cannot take it.
int ConvertTextToShiftJis(UINT codePage, WCHAR c, uint8_t out[kMaxCharacterBytes]) {
  const int n =
      WideCharToMultiByte(codePage, 0, &c, 1, reinterpret_cast<LPSTR>(out), kMaxCharacterBytes, nullptr, nullptr);
  if (n > 0) return n;
  out[0] = '?';
  return 1;
}

// A glyph's origin, as the string places it.
POINTL GlyphOrigin(const GLYPHPOS* glyphs, ULONG i, bool fixedIncrement, const POINTL& fixedAt) {
  return fixedIncrement ? fixedAt : glyphs[i].ptl;
}

int32_t AdvanceTo(uint16_t direction, const POINTL& from, const POINTL& to) {
  switch (direction) {
    case kTextAngle0:
      return to.x - from.x;
    case kTextAngle90:
      return from.y - to.y;
    case kTextAngle180:
      return from.x - to.x;
    case kTextAngle270:
      return to.y - from.y;
    default:
      return 0;
  }
}

// Top of the character cell from the glyph's baseline origin.
POINTL CellTop(uint16_t direction, POINTL p, int32_t ascent) {
  switch (direction) {
    case kTextAngle0:
      p.y -= ascent;
      break;
    case kTextAngle90:
      p.x -= ascent;
      break;
    case kTextAngle180:
      p.y += ascent;
      break;
    case kTextAngle270:
      p.x += ascent;
      break;
    default:
      break;
  }
  return p;
}

}  // namespace

ULONG ClipOutcode(const RECTL* clip, LONG x, LONG y, LONG cellWidth, LONG cellHeight, int direction) {
  if (clip == nullptr) return 0;
  const LONG left = clip->left, top = clip->top, right = clip->right, bottom = clip->bottom;
  const LONG halfWidth = cellWidth / 2, halfHeight = cellHeight / 2;
  ULONG bits = 0;
  switch (direction) {
    case kTextAngle0:
      if (y < top - halfHeight) bits |= kClipAcrossBefore;
      if (y > bottom) bits |= kClipAcrossAfter;
      if (x < left - halfWidth) bits |= kClipAlongBefore;
      if (x > right) bits |= kClipAlongAfter;
      break;
    case kTextAngle90:
      if (x < left - halfHeight) bits |= kClipAcrossBefore;
      if (x > right) bits |= kClipAcrossAfter;
      if (y > bottom + halfWidth) bits |= kClipAlongBefore;
      if (y < top) bits |= kClipAlongAfter;
      break;
    case kTextAngle180:
      if (y > bottom + halfHeight) bits |= kClipAcrossBefore;
      if (y < top) bits |= kClipAcrossAfter;
      if (x > right + halfWidth) bits |= kClipAlongBefore;
      if (x < left) bits |= kClipAlongAfter;
      break;
    case kTextAngle270:
      if (x > right + halfHeight) bits |= kClipAcrossBefore;
      if (x < left) bits |= kClipAcrossAfter;
      if (y < top - halfWidth) bits |= kClipAlongBefore;
      if (y > bottom) bits |= kClipAlongAfter;
      break;
    default:
      break;
  }
  return bits;
}

bool CaptureTextRuns(PDEV* pdev, ULONG count, const GLYPHPOS* glyphs, FONTOBJ* pfo, const STROBJ* pstro,
                     const RECTL* clip, const WCHAR* text, uint16_t faceIndex) {
  if (count == 0) return true;
  if (pdev == nullptr || glyphs == nullptr || pfo == nullptr || pstro == nullptr || clip == nullptr ||
      text == nullptr) {
    return false;
  }
  FontManager* fm = &pdev->Fonts;
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  if (ifi == nullptr || pxo == nullptr || ifi->fwdUnitsPerEm <= 0) return false;

  // The em and the transform, kept in the face item for the text writer's size rules.
  XFORML xform = {};
  if (XFORMOBJ_iGetXform(pxo, &xform) == DDI_ERROR) return false;
  const int32_t em = (pfo->flFontType & FO_TYPE_DEVICE) ? kEmUnits : ifi->fwdUnitsPerEm;
  if (fm->Items != nullptr && fm->CurrentItem < fm->FaceCount) {
    FaceItem* item = &fm->Items[fm->CurrentItem];
    item->Transform = xform;
    item->EmSize = (int16_t)em;
  }
  POINTL side = {0, -em};
  if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &side, &side)) return false;
  const int64_t emPx = VectorLength(side.x, side.y) / 16;

  const bool fixedIncrement = pstro->ulCharInc != 0 && (ifi->jWinPitchAndFamily & 0x0F) != 2;
  const int64_t q = ((int64_t)ifi->fwdWinAscender * emPx * 10 + ifi->fwdUnitsPerEm - 1) / ifi->fwdUnitsPerEm;
  const int32_t ascent = (int32_t)((q + 5) / 10);

  const uint16_t rotation = GlyphRotation(xform, em);
  const bool sideways = rotation == kTextAngle90 || rotation == kTextAngle270;
  const int32_t width = CellDots(sideways ? xform.eM12 : xform.eM11, em);
  int32_t height = CellDots(sideways ? xform.eM21 : xform.eM22, em);
  const uint16_t direction = DirectionFromAccel(pstro->flAccel, rotation);

  if (ClipOutcode(clip, glyphs[0].ptl.x, glyphs[0].ptl.y, width, height, direction) &
      (kClipAcrossBefore | kClipAcrossAfter)) {
    return true;
  }

  FaceRecord face = {};
  FaceMetrics metrics = {};
  if (!GetFaceRecord(fm, &face, faceIndex) || !GetFaceMetrics(fm, &metrics, faceIndex)) return false;
  const bool slot = (face.Class & kFaceTrueType) != 0;
  const bool shiftJis = metrics.CharSet == SHIFTJIS_CHARSET;
  const bool utf16 = (face.Class & kFaceFromFile) != 0;
  const UINT codePage = slot ? SlotCodePage(ifi->jWinCharSet) : (shiftJis ? kCodePageShiftJis : kCodePageLatin);
  int32_t charWidth = width;
  if (metrics.Height > 0)
    charWidth =
        ClampToRange(((int64_t)width * metrics.AverageWidth + metrics.Height - 1) / metrics.Height, 0, kMaxCellDots);

  TextRun store = {};
  TextRun* run = &store;
  uint32_t length = 0;
  POINTL fixedAt = glyphs[0].ptl;
  POINTL previous = {};
  uint32_t previousOffset = 0;
  POINTL last = {};
  for (ULONG i = 0; i < count; ++i) {
    uint8_t bytes[kMaxCharacterBytes] = {};
    const int converted = ConvertTextToShiftJis(codePage, text[i], bytes);
    const bool doubleByte = shiftJis && converted >= 2 && IsDoubleByteLead(bytes[0]);
    const uint32_t size = (utf16 || doubleByte) ? 2 : 1;
    if (length + size > kRunTextBytes) break;

    const POINTL origin = GlyphOrigin(glyphs, i, fixedIncrement, fixedAt);
    if (fixedIncrement) fixedAt.x += doubleByte ? (LONG)pstro->ulCharInc : (LONG)(pstro->ulCharInc / 2);
    const POINTL cell = CellTop(direction, origin, ascent);
    if (ClipOutcode(clip, cell.x, cell.y, charWidth, height, direction) & kClipAlongAfter) break;

    // The previous character's advance is the distance to this one; the last
    // character stored keeps 0.
    if (length > 0) {
      run->Advances[previousOffset] =
          (int16_t)ClampToRange(AdvanceTo(direction, previous, origin), INT16_MIN, INT16_MAX);
    }
    if (length == 0) {
      run->StartX = Coordinate(cell.x);
      run->StartY = Coordinate(cell.y);
    }
    run->Characters[length] = text[i];
    if (utf16) {
      run->Text[length] = (uint8_t)(text[i] & 0xFF);
      run->Text[length + 1] = (uint8_t)(text[i] >> 8);
    } else {
      memcpy(run->Text + length, bytes, size);
    }
    previous = origin;
    previousOffset = length;
    last = cell;
    length += size;
  }

  if (length > 0) {
    run->FaceIndex = faceIndex;
    run->VerticalName = fm->VerticalName ? 1 : 0;
    run->Direction = direction;
    run->GlyphRotation = rotation;
    if (slot) {
      run->Simulation = (uint16_t)(((pfo->flFontType & FO_SIM_BOLD) ? kRunSimBold : 0) |
                                   ((pfo->flFontType & FO_SIM_ITALIC) ? kRunSimItalic : 0));
      charWidth = ClampToRange(charWidth, kMinSlotCell, kMaxSlotCell);
      height = ClampToRange(height, kMinSlotCell, kMaxSlotCell);
    }
    run->CharWidth = (uint16_t)charWidth;
    run->CharHeight = (uint16_t)height;
    run->EndX = Coordinate(last.x);
    run->EndY = Coordinate(last.y);
    run->Length = (uint16_t)length;
    AddTextRun(fm, run);
  }
  return true;
}

BOOL CaptureDeviceText(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) {
  if (pso == nullptr || pstro == nullptr || pfo == nullptr) return FALSE;
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev)) return FALSE;
  FontManager* fm = &pdev->Fonts;
  if (pfo->iFace > fm->FaceCount) return FALSE;
  const RECTL clip = CaptureClip(pdev, pso, pco);

  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (ifi == nullptr) return -1;
  const WCHAR* family = IfiFamilyName(ifi);
  if (family == nullptr) return FALSE;
  const uint16_t faceIndex = FindFaceByName(fm, family);
  if (faceIndex == kFaceIndexNone) return FALSE;
  FaceRecord face = {};
  if (!GetFaceRecord(fm, &face, faceIndex)) return FALSE;
  // A decorated TrueType slot and a bold one are rasterised by GDI.
  if ((face.Class & kFaceTrueType) && ((face.Class & kFaceTrueTypeDecorated) || (pfo->flFontType & FO_SIM_BOLD))) {
    return FALSE;
  }
  if (faceIndex & 0xF000) {
    fm->CurrentItem = 0;
  } else {
    // A device face realised without one of our face items cannot be measured.
    if (pfo->iFace == 0) return FALSE;
    fm->CurrentItem = pfo->iFace - 1;
  }
  fm->VerticalName = family[0] == kVerticalPrefix ? 1 : 0;
  if (pstro->cGlyphs > 0 && pstro->pwszOrg == nullptr) return FALSE;

  if (pstro->pgp != nullptr) {
    return CaptureTextRuns(pdev, pstro->cGlyphs, pstro->pgp, pfo, pstro, &clip, pstro->pwszOrg, faceIndex) ? TRUE
                                                                                                           : FALSE;
  }
  STROBJ_vEnumStart(pstro);
  ULONG done = 0;
  BOOL more;
  do {
    ULONG batch = 0;
    GLYPHPOS* glyphs = nullptr;
    more = STROBJ_bEnum(pstro, &batch, &glyphs);
    if (more == (BOOL)DDI_ERROR) return FALSE;
    // The text holds cGlyphs characters; a batch never reads past them.
    if (batch > pstro->cGlyphs - done) batch = pstro->cGlyphs - done;
    if (batch > 0 && glyphs == nullptr) return FALSE;
    if (!CaptureTextRuns(pdev, batch, glyphs, pfo, pstro, &clip, pstro->pwszOrg + done, faceIndex)) return FALSE;
    done += batch;
  } while (more && done < pstro->cGlyphs);
  return TRUE;
}
