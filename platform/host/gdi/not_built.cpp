// Engine drawing and object services that come with the full drawing set and
// the text path. Until then each one fails loudly instead of pretending.
#include "gdi/gdi_internal.h"

#include "platform/host.h"

extern "C" {

QZHOST_API BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
                                   POINTL* pptl, ULONG iMode) {
  QzHostNotImplemented("EngPlgBlt");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                       RECTL* prclSrc, BLENDOBJ* pBlendObj) {
  QzHostNotImplemented("EngAlphaBlend");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                         ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                         POINTL* pptlDitherOrg, ULONG ulMode) {
  QzHostNotImplemented("EngGradientFill");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                           RECTL* prclDst, RECTL* prclSrc, ULONG TransColor, ULONG bCalledFromBitBlt) {
  QzHostNotImplemented("EngTransparentBlt");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                    MIX mix) {
  QzHostNotImplemented("EngTextOut");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  QzHostNotImplemented("EngPaint");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                     MIX mix, FLONG flOptions) {
  QzHostNotImplemented("EngFillPath");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  QzHostNotImplemented("EngStrokePath");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  QzHostNotImplemented("EngStrokeAndFillPath");
  return FALSE;
}

QZHOST_API BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                   RECTL* prclBounds, MIX mix) {
  QzHostNotImplemented("EngLineTo");
  return FALSE;
}

QZHOST_API IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
  QzHostNotImplemented("FONTOBJ_pifi");
  return nullptr;
}

QZHOST_API XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  QzHostNotImplemented("FONTOBJ_pxoGetXform");
  return nullptr;
}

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

QZHOST_API VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) { QzHostNotImplemented("STROBJ_vEnumStart"); }

QZHOST_API BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  QzHostNotImplemented("STROBJ_bEnum");
  if (pc != nullptr) *pc = 0;
  return FALSE;
}

QZHOST_API DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro) {
  QzHostNotImplemented("STROBJ_dwGetCodePage");
  return 0;
}

QZHOST_API ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  QzHostNotImplemented("XFORMOBJ_iGetXform");
  return DDI_ERROR;
}

QZHOST_API BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  QzHostNotImplemented("XFORMOBJ_bApplyXform");
  return FALSE;
}

QZHOST_API VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) { QzHostNotImplemented("PATHOBJ_vEnumStart"); }

QZHOST_API BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  QzHostNotImplemented("PATHOBJ_bEnum");
  if (ppd != nullptr) ppd->count = 0;
  return FALSE;
}

QZHOST_API VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  QzHostNotImplemented("PATHOBJ_vGetBounds");
}

}  // extern "C"
