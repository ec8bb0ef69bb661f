// The GDI front end: the application and GDI side of a print job, calling the
// driver's DDI entries in the order GDI calls them.
#include "platform/host_frontend.h"

#include "platform/host_gdi.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/spool.h"

#include <new>
#include <string>
#include <vector>

namespace qzhost {

namespace {

typedef BOOL(APIENTRY* PFN_EnableDriver)(ULONG, ULONG, DRVENABLEDATA*);
typedef DHPDEV(APIENTRY* PFN_EnablePDEV)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                         HANDLE);
typedef VOID(APIENTRY* PFN_CompletePDEV)(DHPDEV, HDEV);
typedef VOID(APIENTRY* PFN_DisablePDEV)(DHPDEV);
typedef HSURF(APIENTRY* PFN_EnableSurface)(DHPDEV);
typedef VOID(APIENTRY* PFN_DisableSurface)(DHPDEV);
typedef BOOL(APIENTRY* PFN_StartDoc)(SURFOBJ*, LPWSTR, DWORD);
typedef BOOL(APIENTRY* PFN_SurfaceCall)(SURFOBJ*);
typedef BOOL(APIENTRY* PFN_EndDoc)(SURFOBJ*, FLONG);
typedef ULONG(APIENTRY* PFN_Escape)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
typedef BOOL(APIENTRY* PFN_BitBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                   BRUSHOBJ*, POINTL*, ROP4);
typedef BOOL(APIENTRY* PFN_StretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                       RECTL*, RECTL*, POINTL*, ULONG);
typedef VOID(APIENTRY* PFN_DisableDriver)();

// Entries of the DDI table have the generic PFN type; void (*)() converts to
// and from every function pointer type without a warning.
template <typename T, typename F>
T FunctionCast(F f) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(f));
}

// Source copy: the ROP3 0xCC in both halves of the ROP4.
constexpr ROP4 kRopSourceCopy = 0xCCCC;

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
             a.bottom < b.bottom ? a.bottom : b.bottom};
  return r;
}

bool IsEmpty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

struct GdiFrontEnd::State {
  HMODULE module = nullptr;
  DRVENABLEDATA table = {};
  std::u16string printerName;
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  HSURF hsurf = nullptr;
  FLONG hooks = 0;  // what the driver hooked with EngAssociateSurface
  SURFOBJ* pso = nullptr;
  HSURF patterns[HS_DDI_MAX] = {};
  GDIINFO gdiInfo = {};
  DEVINFO devInfo = {};
  bool inDoc = false;
  bool inPage = false;
  DWORD jobId = 0;
  std::string failedCall;
  DWORD failedError = 0;

  bool Fail(const std::string& call) {
    failedError = GetLastError();
    failedCall = call;
    return false;
  }
  bool Fail(const std::string& call, DWORD error) {
    SetLastError(error);
    return Fail(call);
  }
  PFN Find(ULONG index) const {
    for (ULONG i = 0; i < table.c && table.pdrvfn != nullptr; ++i) {
      if (table.pdrvfn[i].iFunc == index) return table.pdrvfn[i].pfn;
    }
    return nullptr;
  }
  // The entry for index, or a recorded failure naming it.
  template <typename T>
  T Need(ULONG index, const char* name) {
    PFN pfn = Find(index);
    if (pfn == nullptr) Fail(std::string(name) + " (not in the driver's table)", ERROR_PROC_NOT_FOUND);
    return FunctionCast<T>(pfn);
  }
};

GdiFrontEnd::GdiFrontEnd() : state_(new State()) {}

GdiFrontEnd::~GdiFrontEnd() {
  DisableDevice();
  UnloadDriver();
  delete state_;
}

bool GdiFrontEnd::LoadDriver(LPCWSTR module) {
  State& s = *state_;
  if (s.module != nullptr) return s.Fail("LoadLibraryW (a driver is loaded already)", ERROR_INVALID_HANDLE_STATE);
  s.module = LoadLibraryW(module);
  if (s.module == nullptr) return s.Fail("LoadLibraryW");
  PFN_EnableDriver enable = FunctionCast<PFN_EnableDriver>(GetProcAddress(s.module, "DrvEnableDriver"));
  if (enable == nullptr) return s.Fail("GetProcAddress(DrvEnableDriver)");
  DRVENABLEDATA ded = {};
  if (!enable(DDI_DRIVER_VERSION_NT5_01_SP1, sizeof ded, &ded)) return s.Fail("DrvEnableDriver");
  if (ded.pdrvfn == nullptr || ded.c == 0) return s.Fail("DrvEnableDriver (empty table)", ERROR_BAD_DRIVER_LEVEL);
  s.table = ded;
  return true;
}

bool GdiFrontEnd::LoadPrinterDriver(LPCWSTR printerName) {
  State& s = *state_;
  HANDLE h = nullptr;
  if (!OpenPrinterW((LPWSTR)printerName, &h, nullptr)) return s.Fail("OpenPrinterW");
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed > 0 ? needed : 1);
  bool ok = needed > 0 && GetPrinterDriverW(h, nullptr, 2, buffer.data(), needed, &needed);
  if (!ok) {
    s.Fail("GetPrinterDriverW");
    ClosePrinter(h);
    return false;
  }
  ClosePrinter(h);
  std::u16string path = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pDriverPath;
  return LoadDriver(path.c_str());
}

PFN GdiFrontEnd::Function(ULONG index) const { return state_->Find(index); }

bool GdiFrontEnd::EnableDevice(LPCWSTR printerName, const DEVMODEW* devmode) {
  State& s = *state_;
  if (s.table.pdrvfn == nullptr) return s.Fail("EnableDevice (no driver loaded)", ERROR_INVALID_HANDLE_STATE);
  if (s.dhpdev != nullptr) return s.Fail("EnableDevice (a device is enabled already)", ERROR_INVALID_HANDLE_STATE);
  auto enablePdev = s.Need<PFN_EnablePDEV>(INDEX_DrvEnablePDEV, "DrvEnablePDEV");
  auto completePdev = s.Need<PFN_CompletePDEV>(INDEX_DrvCompletePDEV, "DrvCompletePDEV");
  auto enableSurface = s.Need<PFN_EnableSurface>(INDEX_DrvEnableSurface, "DrvEnableSurface");
  if (enablePdev == nullptr || completePdev == nullptr || enableSurface == nullptr) return false;

  s.printerName = printerName;
  if (!OpenPrinterW((LPWSTR)s.printerName.c_str(), &s.printer, nullptr)) {
    s.printer = nullptr;
    return s.Fail("OpenPrinterW");
  }
  s.hdev = QzHostCreateDevice();
  if (s.hdev == nullptr) return s.Fail("QzHostCreateDevice");

  // The driver gets its own copy of the DEVMODE, as from GDI.
  std::vector<BYTE> copy;
  if (devmode != nullptr) {
    const BYTE* p = reinterpret_cast<const BYTE*>(devmode);
    copy.assign(p, p + devmode->dmSize + devmode->dmDriverExtra);
  }
  LPWSTR name = (LPWSTR)s.printerName.c_str();
  s.dhpdev = enablePdev(copy.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(copy.data()), name, HS_DDI_MAX, s.patterns,
                        sizeof s.gdiInfo, reinterpret_cast<ULONG*>(&s.gdiInfo), sizeof s.devInfo, &s.devInfo, s.hdev,
                        name, s.printer);
  if (s.dhpdev == nullptr) return s.Fail("DrvEnablePDEV");
  if (!QzHostSetDevicePdev(s.hdev, s.dhpdev)) return s.Fail("QzHostSetDevicePdev");
  completePdev(s.dhpdev, s.hdev);

  s.hsurf = enableSurface(s.dhpdev);
  if (s.hsurf == nullptr) return s.Fail("DrvEnableSurface");
  HDEV associated = nullptr;
  BOOL banding = FALSE;
  if (!QzHostGetSurfaceInfo(s.hsurf, &associated, &s.hooks, &banding)) return s.Fail("QzHostGetSurfaceInfo");
  s.pso = EngLockSurface(s.hsurf);
  if (s.pso == nullptr) return s.Fail("EngLockSurface");
  return true;
}

bool GdiFrontEnd::StartDoc(LPCWSTR docName) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("StartDoc (no device)", ERROR_INVALID_HANDLE_STATE);
  auto startDoc = s.Need<PFN_StartDoc>(INDEX_DrvStartDoc, "DrvStartDoc");
  if (startDoc == nullptr) return false;
  std::u16string doc = docName != nullptr ? docName : u"";
  std::u16string datatype = u"RAW";
  DOC_INFO_1W info = {(LPWSTR)doc.c_str(), nullptr, (LPWSTR)datatype.c_str()};
  DWORD job = StartDocPrinterW(s.printer, 1, reinterpret_cast<LPBYTE>(&info));
  if (job == 0) return s.Fail("StartDocPrinterW");
  s.jobId = job;
  s.inDoc = true;
  if (!startDoc(s.pso, (LPWSTR)doc.c_str(), job)) {
    s.Fail("DrvStartDoc");
    AbortPrinter(s.printer);
    s.inDoc = false;
    return false;
  }
  return true;
}

bool GdiFrontEnd::StartPage() {
  State& s = *state_;
  if (!s.inDoc) return s.Fail("StartPage (no document)", ERROR_INVALID_HANDLE_STATE);
  auto startPage = s.Need<PFN_SurfaceCall>(INDEX_DrvStartPage, "DrvStartPage");
  if (startPage == nullptr) return false;
  if (!StartPagePrinter(s.printer)) return s.Fail("StartPagePrinter");
  s.inPage = true;
  if (!startPage(s.pso)) return s.Fail("DrvStartPage");
  return true;
}

bool GdiFrontEnd::DrawBitmap(const FrontEndBitmap& image, const RECTL& dest) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("DrawBitmap (no device)", ERROR_INVALID_HANDLE_STATE);
  LONG bpp = image.format == BMF_1BPP ? 1 : image.format == BMF_8BPP ? 8 : image.format == BMF_24BPP ? 24 : 0;
  if (bpp == 0 || image.width <= 0 || image.height <= 0 || image.bits == nullptr ||
      image.stride < (LONG)(((int64_t)image.width * bpp + 31) / 32 * 4) || IsEmpty(dest) ||
      (bpp != 24 && image.colors == nullptr)) {
    return s.Fail("DrawBitmap (bad image or rectangle)", ERROR_INVALID_PARAMETER);
  }
  RECTL page = {0, 0, s.pso->sizlBitmap.cx, s.pso->sizlBitmap.cy};
  RECTL visible = Intersect(dest, page);
  if (IsEmpty(visible)) return true;  // nothing of it lands on the page: GDI does not call the driver
  // As GDI: the driver's entry when it hooked the call, else the engine's.
  bool stretch = dest.right - dest.left != image.width || dest.bottom - dest.top != image.height;
  PFN_BitBlt bitBlt = EngBitBlt;
  PFN_StretchBlt stretchBlt = EngStretchBlt;
  const char* call = stretch ? "EngStretchBlt" : "EngBitBlt";
  if (stretch && (s.hooks & HOOK_STRETCHBLT) != 0) {
    stretchBlt = s.Need<PFN_StretchBlt>(INDEX_DrvStretchBlt, "DrvStretchBlt");
    if (stretchBlt == nullptr) return false;
    call = "DrvStretchBlt";
  } else if (!stretch && (s.hooks & HOOK_BITBLT) != 0) {
    bitBlt = s.Need<PFN_BitBlt>(INDEX_DrvBitBlt, "DrvBitBlt");
    if (bitBlt == nullptr) return false;
    call = "DrvBitBlt";
  }

  SIZEL size = {image.width, image.height};
  HBITMAP hbm =
      EngCreateBitmap(size, image.stride, image.format, image.topDown ? BMF_TOPDOWN : 0, const_cast<void*>(image.bits));
  if (hbm == nullptr) return s.Fail("EngCreateBitmap");
  HSURF source = reinterpret_cast<HSURF>(hbm);
  SURFOBJ* psoSrc = EngLockSurface(source);
  if (psoSrc == nullptr) {
    s.Fail("EngLockSurface");
    EngDeleteSurface(source);
    return false;
  }
  // The colour table arrives as 0x00RRGGBB; palettes hold red in the low byte.
  std::vector<ULONG> colors;
  for (ULONG i = 0; i < image.colorCount && image.colors != nullptr; ++i) {
    ULONG c = image.colors[i];
    colors.push_back(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
  }
  XLATEOBJ* xlo = QzHostCreateXlateFromFormat(image.format, (ULONG)colors.size(),
                                              colors.empty() ? nullptr : colors.data(), s.devInfo.hpalDefault);
  // A blit gets its target clipped to the page; a stretch keeps its full
  // rectangle (it sets the scale) and the clip cuts it to the page.
  bool clipped = stretch && (visible.left != dest.left || visible.top != dest.top || visible.right != dest.right ||
                             visible.bottom != dest.bottom);
  CLIPOBJ* pco = QzHostCreateClip(clipped ? DC_RECT : DC_TRIVIAL, &visible, 1);
  bool ok = false;
  if (xlo == nullptr) {
    s.Fail("QzHostCreateXlateFromFormat");
  } else if (pco == nullptr) {
    s.Fail("QzHostCreateClip");
  } else if (stretch) {
    COLORADJUSTMENT ca = {sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    POINTL halftoneOrigin = {0, 0};
    RECTL target = dest;
    RECTL from = {0, 0, image.width, image.height};
    ok = stretchBlt(s.pso, psoSrc, nullptr, pco, xlo, &ca, &halftoneOrigin, &target, &from, nullptr, COLORONCOLOR);
    if (!ok) s.Fail(call);
  } else {
    RECTL target = visible;
    POINTL from = {visible.left - dest.left, visible.top - dest.top};
    ok = bitBlt(s.pso, psoSrc, nullptr, pco, xlo, &target, &from, nullptr, nullptr, nullptr, kRopSourceCopy);
    if (!ok) s.Fail(call);
  }
  if (pco != nullptr) QzHostDeleteClip(pco);
  if (xlo != nullptr) QzHostDeleteXlate(xlo);
  EngUnlockSurface(psoSrc);
  EngDeleteSurface(source);
  return ok;
}

bool GdiFrontEnd::EndPage() {
  State& s = *state_;
  if (!s.inPage) return s.Fail("EndPage (no page)", ERROR_INVALID_HANDLE_STATE);
  auto sendPage = s.Need<PFN_SurfaceCall>(INDEX_DrvSendPage, "DrvSendPage");
  if (sendPage == nullptr) return false;
  s.inPage = false;
  if (!sendPage(s.pso)) return s.Fail("DrvSendPage");
  if (!EndPagePrinter(s.printer)) return s.Fail("EndPagePrinter");
  return true;
}

bool GdiFrontEnd::EndDoc() {
  State& s = *state_;
  if (!s.inDoc) return s.Fail("EndDoc (no document)", ERROR_INVALID_HANDLE_STATE);
  if (s.inPage && !EndPage()) return false;
  auto endDoc = s.Need<PFN_EndDoc>(INDEX_DrvEndDoc, "DrvEndDoc");
  if (endDoc == nullptr) return false;
  s.inDoc = false;
  if (!endDoc(s.pso, 0)) {
    s.Fail("DrvEndDoc");
    AbortPrinter(s.printer);
    return false;
  }
  if (!EndDocPrinter(s.printer)) return s.Fail("EndDocPrinter");
  return true;
}

ULONG GdiFrontEnd::Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  State& s = *state_;
  if (s.pso == nullptr) {
    s.Fail("DrvEscape (no device)", ERROR_INVALID_HANDLE_STATE);
    return 0;
  }
  auto escape = s.Need<PFN_Escape>(INDEX_DrvEscape, "DrvEscape");
  if (escape == nullptr) return 0;
  return escape(s.pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

bool GdiFrontEnd::DisableDevice() {
  State& s = *state_;
  if (s.inDoc && s.pso != nullptr) {
    // Deleting the device inside a document aborts it, as GDI does.
    auto endDoc = FunctionCast<PFN_EndDoc>(s.Find(INDEX_DrvEndDoc));
    if (endDoc != nullptr) endDoc(s.pso, ED_ABORTDOC);
    AbortPrinter(s.printer);
    s.inDoc = s.inPage = false;
  }
  if (s.pso != nullptr) {
    EngUnlockSurface(s.pso);
    s.pso = nullptr;
  }
  if (s.hsurf != nullptr) {
    auto disableSurface = FunctionCast<PFN_DisableSurface>(s.Find(INDEX_DrvDisableSurface));
    if (disableSurface != nullptr) disableSurface(s.dhpdev);
    s.hsurf = nullptr;
    s.hooks = 0;
  }
  if (s.dhpdev != nullptr) {
    auto disablePdev = FunctionCast<PFN_DisablePDEV>(s.Find(INDEX_DrvDisablePDEV));
    if (disablePdev != nullptr) disablePdev(s.dhpdev);
    s.dhpdev = nullptr;
  }
  if (s.hdev != nullptr) {
    QzHostDeleteDevice(s.hdev);
    s.hdev = nullptr;
  }
  bool ok = true;
  if (s.printer != nullptr) {
    if (!ClosePrinter(s.printer)) ok = s.Fail("ClosePrinter");
    s.printer = nullptr;
  }
  return ok;
}

void GdiFrontEnd::UnloadDriver() {
  State& s = *state_;
  if (s.module == nullptr) return;
  auto disableDriver = FunctionCast<PFN_DisableDriver>(s.Find(INDEX_DrvDisableDriver));
  if (disableDriver != nullptr) disableDriver();
  s.table = {};
  FreeLibrary(s.module);
  s.module = nullptr;
}

const GDIINFO& GdiFrontEnd::GdiInfo() const { return state_->gdiInfo; }
const DEVINFO& GdiFrontEnd::DevInfo() const { return state_->devInfo; }
DHPDEV GdiFrontEnd::Pdev() const { return state_->dhpdev; }
SURFOBJ* GdiFrontEnd::Surface() const { return state_->pso; }
HANDLE GdiFrontEnd::Printer() const { return state_->printer; }
DWORD GdiFrontEnd::JobId() const { return state_->jobId; }
const std::string& GdiFrontEnd::FailedCall() const { return state_->failedCall; }
DWORD GdiFrontEnd::FailedError() const { return state_->failedError; }

std::string GdiFrontEnd::FailureText() const {
  if (state_->failedCall.empty()) return std::string();
  return state_->failedCall + " failed (error " + std::to_string(state_->failedError) + ")";
}

}  // namespace qzhost
