// TextOut as GDI performs it for a printer: the font is realised (a device
// face of the driver, or an engine font for any other face), each character
// gets its glyph handle and advance, the glyph origins follow from the
// advances along the turned baseline, and the string goes to the driver as a
// STROBJ with its FONTOBJ.
#include "platform/host_text.h"

#include "platform/host_fonts.h"
#include "platform/host_gdi.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qzhost {
namespace {

// EngTextOut and the driver's DrvTextOut share this signature, so PlayTextOut can pick either one
// at run time and call it through a single pointer.
typedef BOOL(APIENTRY* PFN_TextOut)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                    POINTL*, MIX);
typedef LONG(APIENTRY* PFN_QueryFontData)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);

// Looks up a driver entry point by its index and gives it its real type. The pointer's bits are
// copied with memcpy instead of being cast, and the assertion checks that both pointer types have
// the same size. A missing entry comes back as null, so callers must test the result before
// calling it.
template <typename F>
F DriverFunction(const GdiFrontEnd& frontEnd, ULONG index) {
  PFN pfn = frontEnd.Function(index);
  F f = nullptr;
  static_assert(sizeof(f) == sizeof(pfn));
  if (pfn != nullptr) std::memcpy(&f, &pfn, sizeof(f));
  return f;
}

// A MIX holds the foreground operation in its low byte and the background one in the next, so the
// copy pen is put in both.
constexpr MIX kMixCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
// Strings longer than this are refused, as GDI refuses absurd counts.
constexpr size_t kMaxTextLength = 65536;
// The default character of the driver's faces, used for characters their
// glyph set lacks.
constexpr WCHAR kDefaultCharacter = 0xFF65;

// The engine font: a scalable face of any name, whose glyphs are the engine's
// built-in 5 x 7 shapes in a cell three quarters of the em wide.
constexpr LONG kEngineUnitsPerEm = 2048;
// Ascender and descender add up to the em, 1638 + 410 = 2048, so an engine cell is exactly one em
// high.
constexpr LONG kEngineAscender = 1638;
constexpr LONG kEngineDescender = 410;
constexpr LONG kEngineAdvance = 1536;

struct Vec {
  double x;
  double y;
};

// Maps a vector through the matrix part of the transform. The translation is left out, so this
// suits advances and directions but not positions.
Vec Apply(const XFORML& m, double x, double y) { return Vec{x * m.eM11 + y * m.eM21, x * m.eM12 + y * m.eM22}; }

// Rounds to the nearest LONG. NaN becomes 0 first because clamp would pass it through, and the
// limits of about 2^30 either way keep the conversion in range.
LONG Round(double v) {
  if (!(v == v)) return 0;
  return (LONG)std::lround(std::clamp(v, -1073741824.0, 1073741823.0));
}

// Builds the font-to-device matrix for an angle in tenths of a degree. At 900 the cosine is 0 and
// the sine 1, so the font vector (1, 0) maps to (0, -sx), which points up the page.
XFORML TurnedScale(double sx, double sy, LONG angle) {
  // Device y grows downwards: a counterclockwise turn of the baseline.
  const double a = angle * M_PI / 1800.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  XFORML m = {};
  m.eM11 = (FLOATL)(sx * c);
  m.eM12 = (FLOATL)(-sx * s);
  m.eM21 = (FLOATL)(sy * s);
  m.eM22 = (FLOATL)(sy * c);
  // The cosine of a quarter turn comes out as a tiny residue instead of zero. Clearing it keeps
  // upright and sideways text exactly on its axis.
  for (FLOATL* e : {&m.eM11, &m.eM12, &m.eM21, &m.eM22}) {
    if (std::fabs(*e) < 1e-7f) *e = 0;
  }
  return m;
}

// Searches the glyph set's runs for the character; the first run that holds it wins. A run with
// wcLow 0x20 and 95 glyphs covers 0x20 to 0x7E. A run without a handle array uses the character
// code as the handle. On a miss the output is left untouched, so the caller has to supply a
// fallback.
bool FindHandle(const FD_GLYPHSET* set, WCHAR c, HGLYPH* out) {
  if (set == nullptr) return false;
  for (ULONG i = 0; i < set->cRuns; ++i) {
    const WCRUN& run = set->awcrun[i];
    if (c >= run.wcLow && (ULONG)(c - run.wcLow) < run.cGlyphs) {
      *out = run.phg != nullptr ? run.phg[c - run.wcLow] : (HGLYPH)c;
      return true;
    }
  }
  return false;
}

// What the realisation gives the layout: per glyph its handle and advance
// (28.4 device units), and the cell around the baseline.
struct Realised {
  // Borrowed: it points at the font held by the device realisation or by the engine font pointer
  // in PlayTextOut, and must not outlive them.
  FONTOBJ* fo = nullptr;
  FLONG type = 0;
  ULONG iFace = 0;
  bool device = false;
  bool fixedPitch = false;
  std::vector<HGLYPH> handles;
  // One entry per character, parallel to handles. A value of 16 is one pixel.
  std::vector<Vec> advances;  // 28.4
  double ascent = 0;          // pixels
  double descent = 0;
  Vec up = {0, -1};  // unit vector from the baseline to the cell's top
};

// An engine font's IFIMETRICS: the fixed part and the family name behind it.
std::vector<uint8_t> EngineMetrics(const std::u16string& family, bool bold) {
  // The buffer holds the metrics, then the UTF-16 family name, then a zero terminator left by the
  // fill. A family of 5 characters adds 12 bytes.
  std::vector<uint8_t> bytes(sizeof(IFIMETRICS) + 2 * (family.size() + 1), 0);
  IFIMETRICS* ifi = reinterpret_cast<IFIMETRICS*>(bytes.data());
  ifi->cjThis = (ULONG)bytes.size();
  ifi->dpwszFamilyName = sizeof(IFIMETRICS);
  ifi->dpwszFaceName = sizeof(IFIMETRICS);
  // Style and unique name point at the family name's terminator, so both read as empty strings
  // without storage of their own.
  ifi->dpwszStyleName = (PTRDIFF)(sizeof(IFIMETRICS) + 2 * family.size());
  ifi->dpwszUniqueName = ifi->dpwszStyleName;
  ifi->jWinCharSet = 0;
  ifi->jWinPitchAndFamily = 0x02 | 0x10;  // variable pitch, roman
  ifi->usWinWeight = bold ? 700 : 400;
  ifi->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_BITMAPS;
  ifi->fsSelection = 0x40;
  ifi->fwdUnitsPerEm = kEngineUnitsPerEm;
  ifi->fwdWinAscender = kEngineAscender;
  ifi->fwdWinDescender = kEngineDescender;
  ifi->fwdMacAscender = kEngineAscender;
  // The Mac descender is signed and lies below the baseline, while the Win descender above is a
  // positive distance. The font box likewise has y growing upwards.
  ifi->fwdMacDescender = -kEngineDescender;
  ifi->fwdAveCharWidth = kEngineAdvance;
  ifi->fwdMaxCharInc = kEngineAdvance;
  ifi->fwdCapHeight = kEngineAscender;
  ifi->fwdXHeight = kEngineAscender / 2;
  ifi->chFirstChar = 0x20;
  ifi->chLastChar = 0xFF;
  ifi->wcFirstChar = 0x20;
  ifi->wcLastChar = 0xFFFF;
  ifi->wcDefaultChar = '?';
  ifi->wcBreakChar = ' ';
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{1, 1};
  ifi->ptlCaret = POINTL{0, 1};
  ifi->rclFontBox = RECTL{0, kEngineAscender, kEngineAdvance, -kEngineDescender};
  std::memcpy(bytes.data() + sizeof(IFIMETRICS), family.data(), 2 * family.size());
  return bytes;
}

}  // namespace

// Realises the font, lays out the glyphs, then calls the driver or the engine once. Returns false
// with a reason in failure, which may be null. An empty string, or one wholly off the page,
// succeeds without a call and leaves delivered untouched, so callers must not read a true result
// as proof that a call was made.
bool PlayTextOut(const GdiFrontEnd& frontEnd, const TextRequest& request, std::string* failure,
                 TextDelivery* delivered) {
  auto fail = [failure](const std::string& why) {
    if (failure != nullptr) *failure = why;
    return false;
  };
  SURFOBJ* pso = frontEnd.Surface();
  if (pso == nullptr || frontEnd.Pdev() == nullptr) return fail("TextOut (no device)");
  if (request.text.size() > kMaxTextLength) return fail("TextOut (string too long)");
  if (request.text.empty()) return true;
  const size_t n = request.text.size();

  LOGFONTW lf = {};
  // A negative lfHeight asks GDI for the em height; a positive one would mean the whole cell
  // including internal leading.
  lf.lfHeight = -request.height;
  lf.lfWidth = request.width;
  lf.lfEscapement = request.angle;
  lf.lfOrientation = request.angle;
  lf.lfWeight = request.bold ? 700 : 400;
  lf.lfItalic = request.italic ? 1 : 0;
  // Copies at most LF_FACESIZE - 1 characters, so the zero from the initialiser remains as the
  // terminator.
  for (size_t i = 0; i < request.face.size() && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = request.face[i];

  bool printerFace = false;
  for (const DeviceFace& face : frontEnd.DeviceFaces()) printerFace = printerFace || face.family == request.face;

  Realised font;
  RealizedFont device;
  std::vector<uint8_t> engineMetrics;
  // Declared after engineMetrics so that it is destroyed first: the font is created from a
  // description that points into that buffer.
  std::unique_ptr<FONTOBJ, void (*)(FONTOBJ*)> engineFont(nullptr, [](FONTOBJ* fo) { QzHostDeleteFont(fo); });
  if (printerFace) {
    std::string why;
    if (!RealizeDeviceFont(frontEnd, lf, &device, &why)) return fail(why);
    auto queryData = DriverFunction<PFN_QueryFontData>(frontEnd, INDEX_DrvQueryFontData);
    if (queryData == nullptr) return fail("DrvQueryFontData (not in the driver's table)");
    font.fo = device.fo;
    font.type = device.fo->flFontType;
    font.iFace = device.face.iFace;
    font.device = true;
    font.fixedPitch = (device.face.ifi->jWinPitchAndFamily & 0x0F) == 1;
    // The extents are in 28.4 fixed point, so dividing by 16 gives pixels.
    font.ascent = device.extents.fxMaxAscender / 16.0;
    font.descent = device.extents.fxMaxDescender / 16.0;
    font.up = Vec{device.extents.pteSide.x, device.extents.pteSide.y};
    for (size_t i = 0; i < n; ++i) {
      HGLYPH hg;
      // Falls back in two steps: first the default character's glyph, then the raw character code
      // as a handle, so each character yields one glyph and the arrays stay parallel.
      if (!FindHandle(device.glyphs, request.text[i], &hg) && !FindHandle(device.glyphs, kDefaultCharacter, &hg)) {
        hg = request.text[i];
      }
      GLYPHDATA gd = {};
      // With no buffer and size 0 the driver fills in the glyph data but delivers no bitmap. Other
      // return values are sizes, so FD_ERROR alone counts as failure.
      if (queryData(frontEnd.Pdev(), device.fo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0) == (LONG)FD_ERROR) {
        return fail("DrvQueryFontData");
      }
      font.handles.push_back(hg);
      // ptqD is a 28.36 value whose high half is the same number in 28.4, the unit the layout
      // works in.
      font.advances.push_back(Vec{(double)gd.ptqD.x.HighPart, (double)gd.ptqD.y.HighPart});
    }
  } else {
    const LONG d = (LONG)frontEnd.GdiInfo().ulLogPixelsY;
    // Without a height the em is 10 points, rounded up to a whole pixel: at 600 dpi (6000 + 71) /
    // 72 gives 84.
    const double em = request.height > 0 ? request.height : (double)((10 * d + 71) / 72);
    const double sy = em / kEngineUnitsPerEm;
    // A requested width stretches the glyphs so that one advance equals it: 768 gives a scale of
    // 768 / 1536 = 0.5. Without a width the scale is the same both ways.
    const double sx = request.width > 0 ? (double)request.width / kEngineAdvance : sy;
    const XFORML xform = TurnedScale(sx, sy, request.angle);
    engineMetrics = EngineMetrics(request.face, false);
    QzHostFontDesc desc = {};
    desc.iFace = 1;
    desc.flFontType = FO_TYPE_TRUETYPE | (request.bold ? FO_SIM_BOLD : 0) | (request.italic ? FO_SIM_ITALIC : 0);
    desc.sizLogResPpi = SIZE{(LONG)frontEnd.GdiInfo().ulLogPixelsX, d};
    desc.ulStyleSize = (ULONG)Round(em * 72.0 / (d > 0 ? d : 72));
    desc.cxMax = (ULONG)Round(kEngineAdvance * sx);
    desc.pifi = reinterpret_cast<IFIMETRICS*>(engineMetrics.data());
    desc.xform = xform;
    engineFont.reset(QzHostCreateFont(&desc));
    if (engineFont == nullptr) return fail("QzHostCreateFont");
    font.fo = engineFont.get();
    font.type = desc.flFontType;
    font.iFace = desc.iFace;
    const Vec advance = Apply(xform, kEngineAdvance, 0);
    // The transform takes y growing downwards, so the top of the em is at negative y. Normalising
    // the result gives (0, -1) for level text and (-1, 0) at 900.
    const Vec up = Apply(xform, 0, -kEngineUnitsPerEm);
    const double upLength = std::hypot(up.x, up.y);
    if (upLength > 0) font.up = Vec{up.x / upLength, up.y / upLength};
    font.ascent = em * kEngineAscender / kEngineUnitsPerEm;
    font.descent = em * kEngineDescender / kEngineUnitsPerEm;
    for (size_t i = 0; i < n; ++i) {
      font.handles.push_back(request.text[i]);
      // Engine advances are rounded to whole pixels before going back to 28.4. An em of 84 gives
      // 84 * 1536 / 2048 = 63 pixels, stored as 1008.
      font.advances.push_back(Vec{16.0 * Round(advance.x), 16.0 * Round(advance.y)});
    }
  }

  // Glyph origins on the baseline: the first one an ascent below the cell's
  // top left, each next one the rounded sum of the advances before it.
  const double baseX = request.at.x - font.up.x * font.ascent;
  // Going against the up vector moves from the cell's top to the baseline: for level text at y 100
  // with an ascent of 80 the baseline is at 180. For turned text the same step follows the turned
  // cell.
  const double baseY = request.at.y - font.up.y * font.ascent;
  std::vector<POINTL> origins(n);
  double sumX = 0, sumY = 0;
  RECTL bk = {0, 0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    // The sums stay unrounded and only the origin is rounded, so errors do not pile up. Advances
    // of 100 (6.25 pixels) from 0 put the glyphs at 0, 6, 13 and 19.
    origins[i] = POINTL{Round(baseX + sumX / 16), Round(baseY + sumY / 16)};
    const Vec a = {font.advances[i].x / 16, font.advances[i].y / 16};
    const Vec o = {(double)origins[i].x, (double)origins[i].y};
    const Vec top = {font.up.x * font.ascent, font.up.y * font.ascent};
    const Vec bottom = {-font.up.x * font.descent, -font.up.y * font.descent};
    // All four corners of the cell are needed because a turned cell can have its extremes at any
    // of them.
    const Vec corners[4] = {{o.x + top.x, o.y + top.y},
                            {o.x + bottom.x, o.y + bottom.y},
                            {o.x + a.x + top.x, o.y + a.y + top.y},
                            {o.x + a.x + bottom.x, o.y + a.y + bottom.y}};
    for (int k = 0; k < 4; ++k) {
      const RECTL c = {(LONG)std::floor(corners[k].x), (LONG)std::floor(corners[k].y),
                       (LONG)std::ceil(corners[k].x) + 1, (LONG)std::ceil(corners[k].y) + 1};
      // The first corner replaces the zero rectangle instead of joining it; otherwise the
      // background would stretch to the page origin. The extra 1 on the right and bottom makes
      // those edges exclusive.
      bk = (i == 0 && k == 0) ? c
                              : RECTL{std::min(bk.left, c.left), std::min(bk.top, c.top), std::max(bk.right, c.right),
                                      std::max(bk.bottom, c.bottom)};
    }
    sumX += font.advances[i].x;
    sumY += font.advances[i].y;
  }

  // The accelerators: a row of glyphs is horizontal, reversed when it runs
  // to the left; a column is vertical, running up the page, and reversed when
  // it runs down. One glyph takes the baseline's direction.
  FLONG accel = 0;
  if (n > 1) {
    bool row = true, column = true;
    for (size_t i = 1; i < n; ++i) {
      row = row && origins[i].y == origins[0].y;
      column = column && origins[i].x == origins[0].x;
    }
    // Direction is judged from the rounded origins, which are what the driver sees. A slanted
    // string matches neither case and gets no flag, while glyphs that all share one origin count
    // as a horizontal row.
    if (row && origins[n - 1].x != origins[0].x) {
      accel = SO_HORIZONTAL | (origins[n - 1].x < origins[0].x ? SO_REVERSED : 0);
    } else if (column && origins[n - 1].y != origins[0].y) {
      accel = SO_VERTICAL | (origins[n - 1].y > origins[0].y ? SO_REVERSED : 0);
    } else if (row) {
      accel = SO_HORIZONTAL;
    }
  } else {
    // Brings negative angles into 0 to 3599, so -900 becomes 2700. Angles other than the four
    // quarter turns leave the flags at 0.
    const LONG angle = ((request.angle % 3600) + 3600) % 3600;
    if (angle == 0) accel = SO_HORIZONTAL;
    if (angle == 1800) accel = SO_HORIZONTAL | SO_REVERSED;
    if (angle == 900) accel = SO_VERTICAL;
    if (angle == 2700) accel = SO_VERTICAL | SO_REVERSED;
  }

  // A fixed-pitch device face along a plain row has one increment: a
  // double-byte glyph advances by it, a single-byte glyph by half of it.
  ULONG charInc = 0;
  if (font.device && font.fixedPitch && accel == SO_HORIZONTAL) {
    LONG inc = 0;
    bool even = true;
    for (size_t i = 0; i < n && even; ++i) {
      if (font.advances[i].y != 0 || std::fmod(font.advances[i].x, 16.0) != 0) {
        even = false;
        break;
      }
      const LONG a = (LONG)(font.advances[i].x / 16);
      // A handle above 0xFF counts as double-byte. A narrow glyph advancing 30 and a wide one
      // advancing 60 both give 60 and agree; one glyph that differs leaves charInc at 0, and the
      // driver must use the positions.
      const LONG full = font.handles[i] > 0xFF ? a : 2 * a;
      if (inc == 0) inc = full;
      even = full == inc && full > 0;
    }
    if (even) charInc = (ULONG)inc;
  }

  const RECTL page = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  const RECTL visible = {std::max(bk.left, page.left), std::max(bk.top, page.top), std::min(bk.right, page.right),
                         std::min(bk.bottom, page.bottom)};
  if (visible.left >= visible.right || visible.top >= visible.bottom) return true;
  // A background wholly on the page needs no clipping, so the clip object is trivial; otherwise it
  // carries the page rectangle.
  const bool inside =
      visible.left == bk.left && visible.top == bk.top && visible.right == bk.right && visible.bottom == bk.bottom;

  std::unique_ptr<STROBJ, void (*)(STROBJ*)> str(
      QzHostCreateString(request.text.data(), (ULONG)n, font.handles.data(), origins.data(), &bk),
      [](STROBJ* s) { QzHostDeleteString(s); });
  if (str == nullptr) return fail("QzHostCreateString");
  str->flAccel = accel;
  str->ulCharInc = charInc;
  if (request.pieces > 1 && !QzHostSetStringBatches(str.get(), request.pieces)) {
    return fail("QzHostSetStringBatches");
  }
  std::unique_ptr<CLIPOBJ, void (*)(CLIPOBJ*)> clip(QzHostCreateClip(inside ? DC_TRIVIAL : DC_RECT, &page, 1),
                                                    [](CLIPOBJ* c) { QzHostDeleteClip(c); });
  if (clip == nullptr) return fail("QzHostCreateClip");
  std::unique_ptr<BRUSHOBJ, void (*)(BRUSHOBJ*)> brush(QzHostCreateColorBrush(pso, request.color),
                                                       [](BRUSHOBJ* b) { QzHostDeleteBrush(b); });
  if (brush == nullptr) return fail("QzHostCreateColorBrush");

  PFN_TextOut textOut = &EngTextOut;
  const char* name = "EngTextOut";
  // A hooked surface must have its DrvTextOut. A missing entry is reported as a failure instead of
  // falling back to the engine.
  if (frontEnd.SurfaceHooks() & HOOK_TEXTOUT) {
    textOut = DriverFunction<PFN_TextOut>(frontEnd, INDEX_DrvTextOut);
    name = "DrvTextOut";
    if (textOut == nullptr) return fail("DrvTextOut (not in the driver's table)");
  }
  // Filled in before the call, so the caller can see what was handed over even when the call then
  // fails.
  if (delivered != nullptr) {
    delivered->deviceFace = font.device;
    delivered->iFace = font.iFace;
    delivered->flFontType = font.type;
    delivered->flAccel = accel;
    delivered->ulCharInc = charInc;
    delivered->rclBkGround = bk;
    delivered->glyphs.clear();
    for (size_t i = 0; i < n; ++i) {
      GLYPHPOS gp = {};
      gp.hg = font.handles[i];
      gp.ptl = origins[i];
      delivered->glyphs.push_back(gp);
    }
    delivered->call = name;
  }
  POINTL brushOrigin = {0, 0};
  // Without an opaque rectangle or an opaque brush the background is left as it is, and only the
  // glyphs are painted.
  if (!textOut(pso, str.get(), font.fo, clip.get(), nullptr, nullptr, brush.get(), nullptr, &brushOrigin,
               kMixCopyPen)) {
    return fail(name);
  }
  return true;
}

}  // namespace qzhost
