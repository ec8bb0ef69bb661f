// The GDI front end: the application and GDI side of a print job, calling the
// driver's DDI entries in the order GDI calls them.
#include "platform/host_frontend.h"

#include "platform/host_fonts.h"

#include "platform/host_gdi.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/spool.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qzhost {

namespace {

// Plays the part of GDI towards a printer driver: loads it, enables a device and surface, and runs
// documents, pages and drawing calls through its DDI table. The order is LoadDriver, EnableDevice,
// StartDoc, StartPage, drawing, EndPage, EndDoc; the destructor takes down whatever is left. One
// State holds the handles, the flags for an open document and page, and the last failure. Drawing
// calls check their arguments, return early when nothing lands on the page, build clip, brush or
// source objects, and go to the driver or the engine according to the surface's hooks.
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
typedef VOID(APIENTRY* PFN_DisableDriver)();

// Entries of the DDI table have the generic PFN type; void (*)() converts to
// and from every function pointer type without a warning.
template <typename T, typename F>
T FunctionCast(F f) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(f));
}

// Source copy and pattern copy: the ROP3 in both halves of the ROP4.
// R2_COPYPEN for the foreground and the background.
constexpr MIX kMixCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
// Wider pens than this are refused: a label is a few thousand dots across.
constexpr ULONG kMaxPenWidth = 4096;

// Rectangles that do not meet give an inverted result, not zeros: spans 0 to 10 and 20 to 30 give
// left 20 and right 10. Callers have to test it with IsEmpty.
RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
             a.bottom < b.bottom ? a.bottom : b.bottom};
  return r;
}

// Empty inputs are not skipped: joining with {0, 0, 0, 0} would pull the box to the origin.
RECTL Union(const RECTL& a, const RECTL& b) {
  return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Right and bottom are exclusive, so equal edges already mean no pixels.
bool IsEmpty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

bool IsValidImage(const FrontEndBitmap& image) {
  // Any other format yields 0 and is refused below.
  LONG bpp = image.format == BMF_1BPP ? 1 : image.format == BMF_8BPP ? 8 : image.format == BMF_24BPP ? 24 : 0;
  // Rows are padded to four bytes: 9 pixels at 1 bpp need 4 bytes, 10 pixels at 24 bpp need 32.
  // The product is taken in 64 bits so that a huge width cannot overflow. Formats below 24 bpp
  // also need a colour table.
  return bpp != 0 && image.width > 0 && image.height > 0 && image.bits != nullptr &&
         image.stride >= (LONG)(((int64_t)image.width * bpp + 31) / 32 * 4) &&
         (bpp == 24 || (image.colors != nullptr && image.colorCount > 0));
}

// These deleters let the drawing calls return at any step without leaking the engine objects made
// so far.
struct ClipDeleter {
  void operator()(CLIPOBJ* p) const { QzHostDeleteClip(p); }
};
struct BrushDeleter {
  void operator()(BRUSHOBJ* p) const { QzHostDeleteBrush(p); }
};
struct PathDeleter {
  void operator()(PATHOBJ* p) const { QzHostDeletePath(p); }
};
struct XlateDeleter {
  void operator()(XLATEOBJ* p) const { QzHostDeleteXlate(p); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;
using BrushPtr = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;
using XlatePtr = std::unique_ptr<XLATEOBJ, XlateDeleter>;

// An application's image as GDI hands it to the driver: an engine bitmap over
// the image's rows and the translation of its colours to the device palette.
struct SourceBitmap {
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  XlatePtr xlo;
  // Names the engine call that failed in Make, for the caller to record.
  std::string failedCall;

  SourceBitmap() = default;
  // Two copies would unlock and delete the same surface twice.
  SourceBitmap(const SourceBitmap&) = delete;
  SourceBitmap& operator=(const SourceBitmap&) = delete;
  ~SourceBitmap() {
    // The lock is given back before the surface it refers to is deleted.
    if (so != nullptr) EngUnlockSurface(so);
    if (hsurf != nullptr) EngDeleteSurface(hsurf);
  }

  // After a failure the object keeps what it has made so far, and the destructor releases it. The
  // bitmap is created over image.bits, so the rows have to outlive this object.
  bool Make(const FrontEndBitmap& image, HPALETTE devicePalette) {
    SIZEL size = {image.width, image.height};
    HBITMAP hbm = EngCreateBitmap(size, image.stride, image.format, image.topDown ? BMF_TOPDOWN : 0,
                                  const_cast<void*>(image.bits));
    if (hbm == nullptr) return Failed("EngCreateBitmap");
    hsurf = reinterpret_cast<HSURF>(hbm);
    so = EngLockSurface(hsurf);
    if (so == nullptr) return Failed("EngLockSurface");
    // The colour table arrives as 0x00RRGGBB; palettes hold red in the low byte.
    std::vector<ULONG> colors;
    for (ULONG i = 0; i < image.colorCount && image.colors != nullptr; ++i) {
      ULONG c = image.colors[i];
      // Swaps red and blue and leaves green in place: 0x00FF8000 becomes 0x000080FF.
      colors.push_back(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
    }
    // A 24 bpp image may come without colours; the table is then passed as NULL with a count of 0.
    xlo.reset(QzHostCreateXlateFromFormat(image.format, (ULONG)colors.size(), colors.empty() ? nullptr : colors.data(),
                                          devicePalette));
    if (xlo == nullptr) return Failed("QzHostCreateXlateFromFormat");
    return true;
  }

 private:
  bool Failed(const char* call) {
    failedCall = call;
    return false;
  }
};

}  // namespace

// Everything the front end holds between calls. A handle or pointer is NULL while its step is not
// in force, and DisableDevice and UnloadDriver go by that when they undo the steps.
struct GdiFrontEnd::State {
  HMODULE module = nullptr;
  // Points at the driver's own entry array, so it is good only while the module is loaded.
  DRVENABLEDATA table = {};
  std::u16string printerName;
  // One spooler handle serves both the driver, which gets it in DrvEnablePDEV, and the spooler
  // calls made here.
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  HSURF hsurf = nullptr;
  FLONG hooks = 0;  // what the driver hooked with EngAssociateSurface
  std::function<void(const SURFOBJ&)> pageObserver;
  // Locked as the last step of EnableDevice, so a non-NULL value means the whole device is ready;
  // the drawing calls test only this.
  SURFOBJ* pso = nullptr;
  HSURF patterns[HS_DDI_MAX] = {};
  GDIINFO gdiInfo = {};
  DEVINFO devInfo = {};
  std::vector<DeviceFace> faces;
  // Tells a device without fonts from one whose fonts have not been asked for yet.
  bool facesKnown = false;
  bool inDoc = false;
  bool inPage = false;
  DWORD jobId = 0;
  std::string failedCall;
  DWORD failedError = 0;

  // Always returns false, so that callers can write return s.Fail(...). The error is read first,
  // before another call can change it.
  bool Fail(const std::string& call) {
    failedError = GetLastError();
    failedCall = call;
    return false;
  }
  // For failures found here, where no system call has set an error code.
  bool Fail(const std::string& call, DWORD error) {
    SetLastError(error);
    return Fail(call);
  }
  // Returns NULL for an index the driver does not list, and for any index when no driver is
  // loaded.
  PFN Find(ULONG index) const {
    for (ULONG i = 0; i < table.c && table.pdrvfn != nullptr; ++i) {
      if (table.pdrvfn[i].iFunc == index) return table.pdrvfn[i].pfn;
    }
    return nullptr;
  }
  template <typename F>
  struct Call {
    F fn;
    const char* name;
  };
  // As GDI: the driver's entry when the surface hooks the call, else the
  // engine's. A hooked call missing from the table is a recorded failure (fn
  // NULL).
  template <typename F>
  Call<F> Route(FLONG hook, ULONG index, const char* driverName, F engine, const char* engineName) {
    // With only HOOK_BITBLT set, a stroke goes to EngStrokePath while a bit blit goes to
    // DrvBitBlt. The name travels with the function so that a failure names the side that was
    // called.
    if ((hooks & hook) == 0) return {engine, engineName};
    return {Need<F>(index, driverName), driverName};
  }
  // Reads pso, so callers check for a device first.
  RECTL Page() const { return RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}; }
  // The clip GDI hands with a call whose pixels lie in bounds: trivial when
  // they all lie on the page, else the page rectangle.
  ClipPtr PageClip(const RECTL& bounds) const {
    RECTL page = Page();
    // Bounds unchanged by the cut lie wholly on the page. On a page 800 wide, 700 to 800 is inside
    // and 700 to 801 is not.
    bool inside = SameRect(Intersect(bounds, page), bounds);
    return ClipPtr(QzHostCreateClip(inside ? DC_TRIVIAL : DC_RECT, &page, 1));
  }
  // The entry for index, or a recorded failure naming it.
  template <typename T>
  T Need(ULONG index, const char* name) {
    PFN pfn = Find(index);
    // The failure is recorded here, so callers that get NULL just return false.
    if (pfn == nullptr) Fail(std::string(name) + " (not in the driver's table)", ERROR_PROC_NOT_FOUND);
    return FunctionCast<T>(pfn);
  }
};

GdiFrontEnd::GdiFrontEnd() : state_(new State()) {}

GdiFrontEnd::~GdiFrontEnd() {
  // The device goes first: disabling it calls entries of the driver that UnloadDriver removes.
  DisableDevice();
  UnloadDriver();
  delete state_;
}

// If a step after LoadLibraryW fails, the module stays held until UnloadDriver or the destructor
// frees it, and another load is refused until then.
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
  // Stored only once the driver has accepted and filled it; EnableDevice takes a non-NULL pdrvfn
  // as proof of a loaded driver.
  s.table = ded;
  return true;
}

bool GdiFrontEnd::LoadPrinterDriver(LPCWSTR printerName) {
  State& s = *state_;
  HANDLE h = nullptr;
  if (!OpenPrinterW((LPWSTR)printerName, &h, nullptr)) return s.Fail("OpenPrinterW");
  DWORD needed = 0;
  // This call is expected to fail; it only reports the buffer size needed.
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed > 0 ? needed : 1);
  bool ok = needed > 0 && GetPrinterDriverW(h, nullptr, 2, buffer.data(), needed, &needed);
  if (!ok) {
    // Recorded before ClosePrinter, which could replace the last error.
    s.Fail("GetPrinterDriverW");
    ClosePrinter(h);
    return false;
  }
  ClosePrinter(h);
  // The structure's strings lie inside buffer, so the path is copied out of it.
  std::u16string path = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pDriverPath;
  return LoadDriver(path.c_str());
}

PFN GdiFrontEnd::Function(ULONG index) const { return state_->Find(index); }

// Brings up printer handle, engine device, PDEV and surface in that order. When a step fails, the
// earlier ones stay in State for DisableDevice to release.
bool GdiFrontEnd::EnableDevice(LPCWSTR printerName, const DEVMODEW* devmode) {
  State& s = *state_;
  if (s.table.pdrvfn == nullptr) return s.Fail("EnableDevice (no driver loaded)", ERROR_INVALID_HANDLE_STATE);
  if (s.dhpdev != nullptr) return s.Fail("EnableDevice (a device is enabled already)", ERROR_INVALID_HANDLE_STATE);
  auto enablePdev = s.Need<PFN_EnablePDEV>(INDEX_DrvEnablePDEV, "DrvEnablePDEV");
  auto completePdev = s.Need<PFN_CompletePDEV>(INDEX_DrvCompletePDEV, "DrvCompletePDEV");
  auto enableSurface = s.Need<PFN_EnableSurface>(INDEX_DrvEnableSurface, "DrvEnableSurface");
  // All three entries are checked before anything is opened, so a driver lacking one leaves
  // nothing to undo.
  if (enablePdev == nullptr || completePdev == nullptr || enableSurface == nullptr) return false;
  // GDI refuses a DEVMODE too short to hold the public fields up to dmFields.
  if (devmode != nullptr && devmode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
    return s.Fail("EnableDevice (the DEVMODE is shorter than its public fields)", ERROR_INVALID_PARAMETER);
  }

  s.printerName = printerName;
  if (!OpenPrinterW((LPWSTR)s.printerName.c_str(), &s.printer, nullptr)) {
    // Keeps DisableDevice from closing a handle that was never opened.
    s.printer = nullptr;
    return s.Fail("OpenPrinterW");
  }
  s.hdev = QzHostCreateDevice();
  if (s.hdev == nullptr) return s.Fail("QzHostCreateDevice");

  // The driver gets its own copy of the DEVMODE, as from GDI.
  std::vector<BYTE> copy;
  if (devmode != nullptr) {
    const BYTE* p = reinterpret_cast<const BYTE*>(devmode);
    // The driver's private data follows the public part directly: dmSize 220 and dmDriverExtra 100
    // make a copy of 320 bytes. The caller's block has to be that long.
    copy.assign(p, p + devmode->dmSize + devmode->dmDriverExtra);
  }
  LPWSTR name = (LPWSTR)s.printerName.c_str();
  // The driver fills patterns, gdiInfo and devInfo here. The DEVMODE copy lives only until this
  // method returns.
  s.dhpdev = enablePdev(copy.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(copy.data()), name, HS_DDI_MAX, s.patterns,
                        sizeof s.gdiInfo, reinterpret_cast<ULONG*>(&s.gdiInfo), sizeof s.devInfo, &s.devInfo, s.hdev,
                        name, s.printer);
  if (s.dhpdev == nullptr) return s.Fail("DrvEnablePDEV");
  // The engine device learns its PDEV, entries and device info before the driver is told, in
  // DrvCompletePDEV, that the device is complete.
  if (!QzHostSetDevicePdev(s.hdev, s.dhpdev)) return s.Fail("QzHostSetDevicePdev");
  // The engine realises the device's brushes through the driver, by what it
  // told about its palette and dithering.
  if (!QzHostSetDeviceDriver(s.hdev, s.table.pdrvfn, s.table.c)) return s.Fail("QzHostSetDeviceDriver");
  if (!QzHostSetDeviceInfo(s.hdev, &s.devInfo)) return s.Fail("QzHostSetDeviceInfo");
  completePdev(s.dhpdev, s.hdev);

  s.hsurf = enableSurface(s.dhpdev);
  if (s.hsurf == nullptr) return s.Fail("DrvEnableSurface");
  HDEV associated = nullptr;
  BOOL banding = FALSE;
  // The hooks are fixed while the driver makes its surface, so they are read back only now; Route
  // depends on them.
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
  // A missing name becomes an empty string, so the spooler and the driver both get a valid
  // pointer.
  std::u16string doc = docName != nullptr ? docName : u"";
  std::u16string datatype = u"RAW";
  DOC_INFO_1W info = {(LPWSTR)doc.c_str(), nullptr, (LPWSTR)datatype.c_str()};
  // The spooler's job comes first because DrvStartDoc takes its number.
  DWORD job = StartDocPrinterW(s.printer, 1, reinterpret_cast<LPBYTE>(&info));
  if (job == 0) return s.Fail("StartDocPrinterW");
  s.jobId = job;
  s.inDoc = true;
  if (!startDoc(s.pso, (LPWSTR)doc.c_str(), job)) {
    // Recorded before AbortPrinter can change the last error.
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
  // Set before the driver is called, since the spooler's page is already open; if DrvStartPage
  // fails, the page still counts as open.
  s.inPage = true;
  if (!startPage(s.pso)) return s.Fail("DrvStartPage");
  return true;
}

// Images that keep their size go out as copies or blits, all others as stretches; a ROP other than
// source copy needs the entry that takes a ROP4.
bool GdiFrontEnd::DrawBitmap(const FrontEndBitmap& image, const RECTL& dest, ULONG rop3, ULONG mode) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("DrawBitmap (no device)", ERROR_INVALID_HANDLE_STATE);
  if (!IsValidImage(image) || IsEmpty(dest) || rop3 > 0xFF) {
    return s.Fail("DrawBitmap (bad image or rectangle)", ERROR_INVALID_PARAMETER);
  }
  RECTL visible = Intersect(dest, s.Page());
  if (IsEmpty(visible)) return true;  // nothing of it lands on the page: GDI does not call the driver
  // A difference of a single pixel in either direction makes it a stretch.
  bool stretch = dest.right - dest.left != image.width || dest.bottom - dest.top != image.height;
  // The same ROP3 serves foreground and background: 0xCC becomes 0xCCCC.
  ROP4 rop4 = rop3 | (rop3 << 8);
  SourceBitmap source;
  if (!source.Make(image, s.devInfo.hpalDefault)) return s.Fail(source.failedCall);

  bool ok = false;
  const char* call = nullptr;
  if (!stretch) {
    // A blit gets its target cut to the page and the source point moved with it.
    ClipPtr pco(QzHostCreateClip(DC_TRIVIAL, &visible, 1));
    if (pco == nullptr) return s.Fail("QzHostCreateClip");
    RECTL target = visible;
    // With dest.left at -20, the visible part starts at 0 and the copy starts at source column 20.
    POINTL from = {visible.left - dest.left, visible.top - dest.top};
    // A plain copy goes to CopyBits when the driver hooks it, or when it hooks neither call and
    // the engine does the work. A driver that hooks only BitBlt gets the copy there.
    if (rop4 == kRop4SrcCopy && ((s.hooks & HOOK_COPYBITS) != 0 || (s.hooks & HOOK_BITBLT) == 0)) {
      auto copyBits = s.Route(HOOK_COPYBITS, INDEX_DrvCopyBits, "DrvCopyBits", &EngCopyBits, "EngCopyBits");
      if (copyBits.fn == nullptr) return false;
      call = copyBits.name;
      ok = copyBits.fn(s.pso, source.so, pco.get(), source.xlo.get(), &target, &from);
    } else {
      auto bitBlt = s.Route(HOOK_BITBLT, INDEX_DrvBitBlt, "DrvBitBlt", &EngBitBlt, "EngBitBlt");
      if (bitBlt.fn == nullptr) return false;
      call = bitBlt.name;
      ok = bitBlt.fn(s.pso, source.so, nullptr, pco.get(), source.xlo.get(), &target, &from, nullptr, nullptr, nullptr,
                     rop4);
    }
  } else {
    // A stretch keeps its full rectangle (it sets the scale); the clip cuts it
    // to the page.
    ClipPtr pco = s.PageClip(dest);
    if (pco == nullptr) return s.Fail("QzHostCreateClip");
    POINTL halftoneOrigin = {0, 0};
    RECTL target = dest;
    RECTL from = {0, 0, image.width, image.height};
    if (rop4 == kRop4SrcCopy) {
      auto stretchBlt = s.Route(HOOK_STRETCHBLT, INDEX_DrvStretchBlt, "DrvStretchBlt", &EngStretchBlt, "EngStretchBlt");
      if (stretchBlt.fn == nullptr) return false;
      call = stretchBlt.name;
      ok = stretchBlt.fn(s.pso, source.so, nullptr, pco.get(), source.xlo.get(), nullptr, &halftoneOrigin, &target,
                         &from, nullptr, mode);
    } else {
      auto stretchRop = s.Route(HOOK_STRETCHBLTROP, INDEX_DrvStretchBltROP, "DrvStretchBltROP", &EngStretchBltROP,
                                "EngStretchBltROP");
      if (stretchRop.fn == nullptr) return false;
      call = stretchRop.name;
      ok = stretchRop.fn(s.pso, source.so, nullptr, pco.get(), source.xlo.get(), nullptr, &halftoneOrigin, &target,
                         &from, nullptr, mode, nullptr, rop4);
    }
  }
  // Fail runs while the objects made above still exist, so their release cannot disturb the error
  // it reads.
  return ok || s.Fail(call);
}

// Fills rect, cut to the page and to the clip rectangles if there are any; a clipCount of 0 means
// no clipping, not an empty region.
bool GdiFrontEnd::FillRect(const RECTL& rect, COLORREF color, const RECTL* clips, ULONG clipCount) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("FillRect (no device)", ERROR_INVALID_HANDLE_STATE);
  if (clipCount > 0 && clips == nullptr) return s.Fail("FillRect (no clip rectangles)", ERROR_INVALID_PARAMETER);
  RECTL target = Intersect(rect, s.Page());
  if (IsEmpty(target)) return true;
  // The clip object is the clip region inside the target, as GDI builds it:
  // trivial when the target lies inside the region, else the region's
  // rectangles, with the target cut to their bounds.
  std::vector<RECTL> parts;
  RECTL bounds = {0, 0, 0, 0};
  for (ULONG i = 0; i < clipCount; ++i) {
    RECTL part = Intersect(clips[i], target);
    if (IsEmpty(part)) continue;
    // The first part starts the box, because joining with the zero rectangle would stretch it to
    // the origin.
    bounds = parts.empty() ? part : Union(bounds, part);
    parts.push_back(part);
  }
  if (clipCount > 0 && parts.empty()) return true;  // the region leaves nothing of the target
  ClipPtr pco;
  if (clipCount == 0 || (parts.size() == 1 && SameRect(parts[0], target))) {
    pco.reset(QzHostCreateClip(DC_TRIVIAL, &target, 1));
  } else {
    // For a target spanning 0 to 100 with clips at 10 to 20 and 50 to 60, the driver gets the
    // target 10 to 60 and a clip of two rectangles.
    target = bounds;
    pco.reset(QzHostCreateRegionClip(parts.data(), (ULONG)parts.size()));
  }
  if (pco == nullptr) return s.Fail("QzHostCreateClip");
  BrushPtr brush(QzHostCreateColorBrush(s.pso, color));
  if (brush == nullptr) return s.Fail("QzHostCreateColorBrush");
  auto bitBlt = s.Route(HOOK_BITBLT, INDEX_DrvBitBlt, "DrvBitBlt", &EngBitBlt, "EngBitBlt");
  if (bitBlt.fn == nullptr) return false;
  POINTL brushOrigin = {0, 0};
  // A pattern copy reads no source, so the source surface, translation and source point are NULL.
  bool ok = bitBlt.fn(s.pso, nullptr, nullptr, pco.get(), nullptr, &target, nullptr, nullptr, brush.get(), &brushOrigin,
                      kRop4PatCopy);
  return ok || s.Fail(bitBlt.name);
}

bool GdiFrontEnd::DrawLine(const POINTL& from, const POINTL& to, ULONG width, COLORREF color) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("DrawLine (no device)", ERROR_INVALID_HANDLE_STATE);
  if (width > kMaxPenWidth) return s.Fail("DrawLine (pen too wide)", ERROR_INVALID_PARAMETER);
  // The pixels the pen can touch: the line's box, widened by half the pen.
  LONG reach = width <= 1 ? 0 : (LONG)(width + 1) / 2;
  // The extra 1 makes right and bottom exclusive. A level line at y = 10 gets the rows 10 to 11,
  // not an empty box that would count as off the page.
  RECTL bounds = {std::min(from.x, to.x) - reach, std::min(from.y, to.y) - reach, std::max(from.x, to.x) + 1 + reach,
                  std::max(from.y, to.y) + 1 + reach};
  if (IsEmpty(Intersect(bounds, s.Page()))) return true;
  ClipPtr pco = s.PageClip(bounds);
  if (pco == nullptr) return s.Fail("QzHostCreateClip");
  BrushPtr brush(QzHostCreateColorBrush(s.pso, color));
  if (brush == nullptr) return s.Fail("QzHostCreateColorBrush");
  // Widths 0 and 1 take the simple line call; wider pens are stroked as a path with line
  // attributes.
  if (width <= 1) {
    auto lineTo = s.Route(HOOK_LINETO, INDEX_DrvLineTo, "DrvLineTo", &EngLineTo, "EngLineTo");
    if (lineTo.fn == nullptr) return false;
    bool ok = lineTo.fn(s.pso, pco.get(), brush.get(), from.x, from.y, to.x, to.y, &bounds, kMixCopyPen);
    return ok || s.Fail(lineTo.name);
  }
  POINTL ends[2] = {from, to};
  // FALSE leaves the path open, so the line is not drawn back to its start.
  PathPtr path(QzHostCreatePolyPath(ends, 2, FALSE));
  if (path == nullptr) return s.Fail("QzHostCreatePolyPath");
  LINEATTRS attrs = {};
  QzHostInitLineAttrs(&attrs, width);
  auto strokePath = s.Route(HOOK_STROKEPATH, INDEX_DrvStrokePath, "DrvStrokePath", &EngStrokePath, "EngStrokePath");
  if (strokePath.fn == nullptr) return false;
  POINTL brushOrigin = {0, 0};
  // Page coordinates are device coordinates: no world transform to hand on.
  bool ok = strokePath.fn(s.pso, path.get(), pco.get(), nullptr, brush.get(), &brushOrigin, &attrs, kMixCopyPen);
  return ok || s.Fail(strokePath.name);
}

bool GdiFrontEnd::FillPolygon(const POINTL* points, ULONG count, COLORREF color) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("FillPolygon (no device)", ERROR_INVALID_HANDLE_STATE);
  if (points == nullptr || count < 3) return s.Fail("FillPolygon (fewer than three points)", ERROR_INVALID_PARAMETER);
  // Each point counts as one pixel, so points all in one row or column still give a box that is
  // not empty.
  RECTL bounds = {points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (ULONG i = 1; i < count; ++i) {
    bounds = Union(bounds, RECTL{points[i].x, points[i].y, points[i].x + 1, points[i].y + 1});
  }
  if (IsEmpty(Intersect(bounds, s.Page()))) return true;
  ClipPtr pco = s.PageClip(bounds);
  if (pco == nullptr) return s.Fail("QzHostCreateClip");
  BrushPtr brush(QzHostCreateColorBrush(s.pso, color));
  if (brush == nullptr) return s.Fail("QzHostCreateColorBrush");
  // TRUE closes the figure; the caller need not repeat the first point.
  PathPtr path(QzHostCreatePolyPath(points, count, TRUE));
  if (path == nullptr) return s.Fail("QzHostCreatePolyPath");
  auto fillPath = s.Route(HOOK_FILLPATH, INDEX_DrvFillPath, "DrvFillPath", &EngFillPath, "EngFillPath");
  if (fillPath.fn == nullptr) return false;
  POINTL brushOrigin = {0, 0};
  // Alternate mode fills by crossing count: the middle of a five-pointed star drawn in one stroke
  // stays unfilled.
  bool ok = fillPath.fn(s.pso, path.get(), pco.get(), brush.get(), &brushOrigin, kMixCopyPen, FP_ALTERNATEMODE);
  return ok || s.Fail(fillPath.name);
}

bool GdiFrontEnd::GradientFill(const RECTL& rect, COLORREF from, COLORREF to, bool vertical) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("GradientFill (no device)", ERROR_INVALID_HANDLE_STATE);
  // An empty rectangle counts as done here, whereas DrawBitmap and AlphaBlend report it as an
  // error.
  if (IsEmpty(rect) || IsEmpty(Intersect(rect, s.Page()))) return true;
  ClipPtr pco = s.PageClip(rect);
  if (pco == nullptr) return s.Fail("QzHostCreateClip");
  // The vertex colours reach the device palette as RGB.
  XlatePtr xlo(QzHostCreateXlateFromFormat(BMF_32BPP, 0, nullptr, s.devInfo.hpalDefault));
  if (xlo == nullptr) return s.Fail("QzHostCreateXlateFromFormat");
  // The vertices are the corners of the full rectangle, not of its visible part. Cutting them to
  // the page would squeeze the whole colour run into what is left; the clip does the cutting
  // instead.
  TRIVERTEX vertices[2] = {QzHostVertex(rect.left, rect.top, from), QzHostVertex(rect.right, rect.bottom, to)};
  // Names the two vertices by their place in the array, upper left first.
  GRADIENT_RECT mesh = QzHostGradientRect(0, 1);
  RECTL extents = rect;
  POINTL ditherOrigin = {0, 0};
  auto gradientFill =
      s.Route(HOOK_GRADIENTFILL, INDEX_DrvGradientFill, "DrvGradientFill", &EngGradientFill, "EngGradientFill");
  if (gradientFill.fn == nullptr) return false;
  bool ok = gradientFill.fn(s.pso, pco.get(), xlo.get(), vertices, 2, &mesh, 1, &extents, &ditherOrigin,
                            vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
  return ok || s.Fail(gradientFill.name);
}

bool GdiFrontEnd::AlphaBlend(const FrontEndBitmap& image, const RECTL& dest, BYTE constantAlpha) {
  State& s = *state_;
  if (s.pso == nullptr) return s.Fail("AlphaBlend (no device)", ERROR_INVALID_HANDLE_STATE);
  if (!IsValidImage(image) || IsEmpty(dest)) {
    return s.Fail("AlphaBlend (bad image or rectangle)", ERROR_INVALID_PARAMETER);
  }
  if (IsEmpty(Intersect(dest, s.Page()))) return true;
  SourceBitmap source;
  if (!source.Make(image, s.devInfo.hpalDefault)) return s.Fail(source.failedCall);
  ClipPtr pco = s.PageClip(dest);
  if (pco == nullptr) return s.Fail("QzHostCreateClip");
  // The full rectangle goes out, since together with the image size it sets the scale; the clip
  // keeps the pixels on the page.
  RECTL target = dest;
  RECTL from = {0, 0, image.width, image.height};
  BLENDOBJ blend = QzHostBlend(constantAlpha);
  auto alphaBlend = s.Route(HOOK_ALPHABLEND, INDEX_DrvAlphaBlend, "DrvAlphaBlend", &EngAlphaBlend, "EngAlphaBlend");
  if (alphaBlend.fn == nullptr) return false;
  bool ok = alphaBlend.fn(s.pso, source.so, pco.get(), source.xlo.get(), &target, &from, &blend);
  return ok || s.Fail(alphaBlend.name);
}

// Replaces the earlier observer; an empty function turns observing off.
void GdiFrontEnd::SetPageObserver(std::function<void(const SURFOBJ& page)> observer) {
  state_->pageObserver = std::move(observer);
}

bool GdiFrontEnd::EndPage() {
  State& s = *state_;
  if (!s.inPage) return s.Fail("EndPage (no page)", ERROR_INVALID_HANDLE_STATE);
  auto sendPage = s.Need<PFN_SurfaceCall>(INDEX_DrvSendPage, "DrvSendPage");
  if (sendPage == nullptr) return false;
  // Cleared before the page is sent, so a failed page is not sent again by EndDoc.
  s.inPage = false;
  // The observer sees the surface after all drawing calls and before the driver takes the page.
  if (s.pageObserver) s.pageObserver(*s.pso);
  if (!sendPage(s.pso)) return s.Fail("DrvSendPage");
  if (!EndPagePrinter(s.printer)) return s.Fail("EndPagePrinter");
  return true;
}

bool GdiFrontEnd::EndDoc() {
  State& s = *state_;
  if (!s.inDoc) return s.Fail("EndDoc (no document)", ERROR_INVALID_HANDLE_STATE);
  // A page left open is finished first. If that fails, the document stays open, and DisableDevice
  // later aborts it.
  if (s.inPage && !EndPage()) return false;
  auto endDoc = s.Need<PFN_EndDoc>(INDEX_DrvEndDoc, "DrvEndDoc");
  if (endDoc == nullptr) return false;
  s.inDoc = false;
  // Flags of 0 mean a normal end, in contrast to the ED_ABORTDOC in DisableDevice.
  if (!endDoc(s.pso, 0)) {
    s.Fail("DrvEndDoc");
    AbortPrinter(s.printer);
    return false;
  }
  if (!EndDocPrinter(s.printer)) return s.Fail("EndDocPrinter");
  return true;
}

// Needs a device but no open document. Returns 0 with a recorded failure when the call cannot be
// made; a 0 from the driver itself is passed on without one.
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

// Undoes EnableDevice in reverse and skips what was never made, so it also clears up after a
// partial enable, and a second call finds nothing to do. Only a failing ClosePrinter makes it
// return false.
bool GdiFrontEnd::DisableDevice() {
  State& s = *state_;
  if (s.inDoc && s.pso != nullptr) {
    // Deleting the device inside a document aborts it, as GDI does.
    auto endDoc = FunctionCast<PFN_EndDoc>(s.Find(INDEX_DrvEndDoc));
    // Uses Find rather than Need: a missing entry is passed over here without recording a failure.
    if (endDoc != nullptr) endDoc(s.pso, ED_ABORTDOC);
    AbortPrinter(s.printer);
    s.inDoc = s.inPage = false;
  }
  if (s.pso != nullptr) {
    // Unlocked before DrvDisableSurface, in which the driver deletes its surface.
    EngUnlockSurface(s.pso);
    s.pso = nullptr;
  }
  if (s.hsurf != nullptr) {
    auto disableSurface = FunctionCast<PFN_DisableSurface>(s.Find(INDEX_DrvDisableSurface));
    if (disableSurface != nullptr) disableSurface(s.dhpdev);
    s.hsurf = nullptr;
    s.hooks = 0;
  }
  // The faces point at metrics owned by the driver, so the list is dropped before the PDEV goes.
  s.faces.clear();
  s.facesKnown = false;
  if (s.dhpdev != nullptr) {
    auto disablePdev = FunctionCast<PFN_DisablePDEV>(s.Find(INDEX_DrvDisablePDEV));
    if (disablePdev != nullptr) disablePdev(s.dhpdev);
    s.dhpdev = nullptr;
  }
  if (s.hdev != nullptr) {
    // The engine device goes after the PDEV, since the driver was given its handle and may use it
    // until DrvDisablePDEV returns.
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

// The device has to be disabled before this, because its teardown looks up entries in the table
// cleared here.
void GdiFrontEnd::UnloadDriver() {
  State& s = *state_;
  if (s.module == nullptr) return;
  auto disableDriver = FunctionCast<PFN_DisableDriver>(s.Find(INDEX_DrvDisableDriver));
  // The driver's last call has to come before FreeLibrary unmaps its code.
  if (disableDriver != nullptr) disableDriver();
  s.table = {};
  FreeLibrary(s.module);
  s.module = nullptr;
}

const GDIINFO& GdiFrontEnd::GdiInfo() const { return state_->gdiInfo; }
const DEVINFO& GdiFrontEnd::DevInfo() const { return state_->devInfo; }

// Asks the driver on the first call and keeps the answer until DisableDevice. Without a device it
// returns an empty list and does not mark it as known, so a later call still asks.
const std::vector<DeviceFace>& GdiFrontEnd::DeviceFaces() const {
  State& s = *state_;
  if (!s.facesKnown && s.dhpdev != nullptr) {
    s.faces = EnumerateDeviceFaces(*this);
    s.facesKnown = true;
  }
  return s.faces;
}
DHPDEV GdiFrontEnd::Pdev() const { return state_->dhpdev; }
SURFOBJ* GdiFrontEnd::Surface() const { return state_->pso; }
FLONG GdiFrontEnd::SurfaceHooks() const { return state_->hooks; }
HANDLE GdiFrontEnd::Printer() const { return state_->printer; }
// Keeps the number of the last job after the document has ended.
DWORD GdiFrontEnd::JobId() const { return state_->jobId; }
const std::string& GdiFrontEnd::FailedCall() const { return state_->failedCall; }
DWORD GdiFrontEnd::FailedError() const { return state_->failedError; }

// Describes the latest recorded failure. Later successes do not clear it, so it means something
// only after a call has reported failure.
std::string GdiFrontEnd::FailureText() const {
  if (state_->failedCall.empty()) return std::string();
  return state_->failedCall + " failed (error " + std::to_string(state_->failedError) + ")";
}

}  // namespace qzhost
