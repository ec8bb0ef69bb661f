// A stand-in graphics driver whose DDI entries succeed, except the one named
// by the environment variable QZ_FAKE_DRIVER_FAIL, which fails with
// ERROR_GEN_FAILURE. Lets tests see how qzjob reports a failing DDI call, and
// in which order and spooler state the front end calls the driver: each entry
// notes itself in a trace that QzFakeDriverTrace returns.
#include "platform/ddi.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/spool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A driver module that draws nothing: DrvEnableDriver hands out the function table, and the
// table's entries append a line to g_trace before Answer decides whether they succeed. Enabling a
// device clears the trace, so it describes the latest device from that point on. The engine must
// complete the PDEV before it enables the surface, because the surface is associated through the
// stored HDEV. All state sits in globals, so the module serves one device and one job at a time.
struct FakePdev {
  HDEV hdev;
  HSURF hsurf;
  HPALETTE palette;
};

// The address of this one instance is the device handle given to the engine, which is what lets
// Surface recognise it.
FakePdev g_pdev;
std::string g_trace;
// Set by StartDoc and used by the later entries to ask the spooler about the job; their own
// parameters do not carry the id.
DWORD g_jobId;

void Note(const std::string& entry) { g_trace += entry + "\n"; }

// The spooler's view of the current job: pages started and whether it ended.
std::string JobState() {
  // The state is read at the moment of the call, so the trace shows, for example, whether a page
  // was already counted when DrvStartPage arrived.
  QzHostJobState state = {};
  if (!QzHostGetJobState(g_jobId, &state)) return " job=none";
  return " job=" + std::to_string(state.jobId) + " pages=" + std::to_string(state.totalPages) +
         ((state.status & JOB_STATUS_PRINTED) != 0 ? " printed" : " spooling");
}

// The environment is read anew at each call, so a test can choose another failure between runs.
// The comparison is exact, and an unset variable makes nothing fail.
bool FailsAt(const char* name) {
  const char* f = std::getenv("QZ_FAKE_DRIVER_FAIL");
  return f != nullptr && std::strcmp(f, name) == 0;
}

// The last error is touched only on failure, so callers that see FALSE from here find
// ERROR_GEN_FAILURE, which is 31.
BOOL Answer(const char* name) {
  if (!FailsAt(name)) return TRUE;
  SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                           ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE hDriver) {
  // Cleared before the first note, so this entry opens the new trace even when it is told to fail.
  g_trace.clear();
  // The number is the full size of the DEVMODE, public fields and driver data added together.
  Note(std::string("DrvEnablePDEV devmode=") +
       (pdm == nullptr ? "none" : std::to_string(pdm->dmSize + pdm->dmDriverExtra)) +
       " printer=" + (hDriver != nullptr ? "open" : "none"));
  // Failing here leaves the output structures untouched and nothing to release.
  if (!Answer("DrvEnablePDEV")) return nullptr;
  // The buffers are cleared to the sizes the caller gave, so fields not set below read as zero and
  // the pattern surfaces as none.
  std::memset(pdevcaps, 0, cjCaps);
  std::memset(pdi, 0, cjDevInfo);
  std::memset(phsurfPatterns, 0, cPat * sizeof(HSURF));
  g_pdev = {};
  ULONG colors[2] = {0x000000, 0xFFFFFF};
  // Two colours, black and white, match the 1-bit surface made later. The palette belongs to the
  // PDEV and is deleted in DisablePDEV.
  g_pdev.palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  if (g_pdev.palette == nullptr) return nullptr;
  pdi->hpalDefault = g_pdev.palette;
  return reinterpret_cast<DHPDEV>(&g_pdev);
}

VOID APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Note("DrvCompletePDEV");
  // EnableSurface needs this handle for EngAssociateSurface.
  reinterpret_cast<FakePdev*>(dhpdev)->hdev = hdev;
}
VOID APIENTRY DisablePDEV(DHPDEV dhpdev) {
  Note("DrvDisablePDEV");
  FakePdev* pdev = reinterpret_cast<FakePdev*>(dhpdev);
  if (pdev->palette != nullptr) EngDeletePalette(pdev->palette);
  // Clearing the handle keeps a second call from deleting the palette again.
  pdev->palette = nullptr;
}

HSURF APIENTRY EnableSurface(DHPDEV dhpdev) {
  Note("DrvEnableSurface");
  // Asked before the bitmap is created, so a forced failure has no surface to clean up.
  if (!Answer("DrvEnableSurface")) return nullptr;
  FakePdev* pdev = reinterpret_cast<FakePdev*>(dhpdev);
  SIZEL size = {64, 64};
  // 64 pixels at one bit each make rows of 8 bytes. With no bits passed, the engine provides the
  // memory itself.
  HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(size, 8, BMF_1BPP, BMF_TOPDOWN, nullptr));
  // QZ_FAKE_DRIVER_HOOKS (a number) replaces the hooks, to see the engine take over.
  const char* hooks = std::getenv("QZ_FAKE_DRIVER_HOOKS");
  // Base 0 lets the variable be written in decimal or with a 0x prefix. The value replaces the
  // default hooks and is not added to them.
  FLONG flHooks = hooks != nullptr ? (FLONG)std::strtoul(hooks, nullptr, 0) : (HOOK_BITBLT | HOOK_STRETCHBLT);
  if (hsurf == nullptr || !EngAssociateSurface(hsurf, pdev->hdev, flHooks)) return nullptr;
  pdev->hsurf = hsurf;
  return hsurf;
}

VOID APIENTRY DisableSurface(DHPDEV dhpdev) {
  Note("DrvDisableSurface");
  FakePdev* pdev = reinterpret_cast<FakePdev*>(dhpdev);
  if (pdev->hsurf != nullptr) EngDeleteSurface(pdev->hsurf);
  pdev->hsurf = nullptr;
}

// pso->dhpdev must be the device's PDEV, as GDI hands it to every call.
std::string Surface(SURFOBJ* pso) { return pso != nullptr && pso->dhpdev == (DHPDEV)&g_pdev ? "" : " bad-surface"; }

BOOL APIENTRY StartDoc(SURFOBJ* pso, LPWSTR, DWORD dwJobId) {
  // Stored before the note, because JobState looks the job up by this id.
  g_jobId = dwJobId;
  Note("DrvStartDoc" + Surface(pso) + JobState());
  return Answer("DrvStartDoc");
}
BOOL APIENTRY StartPage(SURFOBJ* pso) {
  Note("DrvStartPage" + Surface(pso) + JobState());
  return Answer("DrvStartPage");
}
BOOL APIENTRY SendPage(SURFOBJ* pso) {
  Note("DrvSendPage" + Surface(pso) + JobState());
  return Answer("DrvSendPage");
}
BOOL APIENTRY EndDoc(SURFOBJ* pso, FLONG fl) {
  // An aborted document is marked in the trace; other flag values are not shown.
  Note("DrvEndDoc" + Surface(pso) + JobState() + (fl == ED_ABORTDOC ? " abort" : ""));
  return Answer("DrvEndDoc");
}
std::string Num(LONG v) { return std::to_string(v); }
std::string Rect(const RECTL* r) {
  if (r == nullptr) return "none";
  return Num(r->left) + "," + Num(r->top) + "," + Num(r->right) + "," + Num(r->bottom);
}
std::string Point(const POINTL* p) { return p == nullptr ? "none" : Num(p->x) + "," + Num(p->y); }
std::string Hex(ULONG v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", (unsigned)v);
  return text;
}

// The clip: its complexity, and its rectangles when it has any.
std::string Clip(CLIPOBJ* pco) {
  if (pco == nullptr) return " clip=none";
  std::string text = " clip=" + std::to_string(pco->iDComplexity);
  // Only a rectangular clip takes its rectangle from rclBounds; a complex one has to be
  // enumerated.
  if (pco->iDComplexity == DC_RECT) text += "(" + Rect(&pco->rclBounds) + ")";
  if (pco->iDComplexity == DC_COMPLEX) {
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    // Room for a single rectangle makes the engine deliver a complex clip in several calls, one
    // piece at a time.
    struct {
      ULONG c;
      RECTL arcl[1];
    } one;
    bool more = true;
    while (more) {
      // A FALSE result marks the last batch, which may still hold a rectangle. It is therefore
      // added before the loop tests the result.
      more = CLIPOBJ_bEnum(pco, sizeof one, reinterpret_cast<ULONG*>(&one));
      for (ULONG i = 0; i < one.c; ++i) text += "(" + Rect(&one.arcl[i]) + ")";
    }
  }
  return text;
}

// The colour the application asked for, 0xBBGGRR as a COLORREF.
std::string Brush(BRUSHOBJ* pbo) {
  return pbo == nullptr ? " brush=none" : " brush=" + Hex(BRUSHOBJ_ulGetBrushColor(pbo));
}

// The path's points in whole pixels.
std::string Path(PATHOBJ* ppo) {
  std::string text = " path=";
  // Rewinds the path, so the points are listed from the start whatever was enumerated before.
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd = {};
  bool more = true;
  while (more) {
    // As with the clip, the record that comes with FALSE is still valid and has to be listed.
    more = PATHOBJ_bEnum(ppo, &pd);
    for (ULONG i = 0; i < pd.count; ++i) {
      // Path coordinates are fixed point with four fractional bits, so 40 stands for 2.5 and
      // prints as 2. The division rounds toward zero.
      text += "(" + Num(pd.pptfx[i].x / 16) + "," + Num(pd.pptfx[i].y / 16) + ")";
    }
    // The flag is checked per record, so the word follows the points of the figure it closes.
    if ((pd.flags & PD_CLOSEFIGURE) != 0) text += "closed";
  }
  return text;
}

BOOL APIENTRY BitBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                     POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  Note("DrvBitBlt" + Surface(pso) + " to=" + Rect(prclTrg) + " from=" + Point(pptlSrc) + Clip(pco) +
       " rop=" + Hex(rop4) + Brush(pbo));
  return Answer("DrvBitBlt");
}
BOOL APIENTRY CopyBits(SURFOBJ* pso, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclDst, POINTL* pptlSrc) {
  Note("DrvCopyBits" + Surface(pso) + " to=" + Rect(prclDst) + " from=" + Point(pptlSrc) + Clip(pco));
  return Answer("DrvCopyBits");
}
BOOL APIENTRY StretchBlt(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT* pca, POINTL*,
                         RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG iMode) {
  // The colour adjustment is noted only as present or absent, not by its values.
  Note("DrvStretchBlt" + Surface(pso) + " to=" + Rect(prclDest) + " from=" + Rect(prclSrc) + Clip(pco) +
       " mode=" + std::to_string(iMode) + (pca == nullptr ? " ca=none" : " ca=given"));
  return Answer("DrvStretchBlt");
}
BOOL APIENTRY StretchBltROP(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                            RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
  Note("DrvStretchBltROP" + Surface(pso) + " to=" + Rect(prclDest) + " from=" + Rect(prclSrc) + Clip(pco) +
       " mode=" + std::to_string(iMode) + " rop=" + Hex(rop4) + Brush(pbo));
  return Answer("DrvStretchBltROP");
}
BOOL APIENTRY LineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                     MIX mix) {
  Note("DrvLineTo" + Surface(pso) + " " + Num(x1) + "," + Num(y1) + "-" + Num(x2) + "," + Num(y2) +
       " bounds=" + Rect(prclBounds) + Clip(pco) + Brush(pbo) + " mix=" + Hex(mix));
  return Answer("DrvLineTo");
}
BOOL APIENTRY StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo, POINTL*, LINEATTRS* pla,
                         MIX mix) {
  // The width is a union: its floating-point member is valid only for geometric lines. The cast
  // drops any fraction, so 2.5 is noted as 2.
  std::string pen = (pla->fl & LA_GEOMETRIC) != 0 ? std::to_string((int)pla->elWidth.e) : "cosmetic";
  Note("DrvStrokePath" + Surface(pso) + Path(ppo) + " width=" + pen + Clip(pco) + Brush(pbo) + " mix=" + Hex(mix));
  return Answer("DrvStrokePath");
}
BOOL APIENTRY FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG flOptions) {
  Note("DrvFillPath" + Surface(pso) + Path(ppo) + Clip(pco) + Brush(pbo) + " mix=" + Hex(mix) +
       (flOptions == FP_ALTERNATEMODE ? " alternate" : " winding"));
  return Answer("DrvFillPath");
}
BOOL APIENTRY GradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex, ULONG nVertex, PVOID, ULONG nMesh,
                           RECTL* prclExtents, POINTL*, ULONG ulMode) {
  std::string vertices;
  for (ULONG i = 0; i < nVertex; ++i) {
    // Vertex colours have 16 bits per channel; the upper byte is kept, so 0xFF00 prints as FF.
    vertices += " (" + Num(pVertex[i].x) + "," + Num(pVertex[i].y) + " " + Hex(pVertex[i].Red >> 8) + "," +
                Hex(pVertex[i].Green >> 8) + "," + Hex(pVertex[i].Blue >> 8) + ")";
  }
  Note("DrvGradientFill" + Surface(pso) + vertices + " meshes=" + std::to_string(nMesh) +
       " extents=" + Rect(prclExtents) + Clip(pco) + " mode=" + std::to_string(ulMode));
  return Answer("DrvGradientFill");
}
BOOL APIENTRY AlphaBlend(SURFOBJ* pso, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclDest, RECTL* prclSrc,
                         BLENDOBJ* pBlendObj) {
  // The source surface and the blend object are read without a check, so both must be given. The
  // source size shows which bitmap the engine really passed.
  Note("DrvAlphaBlend" + Surface(pso) + " to=" + Rect(prclDest) + " from=" + Rect(prclSrc) + Clip(pco) +
       " alpha=" + std::to_string(pBlendObj->BlendFunction.SourceConstantAlpha) +
       " source=" + std::to_string(psoSrc->sizlBitmap.cx) + "x" + std::to_string(psoSrc->sizlBitmap.cy));
  return Answer("DrvAlphaBlend");
}
ULONG APIENTRY Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID, ULONG, PVOID) {
  Note("DrvEscape" + Surface(pso) + " " + std::to_string(iEsc) + " in=" + std::to_string(cjIn));
  // An escape returns a number instead of a BOOL; 1 stands for success and 0 for failure.
  return Answer("DrvEscape") ? 1 : 0;
}

template <typename F>
PFN Entry(F f) {
  // The casts remove the function's signature, so the compiler cannot check the table. The index
  // beside each entry is all that tells the engine how to call it.
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

// The engine finds entries by index, not by position. A function written above but not listed here
// would never be called.
const DRVFN kFunctions[] = {
    {INDEX_DrvEnablePDEV, Entry(EnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(CompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(DisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(EnableSurface)},
    {INDEX_DrvDisableSurface, Entry(DisableSurface)},
    {INDEX_DrvStartDoc, Entry(StartDoc)},
    {INDEX_DrvStartPage, Entry(StartPage)},
    {INDEX_DrvSendPage, Entry(SendPage)},
    {INDEX_DrvEndDoc, Entry(EndDoc)},
    {INDEX_DrvBitBlt, Entry(BitBlt)},
    {INDEX_DrvCopyBits, Entry(CopyBits)},
    {INDEX_DrvStretchBlt, Entry(StretchBlt)},
    {INDEX_DrvStretchBltROP, Entry(StretchBltROP)},
    {INDEX_DrvLineTo, Entry(LineTo)},
    {INDEX_DrvStrokePath, Entry(StrokePath)},
    {INDEX_DrvFillPath, Entry(FillPath)},
    {INDEX_DrvGradientFill, Entry(GradientFill)},
    {INDEX_DrvAlphaBlend, Entry(AlphaBlend)},
    {INDEX_DrvEscape, Entry(Escape)},
};

}  // namespace

// The pointer refers to the live trace: the next note can move or change the text, so a caller
// that needs it longer must copy it.
extern "C" QZ_EXPORT const char* QzFakeDriverTrace() { return g_trace.c_str(); }

extern "C" QZ_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  // A structure smaller than the one used here is refused before anything is written to it.
  if (!Answer("DrvEnableDriver") || cj < sizeof(DRVENABLEDATA)) return FALSE;
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
  // The count follows the table's size, so adding an entry needs no change here.
  pded->c = sizeof kFunctions / sizeof kFunctions[0];
  // The DDI field is not const, but the table is, so it must only be read through this pointer.
  pded->pdrvfn = const_cast<DRVFN*>(kFunctions);
  return TRUE;
}
