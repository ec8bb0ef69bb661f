// Font services of the engine that come with the device-font path. Until
// then each one fails loudly instead of pretending.
#include "gdi/gdi_internal.h"

#include "platform/host.h"

extern "C" {

QZHOST_API ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  QzHostNotImplemented("FONTOBJ_cGetGlyphs");
  return 0;
}

QZHOST_API PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  QzHostNotImplemented("FONTOBJ_pvTrueTypeFontFile");
  return nullptr;
}

QZHOST_API FD_GLYPHSET* APIENTRY FONTOBJ_pfdg(FONTOBJ* pfo) {
  QzHostNotImplemented("FONTOBJ_pfdg");
  return nullptr;
}

}  // extern "C"
