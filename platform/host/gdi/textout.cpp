// Text into engine bitmaps: EngTextOut, the string objects of the front end
// and STROBJ enumeration. Glyphs that come with bits are drawn from them;
// glyphs without bits are drawn with the engine's small built-in font, so text
// in faces that are not the printer's still shows where it lands.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cstring>

namespace qzhost::gdi {
namespace {

// The built-in font: 5 x 7 pixels above the baseline in a cell of 6 x 8
// (one row below the baseline), '#' for a set pixel. Lower case is drawn as
// upper case; characters it lacks are drawn as an empty box.
struct GlyphShape {
  // Puts text into engine bitmaps and manages the string objects that carry it. QzHostCreateString
  // copies characters, glyph handles and positions into a String, and callers then work with the
  // STROBJ inside it, which GdiTables holds under EngineLock. EngTextOut fills the opaque
  // rectangle first, then walks the string with STROBJ_vEnumStart and STROBJ_bEnum, gathers glyph
  // pixels and extra rectangles in one Coverage and paints that once with the foreground brush.
  // The position of the walk lives in the string, so a string supports one walk at a time.
  char ch;
  const char* rows[7];
};

// ShapeOf matches one character exactly, so lower case needs no entries here. The blank does need
// its empty entry: without it a space would come out as the box.
const GlyphShape kFont[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'"', {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
};

const char* const kBox[7] = {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"};

const char* const* ShapeOf(ULONG ch) {
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  for (const GlyphShape& g : kFont) {
    if ((ULONG)(unsigned char)g.ch == ch) return g.rows;
  }
  return kBox;
}

// Draws each set cell of the shape as a square of scale by scale pixels, with at on the baseline
// at the left edge. Row r starts at at.y + (r - 7) * scale, so the last row ends just above the
// baseline. With at = (10, 20) and scale 2, the cell in row 0, column 4 covers x 18 to 19 and y 6
// to 7.
void BuiltInGlyph(ULONG ch, POINTL at, LONG scale, Coverage* cov) {
  const char* const* rows = ShapeOf(ch);
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (rows[r][c] != '#') continue;
      int64_t x0 = (int64_t)at.x + (int64_t)c * scale;
      int64_t y0 = (int64_t)at.y + (int64_t)(r - 7) * scale;
      for (int64_t y = y0; y < y0 + scale; ++y) {
        // Rows outside the LONG range are dropped before the cast, which would otherwise turn them
        // into some other row.
        if (y < INT32_MIN || y > INT32_MAX) continue;
        cov->SetSpan((LONG)y, x0, x0 + scale);
      }
    }
  }
}

// A glyph's own bits: rows of whole bytes, the leftmost pixel in the high bit.
void GlyphBits(const GLYPHBITS* gb, POINTL at, Coverage* cov) {
  LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return;
  size_t rowBytes = (size_t)(cx + 7) / 8;
  for (LONG y = 0; y < cy; ++y) {
    int64_t py = (int64_t)at.y + gb->ptlOrigin.y + y;
    if (py < INT32_MIN || py > INT32_MAX) continue;
    const BYTE* row = gb->aj + (size_t)y * rowBytes;
    for (LONG x = 0; x < cx; ++x) {
      // x >> 3 picks the byte and 7 - (x & 7) the bit within it: pixel 10 is in byte 1, shifted
      // down by 5.
      if (!((row[x >> 3] >> (7 - (x & 7))) & 1)) continue;
      int64_t px = (int64_t)at.x + gb->ptlOrigin.x + x;
      cov->SetSpan((LONG)py, px, px + 1);
    }
  }
}

// The cell of a built-in glyph at scale 1: seven rows above the baseline, one below, six columns
// wide. For p = (10, 20) it is {10, 13, 16, 21}, with right and bottom exclusive. EngTextOut
// divides by this height of 8 to find its scale, so the two must change together.
RECTL CellOf(POINTL p) {
  auto clamp = [](int64_t v) { return (LONG)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
  return RECTL{p.x, clamp((int64_t)p.y - 7), clamp((int64_t)p.x + 6), clamp((int64_t)p.y + 1)};
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

// Builds a string that lives until QzHostDeleteString. Either text or phg may be null, and the
// other then stands in for it: characters serve as glyph handles, or handles cut to a WCHAR serve
// as characters. pptl is needed even for an empty string.
QZHOST_API STROBJ* QzHostCreateString(LPCWSTR text, ULONG count, const HGLYPH* phg, const POINTL* pptl,
                                      const RECTL* prclBkGround) {
  if (pptl == nullptr || count > 65536 || (text == nullptr && phg == nullptr && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = std::make_unique<String>();
  for (ULONG i = 0; i < count; ++i) {
    s->text.push_back(text != nullptr ? text[i] : (WCHAR)phg[i]);
    // Zeroed, so pgdf stays null and EngTextOut uses the built-in font for this glyph.
    GLYPHPOS gp{};
    gp.hg = phg != nullptr ? phg[i] : (HGLYPH)text[i];
    gp.ptl = pptl[i];
    s->glyphs.push_back(gp);
  }
  STROBJ& so = s->so;
  so.cGlyphs = count;
  // The pointers are taken only now, after both containers are full, because an append could move
  // their storage.
  so.pgp = s->glyphs.empty() ? nullptr : s->glyphs.data();
  so.pwszOrg = const_cast<LPWSTR>(s->text.c_str());
  bool horizontal = true;
  RECTL bk = {0, 0, 0, 0};
  for (ULONG i = 0; i < count; ++i) {
    horizontal = horizontal && pptl[i].y == pptl[0].y;
    RECTL c = CellOf(pptl[i]);
    // The first cell replaces the zero rectangle instead of joining it, or the union would take in
    // the origin. Cells at (10, 20) and (16, 20) join to {10, 13, 22, 21}.
    bk = i == 0 ? c
                : RECTL{std::min(bk.left, c.left), std::min(bk.top, c.top), std::max(bk.right, c.right),
                        std::max(bk.bottom, c.bottom)};
  }
  so.rclBkGround = prclBkGround != nullptr ? *prclBkGround : bk;
  so.flAccel = horizontal ? SO_HORIZONTAL : 0;
  std::lock_guard<std::mutex> guard(EngineLock());
  // The STROBJ sits inside the String, and moving the owning pointer does not move the String, so
  // this address stays valid as both key and result.
  STROBJ* out = &s->so;
  GdiTables().strings[out] = std::move(s);
  return out;
}

QZHOST_API BOOL QzHostSetStringBatches(STROBJ* pstro, ULONG batches) {
  std::lock_guard<std::mutex> guard(EngineLock());
  String* s = FindString(pstro);
  if (s == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // At least one batch and at most one per glyph; 0 becomes 1, because STROBJ_bEnum divides by
  // this number.
  s->batches = std::clamp<ULONG>(batches, 1, std::max<ULONG>(1, (ULONG)s->glyphs.size()));
  // With more than one batch pgp is null, so a driver has to enumerate instead of reading the
  // whole array directly.
  s->so.pgp = (s->batches > 1 || s->glyphs.empty()) ? nullptr : s->glyphs.data();
  s->next = 0;
  return TRUE;
}

QZHOST_API VOID QzHostDeleteString(STROBJ* pstro) {
  std::lock_guard<std::mutex> guard(EngineLock());
  GdiTables().strings.erase(pstro);
}

QZHOST_API VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
  std::lock_guard<std::mutex> guard(EngineLock());
  String* s = FindString(pstro);
  if (s != nullptr) s->next = 0;
}

// Hands out the next batch as a pointer into the string's own array, not a copy. TRUE means that
// more follows, so the last batch comes with FALSE and the caller must use the batch before it
// acts on the result.
QZHOST_API BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  if (pstro == nullptr || pc == nullptr || ppgpos == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (pc != nullptr) *pc = 0;
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(EngineLock());
  String* s = FindString(pstro);
  if (s == nullptr) {
    // A string the engine did not make: its own glyph array, all at once.
    *pc = pstro->pgp != nullptr ? pstro->cGlyphs : 0;
    *ppgpos = pstro->pgp;
    return FALSE;
  }
  size_t n = s->glyphs.size();
  // Rounded up so that the batches cover all glyphs: 10 glyphs in 4 batches go out as 3, 3, 3 and
  // 1. Rounding can also finish early: 5 glyphs in 4 batches go out as 2, 2 and 1.
  size_t per = (n + s->batches - 1) / s->batches;
  size_t first = std::min(s->next, n);
  size_t count = std::min(per, n - first);
  *pc = (ULONG)count;
  *ppgpos = count > 0 ? s->glyphs.data() + first : nullptr;
  s->next = first + count;
  return s->next < n ? TRUE : FALSE;
}

QZHOST_API DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro) {
  // The engine's strings are Unicode; 0 is the ANSI code page.
  return 0;
}

QZHOST_API BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                    MIX mix) {
  if (!IsDrawableBitmap(pso) || pstro == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL surface = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  if (prclOpaque != nullptr) {
    BrushColour opaque;
    if (!ResolveBrush(pboOpaque, pso, pptlOrg, &opaque)) return FALSE;
    RECTL area;
    if (!DrawArea(pso, pco, *prclOpaque, &area)) area = RECTL{0, 0, 0, 0};
    Coverage cov(area);
    for (LONG y = area.top; y < area.bottom; ++y) cov.SetSpan(y, area.left, area.right);
    if (!PaintCoverage(pso, pco, cov, opaque, R2_COPYPEN)) return FALSE;
  }
  BrushColour fore;
  if (!ResolveBrush(pboFore, pso, pptlOrg, &fore)) return FALSE;
  RECTL area;
  if (!DrawArea(pso, pco, surface, &area)) area = RECTL{0, 0, 0, 0};
  Coverage cov(area);
  LONG height = (LONG)std::clamp<int64_t>((int64_t)pstro->rclBkGround.bottom - pstro->rclBkGround.top, 0, 1 << 16);
  // A cell is 8 rows high at scale 1, so a background 35 high gives 35 / 8 = 4. Heights below 16,
  // and rectangles with bottom above top, give 1.
  LONG scale = std::max<LONG>(1, height / 8);
  // Both STROBJ calls lock EngineLock themselves, and a std::mutex cannot be locked twice by one
  // thread, so it must not be held here.
  STROBJ_vEnumStart(pstro);
  ULONG index = 0;  // of the glyph in the whole string, for its character
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    PGLYPHPOS glyphs = nullptr;
    more = STROBJ_bEnum(pstro, &count, &glyphs);
    for (ULONG i = 0; glyphs != nullptr && i < count && index < pstro->cGlyphs; ++i, ++index) {
      const GLYPHPOS& gp = glyphs[i];
      if (gp.pgdf != nullptr && gp.pgdf->pgb != nullptr) {
        GlyphBits(gp.pgdf->pgb, gp.ptl, &cov);
      } else {
        ULONG ch = pstro->pwszOrg != nullptr ? (ULONG)pstro->pwszOrg[index] : gp.hg;
        BuiltInGlyph(ch, gp.ptl, scale, &cov);
      }
    }
    // An empty batch ends the walk even if more is TRUE, so the loop cannot spin without progress.
    if (count == 0) break;
  }
  // Underlines and strike-outs: rectangles up to one of all zeros.
  for (int i = 0; prclExtra != nullptr && i < 16; ++i) {
    const RECTL& r = prclExtra[i];
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
    RECTL e;
    // Clipping first keeps the row loop short for a huge rectangle; one wholly outside is skipped
    // and the list goes on.
    if (!IntersectRect(r, area, &e)) continue;
    for (LONG y = e.top; y < e.bottom; ++y) cov.SetSpan(y, e.left, e.right);
  }
  return PaintCoverage(pso, pco, cov, fore, mix) ? TRUE : FALSE;
}

}  // extern "C"
