// A stand-in graphics driver whose DDI entries succeed, except the one named
// by the environment variable QZ_FAKE_DRIVER_FAIL, which fails with
// ERROR_GEN_FAILURE. Lets tests see how qzjob reports a failing DDI call, and
// in which order and spooler state the front end calls the driver: each entry
// notes itself in a trace that QzFakeDriverTrace returns.
#include "platform/ddi.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/spool.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct FakePdev {
  HDEV hdev;
  HSURF hsurf;
  HPALETTE palette;
};

FakePdev g_pdev;
std::string g_trace;
DWORD g_jobId;

void Note(const std::string& entry) { g_trace += entry + "\n"; }

// The spooler's view of the current job: pages started and whether it ended.
std::string JobState() {
  QzHostJobState state = {};
  if (!QzHostGetJobState(g_jobId, &state)) return " job=none";
  return " job=" + std::to_string(state.jobId) + " pages=" + std::to_string(state.totalPages) +
         ((state.status & JOB_STATUS_PRINTED) != 0 ? " printed" : " spooling");
}

bool FailsAt(const char* name) {
  const char* f = std::getenv("QZ_FAKE_DRIVER_FAIL");
  return f != nullptr && std::strcmp(f, name) == 0;
}

BOOL Answer(const char* name) {
  if (!FailsAt(name)) return TRUE;
  SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                           ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE hDriver) {
  g_trace.clear();
  Note(std::string("DrvEnablePDEV devmode=") +
       (pdm == nullptr ? "none" : std::to_string(pdm->dmSize + pdm->dmDriverExtra)) +
       " printer=" + (hDriver != nullptr ? "open" : "none"));
  if (!Answer("DrvEnablePDEV")) return nullptr;
  std::memset(pdevcaps, 0, cjCaps);
  std::memset(pdi, 0, cjDevInfo);
  std::memset(phsurfPatterns, 0, cPat * sizeof(HSURF));
  g_pdev = {};
  ULONG colors[2] = {0x000000, 0xFFFFFF};
  g_pdev.palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  if (g_pdev.palette == nullptr) return nullptr;
  pdi->hpalDefault = g_pdev.palette;
  return reinterpret_cast<DHPDEV>(&g_pdev);
}

VOID APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Note("DrvCompletePDEV");
  reinterpret_cast<FakePdev*>(dhpdev)->hdev = hdev;
}
VOID APIENTRY DisablePDEV(DHPDEV dhpdev) {
  Note("DrvDisablePDEV");
  FakePdev* pdev = reinterpret_cast<FakePdev*>(dhpdev);
  if (pdev->palette != nullptr) EngDeletePalette(pdev->palette);
  pdev->palette = nullptr;
}

HSURF APIENTRY EnableSurface(DHPDEV dhpdev) {
  Note("DrvEnableSurface");
  if (!Answer("DrvEnableSurface")) return nullptr;
  FakePdev* pdev = reinterpret_cast<FakePdev*>(dhpdev);
  SIZEL size = {64, 64};
  HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(size, 8, BMF_1BPP, BMF_TOPDOWN, nullptr));
  // QZ_FAKE_DRIVER_HOOKS (a number) replaces the hooks, to see the engine take over.
  const char* hooks = std::getenv("QZ_FAKE_DRIVER_HOOKS");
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
  Note("DrvEndDoc" + Surface(pso) + JobState() + (fl == ED_ABORTDOC ? " abort" : ""));
  return Answer("DrvEndDoc");
}
BOOL APIENTRY BitBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                     POINTL* pptlSrc, POINTL*, BRUSHOBJ*, POINTL*, ROP4 rop4) {
  Note("DrvBitBlt" + Surface(pso) + " to=" + std::to_string(prclTrg->left) + "," + std::to_string(prclTrg->top) + "," +
       std::to_string(prclTrg->right) + "," + std::to_string(prclTrg->bottom) + " from=" + std::to_string(pptlSrc->x) +
       "," + std::to_string(pptlSrc->y) + " clip=" + std::to_string(pco->iDComplexity) +
       " rop=" + std::to_string(rop4));
  return Answer("DrvBitBlt");
}
BOOL APIENTRY StretchBlt(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                         RECTL* prclDest, RECTL*, POINTL*, ULONG iMode) {
  Note("DrvStretchBlt" + Surface(pso) + " to=" + std::to_string(prclDest->left) + "," + std::to_string(prclDest->top) +
       "," + std::to_string(prclDest->right) + "," + std::to_string(prclDest->bottom) +
       " clip=" + std::to_string(pco->iDComplexity) + " mode=" + std::to_string(iMode));
  return Answer("DrvStretchBlt");
}
ULONG APIENTRY Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID, ULONG, PVOID) {
  Note("DrvEscape" + Surface(pso) + " " + std::to_string(iEsc) + " in=" + std::to_string(cjIn));
  return Answer("DrvEscape") ? 1 : 0;
}

template <typename F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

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
    {INDEX_DrvStretchBlt, Entry(StretchBlt)},
    {INDEX_DrvEscape, Entry(Escape)},
};

}  // namespace

extern "C" QZ_EXPORT const char* QzFakeDriverTrace() { return g_trace.c_str(); }

extern "C" QZ_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (!Answer("DrvEnableDriver") || cj < sizeof(DRVENABLEDATA)) return FALSE;
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
  pded->c = sizeof kFunctions / sizeof kFunctions[0];
  pded->pdrvfn = const_cast<DRVFN*>(kFunctions);
  return TRUE;
}
