// The front end's device fonts: enumeration of the driver's faces and the
// realisation of a LOGFONT on the printer.
#include "platform/host_fonts.h"

#include "platform/kernel.h"

#include <cmath>
#include <cstring>

namespace qzhost {
namespace {

// Lists the fonts a printer driver carries and turns a LOGFONT into a FONTOBJ for one of them.
// Driver entries come from the front end's function table; the IFIMETRICS they return stay the
// driver's, and only pointers to them are held. Realisation picks a face from the front end's
// cached list, builds the transform from font units to device pixels, creates the engine font and
// then asks the driver for its glyph set and extents. The device has to be enabled first, because
// the queries need its PDEV.
template <typename F>
F DriverFunction(const GdiFrontEnd& frontEnd, ULONG index) {
  PFN pfn = frontEnd.Function(index);
  F f = nullptr;
  static_assert(sizeof(f) == sizeof(pfn));
  if (pfn != nullptr) std::memcpy(&f, &pfn, sizeof(f));
  return f;
}

std::u16string FamilyOf(const IFIMETRICS* ifi) {
  // The name is found by a byte offset from the start of the structure, not by a pointer.
  const char16_t* name = (const char16_t*)((const uint8_t*)ifi + ifi->dpwszFamilyName);
  std::u16string family;
  // A unit is read only when its last byte lies within cjThis, so an unterminated name stops at
  // the end of the structure. With the name at offset 200 and cjThis 210, at most five units are
  // taken.
  for (size_t i = 0; i < 64 && (ULONG)(ifi->dpwszFamilyName + 2 * (i + 1)) <= ifi->cjThis && name[i] != 0; ++i) {
    family.push_back(name[i]);
  }
  return family;
}

std::u16string FaceNameOf(const LOGFONTW& lf) {
  std::u16string name;
  // A name that fills all LF_FACESIZE units has no terminator, hence the bound.
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i] != 0; ++i) name.push_back(lf.lfFaceName[i]);
  return name;
}

}  // namespace

RealizedFont::~RealizedFont() {
  // The font belongs to this object from the moment RealizeDeviceFont stores it.
  if (fo != nullptr) QzHostDeleteFont(fo);
}

std::vector<DeviceFace> EnumerateDeviceFaces(const GdiFrontEnd& frontEnd) {
  std::vector<DeviceFace> faces;
  auto queryFont = DriverFunction<decltype(&DrvQueryFont)>(frontEnd, INDEX_DrvQueryFont);
  if (queryFont == nullptr || frontEnd.Pdev() == nullptr) return faces;
  // The driver's face numbers start at 1, and the number is kept as iFace for later queries.
  for (ULONG i = 1; i <= frontEnd.DevInfo().cFonts; ++i) {
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = queryFont(frontEnd.Pdev(), 0, i, &id);
    // A face without complete metrics is left out, so positions in the result need not follow the
    // face numbers.
    if (ifi == nullptr || ifi->cjThis < sizeof(IFIMETRICS)) continue;
    faces.push_back({i, ifi, FamilyOf(ifi)});
  }
  return faces;
}

// Fills out only after every step has succeeded; on failure it is left as it was and the reason
// goes to failure, if given.
bool RealizeDeviceFont(const GdiFrontEnd& frontEnd, const LOGFONTW& lf, RealizedFont* out, std::string* failure) {
  auto fail = [failure](const std::string& why) {
    if (failure != nullptr) *failure = why;
    return false;
  };
  // Overwriting a font already held would lose the only pointer to it.
  if (out == nullptr || out->fo != nullptr) return fail("no empty font to realise into");
  auto queryTree = DriverFunction<decltype(&DrvQueryFontTree)>(frontEnd, INDEX_DrvQueryFontTree);
  auto queryData = DriverFunction<decltype(&DrvQueryFontData)>(frontEnd, INDEX_DrvQueryFontData);
  if (queryTree == nullptr || queryData == nullptr) return fail("the driver has no font queries");

  // The face: the family by name, then the nearest weight and slant.
  const std::u16string wanted = FaceNameOf(lf);
  const bool bold = lf.lfWeight >= 600;
  const DeviceFace* best = nullptr;
  int bestScore = 0;
  for (const DeviceFace& face : frontEnd.DeviceFaces()) {
    if (face.family != wanted) continue;
    const int weight = face.ifi->usWinWeight >= 600 ? 1 : 0;
    const int italic = (face.ifi->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
    // Slant counts 2 and weight 1, so a face with the right slant beats one with the right weight.
    // Asking for bold italic, a plain italic face scores 1 and an upright bold one 2.
    const int score = (weight != (bold ? 1 : 0) ? 1 : 0) + (italic != (lf.lfItalic ? 1 : 0) ? 2 : 0);
    // The strict comparison lets the earlier face win a tie.
    if (best == nullptr || score < bestScore) {
      best = &face;
      bestScore = score;
    }
  }
  if (best == nullptr) return fail("no device face is named like the font");
  const IFIMETRICS* ifi = best->ifi;
  const double em = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1;

  // Pixels per font unit along and across the baseline.
  double emPixels;
  if (lf.lfHeight < 0) {
    // A negative height is the em height itself: -50 gives 50 pixels.
    emPixels = -(double)lf.lfHeight;
  } else if (lf.lfHeight > 0) {
    const double cell = (double)ifi->fwdWinAscender + ifi->fwdWinDescender;
    // A positive height is the cell height, ascender plus descender, and is scaled back to the em.
    // Height 60 with ascender 900, descender 300 and 1000 units per em gives 60 * 1000 / 1200 = 50
    // pixels.
    emPixels = cell > 0 ? lf.lfHeight * em / cell : lf.lfHeight;
  } else {
    // The face's nominal size: 10 points at the density it was made for.
    const LONG d = ifi->ptlAspect.y > 0 ? ifi->ptlAspect.y : (LONG)frontEnd.GdiInfo().ulLogPixelsY;
    // Adding 71 rounds up to a whole pixel: at 203 dots per inch, (2030 + 71) / 72 is 29.
    emPixels = (double)((10 * d + 71) / 72);
  }
  const double sy = emPixels / em;
  double sx = sy;
  // A given width sets the horizontal scale alone, from the average character width: 20 pixels
  // over 500 units gives 0.04, whatever the height.
  if (lf.lfWidth != 0 && ifi->fwdAveCharWidth > 0) sx = std::fabs((double)lf.lfWidth) / ifi->fwdAveCharWidth;
  // Device y grows downwards: a counterclockwise turn of the baseline.
  const double angle = lf.lfEscapement * M_PI / 1800.0;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  XFORML xform = {};
  xform.eM11 = (FLOATL)(sx * c);
  xform.eM12 = (FLOATL)(-sx * s);
  xform.eM21 = (FLOATL)(sy * s);
  xform.eM22 = (FLOATL)(sy * c);
  for (FLOATL* e : {&xform.eM11, &xform.eM12, &xform.eM21, &xform.eM22}) {
    // Cosine and sine leave tiny remainders at right angles; they are cleared so that a quarter
    // turn has exact zeros.
    if (std::fabs(*e) < 1e-7f) *e = 0;
  }

  QzHostFontDesc desc = {};
  desc.iFace = best->iFace;
  desc.flFontType = FO_TYPE_DEVICE;
  // The driver is asked to imitate bold or italic only where the chosen face lacks it.
  if (bold && ifi->usWinWeight < 600) desc.flFontType |= FO_SIM_BOLD;
  if (lf.lfItalic && !(ifi->fsSelection & FM_SEL_ITALIC)) desc.flFontType |= FO_SIM_ITALIC;
  if (!best->family.empty() && best->family[0] == u'@') desc.flFontType |= FO_VERT_FACE;
  desc.sizLogResPpi = {(LONG)frontEnd.GdiInfo().ulLogPixelsX, (LONG)frontEnd.GdiInfo().ulLogPixelsY};
  // The size in points, rounded: 50 pixels at 203 per inch is 17.7, so 18.
  desc.ulStyleSize = (ULONG)std::lround(emPixels * 72.0 / (desc.sizLogResPpi.cy > 0 ? desc.sizLogResPpi.cy : 72));
  desc.pifi = const_cast<IFIMETRICS*>(ifi);
  desc.xform = xform;
  desc.cxMax = (ULONG)std::lround(std::fabs(ifi->fwdMaxCharInc * sx));
  FONTOBJ* fo = QzHostCreateFont(&desc);
  if (fo == nullptr) return fail("QzHostCreateFont failed");

  ULONG_PTR id = 0;
  const FD_GLYPHSET* glyphs = (const FD_GLYPHSET*)queryTree(frontEnd.Pdev(), 0, best->iFace, QFT_GLYPHSET, &id);
  FD_DEVICEMETRICS extents = {};
  // The driver is asked about the new font, so the font has to exist before this query.
  const LONG size = queryData(frontEnd.Pdev(), fo, QFD_MAXEXTENTS, HGLYPH_INVALID, nullptr, &extents, sizeof(extents));
  if (glyphs == nullptr || size != (LONG)sizeof(extents)) {
    // Nothing owns the font yet, so it is deleted by hand here.
    QzHostDeleteFont(fo);
    return fail(glyphs == nullptr ? "DrvQueryFontTree failed" : "DrvQueryFontData failed");
  }
  out->fo = fo;
  // The face is copied, but its ifi still points at the driver's metrics.
  out->face = *best;
  out->xform = xform;
  out->glyphs = glyphs;
  out->extents = extents;
  return true;
}

std::string DescribeDeviceFace(const DeviceFace& face) {
  const IFIMETRICS* ifi = face.ifi;
  std::string family;
  // UTF-8 of the family name.
  for (char16_t c : face.family) {
    if (c < 0x80) {
      family += (char)c;
    } else if (c < 0x800) {
      // Two bytes of five and six bits: U+00E9 becomes C3 A9.
      family += (char)(0xC0 | (c >> 6));
      family += (char)(0x80 | (c & 0x3F));
    } else {
      family += (char)(0xE0 | (c >> 12));
      family += (char)(0x80 | ((c >> 6) & 0x3F));
      family += (char)(0x80 | (c & 0x3F));
    }
  }
  const bool bold = ifi->usWinWeight >= 600;
  const bool italic = (ifi->fsSelection & FM_SEL_ITALIC) != 0;
  const char* style = bold ? (italic ? "bold-italic" : "bold") : (italic ? "italic" : "regular");
  // The low four bits hold the pitch; the family sits above them.
  const int pitch = ifi->jWinPitchAndFamily & 0x0F;
  return std::to_string(face.iFace) + " \"" + family + "\" " + style + " charset=" + std::to_string(ifi->jWinCharSet) +
         " pitch=" +
         (pitch == 1   ? "fixed"
          : pitch == 2 ? "variable"
                       : std::to_string(pitch)) +
         " ascent=" + std::to_string(ifi->fwdWinAscender) + " average=" + std::to_string(ifi->fwdAveCharWidth) +
         " maximum=" + std::to_string(ifi->fwdMaxCharInc);
}

bool ListPrinterDeviceFaces(LPCWSTR printerName, std::string* text, std::string* failure) {
  GdiFrontEnd frontEnd;
  if (!frontEnd.LoadPrinterDriver(printerName) || !frontEnd.EnableDevice(printerName, nullptr)) {
    // The text is copied out before frontEnd goes out of scope.
    if (failure != nullptr) *failure = frontEnd.FailureText();
    return false;
  }
  std::string lines;
  // The faces are described while the device is enabled, since DisableDevice empties the list.
  for (const DeviceFace& face : frontEnd.DeviceFaces()) lines += DescribeDeviceFace(face) + "\n";
  frontEnd.DisableDevice();
  if (text != nullptr) *text = lines;
  return true;
}

}  // namespace qzhost
