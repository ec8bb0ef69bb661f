// DrvDeviceCapabilities and DrvSplDeviceCaps: the answers come from a settings
// record built for the query (the printer's stored settings with the caller's
// DEVMODE merged) and from the capability tables. Each DC_ query has one row.
#include "ui/caps/tables.h"
#include "ui/entry/devmode.h"

#include "platform/ddiui.h"
#include "platform/spool.h"
#include "settings/papers.h"
#include "settings/tables.h"

#include <cstring>
#include <iterator>

namespace {

// DeviceCapabilities' answer for a query that is not supported, and for every failure.
constexpr DWORD kNotSupported = (DWORD)-1;
// This is the largest value that the signed 16-bit dmCopies member of a DEVMODE can hold.
constexpr DWORD kMaxCopies = 32767;
// Landscape turns the page counterclockwise by 90 degrees.
constexpr DWORD kOrientationAngle = 90;

// The settings record the answers come from. A stored paper count outside
// 0..20 would index past the paper table: it counts as no registered paper.
bool BuildQuerySettings(DriverSettings* work, HANDLE hPrinter, PWSTR deviceName, const DEVMODEW* devmode) {
  // A result of 0 counts as failure, and both entry points then answer kNotSupported without
  // reading the record.
  if (ProcessDevModeRequest(work, devmode, hPrinter, deviceName, DM_MODIFY | DMS_COPY_SETTINGS) == 0) return false;
  // The reference makes the correction land in the work record itself, so every later paper lookup
  // on that record sees the corrected count.
  int16_t& count = work->Printer.PaperNum;
  if (count < 0 || count > kMaxPapers) count = 0;
  return true;
}

using CapsFiller = DWORD (*)(const DriverSettings* settings, WORD capability, void* output);

DWORD ReturnMinusOne(const DriverSettings*, WORD, void*) { return kNotSupported; }
// Zero is a real answer, "supported, but the printer has none of it", and so differs from the -1
// of ReturnMinusOne, which a caller reads as failure or no support.
DWORD ReturnZero(const DriverSettings*, WORD, void*) { return 0; }
DWORD ReturnTrue(const DriverSettings*, WORD, void*) { return 1; }
DWORD GetMaxCopies(const DriverSettings*, WORD, void*) { return kMaxCopies; }
DWORD GetOrientationAngle(const DriverSettings*, WORD, void*) { return kOrientationAngle; }
// DCTT_BITMAP tells the application that TrueType fonts are printed as graphics.
DWORD GetTrueTypeCaps(const DriverSettings*, WORD, void*) { return DCTT_BITMAP; }

// The values come from the merged DEVMODE in the query record, so dmFields reflects the stored
// settings together with what the caller passed in.
DWORD GetDevModeCaps(const DriverSettings* settings, WORD capability, void*) {
  const DEVMODEW& dm = settings->DevMode.dm;
  switch (capability) {
    case DC_FIELDS:
      return dm.dmFields;
    case DC_SIZE:
      return dm.dmSize;
    case DC_EXTRA:
      return dm.dmDriverExtra;
    case DC_VERSION:
      return dm.dmSpecVersion;
    // Of the capabilities that kCapsTable routes here, only DC_DRIVER is left for this branch.
    default:
      return dm.dmDriverVersion;
  }
}

// The caller asks twice: first with a null output to learn the count, then with a buffer for that
// many entries. No buffer size arrives here, so the count must come out the same in both calls for
// the same settings.
DWORD GetPaperCaps(const DriverSettings* settings, WORD capability, void* output) {
  int count = GetPaperCount(settings);
  if (output == nullptr) return (DWORD)count;
  for (int i = 0; i < count; ++i) {
    if (capability == DC_PAPERS) {
      static_cast<WORD*>(output)[i] = (WORD)GetPaperIdByIndex(settings, i);
    } else if (capability == DC_PAPERSIZE) {
      // The size is copied member by member because callers expect an array of POINT for
      // DC_PAPERSIZE.
      PaperSize size;
      GetPaperSize(settings, i, &size);
      static_cast<POINT*>(output)[i] = POINT{size.Width, size.Height};
    } else {
      // Names sit in slots of fixed width and are not packed: the name at index 2 starts at
      // character 2 * kPaperNameChars, however short the earlier ones are.
      GetPaperName(settings, i, static_cast<WCHAR*>(output) + i * kPaperNameChars);
    }
  }
  return (DWORD)count;
}

DWORD GetExtentCaps(const DriverSettings*, WORD capability, void* output) {
  POINT extent;
  if (capability == DC_MINEXTENT) {
    GetMinPaperExtent(&extent);
  } else {
    GetMaxPaperExtent(&extent);
  }
  if (output != nullptr) *static_cast<POINT*>(output) = extent;
  // The return value packs x into the low word and y into the high word, 16 bits each: an extent
  // of 1000 by 2000 gives 0x07D003E8. The POINT written above holds the full values.
  return MAKELONG(extent.x, extent.y);
}

DWORD GetBinsCaps(const DriverSettings*, WORD capability, void* output) {
  int count = GetBinCount();
  // With a null output the loop body never runs, and only the count is returned.
  for (int i = 0; output != nullptr && i < count; ++i) {
    if (capability == DC_BINS) {
      static_cast<WORD*>(output)[i] = (WORD)GetBinId(i);
    } else {
      GetBinName(i, static_cast<WCHAR*>(output) + i * kBinNameChars);
    }
  }
  return (DWORD)count;
}

// A single resolution is reported, the first row of ResolutionTable, as one pair of LONGs with x
// before y. The count of 1 is returned with or without a buffer.
DWORD GetResolutionsCaps(const DriverSettings*, WORD, void* output) {
  if (output != nullptr) {
    LONG* pair = static_cast<LONG*>(output);
    pair[0] = ResolutionTable[0].XDpi;
    pair[1] = ResolutionTable[0].YDpi;
  }
  return 1;
}

// The driver depends on no files of the application.
DWORD GetFileDependenciesCaps(const DriverSettings*, WORD, void*) { return 0; }

DWORD GetMediaReadyCaps(const DriverSettings* settings, WORD, void* output) {
  int count = GetMediaReadyCount(settings);
  if (output != nullptr) FillMediaReadyNames(settings, count, static_cast<WCHAR*>(output));
  return (DWORD)count;
}

DWORD GetMediaTypeCaps(const DriverSettings*, WORD capability, void* output) {
  int count = GetMediaTypeCount();
  for (int i = 0; output != nullptr && i < count; ++i) {
    if (capability == DC_MEDIATYPES) {
      // Media type ids are DWORDs, unlike the paper and bin ids, which are WORDs. The element
      // width must match what callers allocate for each capability.
      static_cast<DWORD*>(output)[i] = GetMediaTypeId(i);
    } else {
      GetMediaTypeName(i, static_cast<WCHAR*>(output) + i * kMediaTypeNameChars);
    }
  }
  return (DWORD)count;
}

// No n-up, no printer personalities, no print rate the printer reports.
DWORD GetNupCaps(const DriverSettings*, WORD, void*) { return kNotSupported; }
DWORD GetPersonalityCaps(const DriverSettings*, WORD, void*) { return kNotSupported; }
DWORD GetPrintRateCaps(const DriverSettings*, WORD, void*) { return kNotSupported; }

// A row is found by position, not by search: its index is the capability minus DC_FIELDS, so
// DC_BINS (6) is at index 5. Rows must therefore stay in ascending order without gaps. The
// static_assert checks only their number, not their order.
struct CapsRow {
  WORD capability;
  CapsFiller filler;
};

// clang-format off
const CapsRow kCapsTable[] = {
    {DC_FIELDS, GetDevModeCaps},
    {DC_PAPERS, GetPaperCaps},
    {DC_PAPERSIZE, GetPaperCaps},
    {DC_MINEXTENT, GetExtentCaps},
    {DC_MAXEXTENT, GetExtentCaps},
    {DC_BINS, GetBinsCaps},
    {DC_DUPLEX, ReturnZero},
    {DC_SIZE, GetDevModeCaps},
    {DC_EXTRA, GetDevModeCaps},
    {DC_VERSION, GetDevModeCaps},
    {DC_DRIVER, GetDevModeCaps},
    {DC_BINNAMES, GetBinsCaps},
    {DC_ENUMRESOLUTIONS, GetResolutionsCaps},
    {DC_FILEDEPENDENCIES, GetFileDependenciesCaps},
    {DC_TRUETYPE, GetTrueTypeCaps},
    {DC_PAPERNAMES, GetPaperCaps},
    {DC_ORIENTATION, GetOrientationAngle},
    {DC_COPIES, GetMaxCopies},
    {DC_BINADJUST, ReturnMinusOne},
    {DC_EMF_COMPLIANT, ReturnTrue},
    {DC_DATATYPE_PRODUCED, ReturnMinusOne},
    {DC_COLLATE, ReturnZero},
    {DC_MANUFACTURER, ReturnMinusOne},
    {DC_MODEL, ReturnMinusOne},
    {DC_PERSONALITY, GetPersonalityCaps},
    {DC_PRINTRATE, GetPrintRateCaps},
    {DC_PRINTRATEUNIT, GetPrintRateCaps},
    {DC_PRINTERMEM, ReturnMinusOne},
    {DC_MEDIAREADY, GetMediaReadyCaps},
    {DC_STAPLE, ReturnZero},
    {DC_PRINTRATEPPM, GetPrintRateCaps},
    {DC_COLORDEVICE, ReturnZero},
    {DC_NUP, GetNupCaps},
    {DC_MEDIATYPENAMES, GetMediaTypeCaps},
    {DC_MEDIATYPES, GetMediaTypeCaps},
};
// clang-format on
static_assert(std::size(kCapsTable) == DC_MEDIATYPES);

}  // namespace

extern "C" {

QZ_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID* pvOutput,
                                             PDEVMODEW pDevMode) {
  GlobalBlock<DriverSettings> work = AllocateBlock<DriverSettings>();
  if (work == nullptr || !BuildQuerySettings(work.get(), hPrinter, pDeviceName, pDevMode)) return kNotSupported;
  // This test must come before the table lookup, since a capability of 0 would give index -1 and
  // one above DC_MEDIATYPES would read past the last row.
  if (iDevCap < DC_FIELDS || iDevCap > DC_MEDIATYPES) return kNotSupported;
  const CapsRow& row = kCapsTable[iDevCap - DC_FIELDS];
  return row.filler(work.get(), row.capability, pvOutput);
}

// Unlike DrvDeviceCapabilities, this entry point is told the buffer size in characters, so it
// fills only as many names as fit and returns that number.
QZ_EXPORT DWORD WINAPI DrvSplDeviceCaps(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID* pvOutput, DWORD cchBuf,
                                        PDEVMODEW pDevMode) {
  GlobalBlock<DriverSettings> work = AllocateBlock<DriverSettings>();
  if (work == nullptr || !BuildQuerySettings(work.get(), hPrinter, pDeviceName, pDevMode)) return kNotSupported;
  if (iDevCap != DC_PAPERNAMES && iDevCap != DC_MEDIAREADY) return kNotSupported;
  int papers = GetPaperCount(work.get());
  // Without a buffer the size is not looked at, and the answer is the full paper count.
  if (pvOutput == nullptr) return (DWORD)papers;
  // A buffer too small for even one name is a failure, not a list of zero names.
  if (cchBuf < (DWORD)kPaperNameChars) return kNotSupported;
  DWORD fit = cchBuf / kPaperNameChars;
  // With slots of 64 characters, a buffer of 200 has room for 3 whole names, so 3 of 10 papers are
  // written and 3 is returned. The comparison is made in DWORD, and fit is narrowed to int only
  // when it is below the paper count, so a huge buffer size cannot turn negative.
  int count = fit < (DWORD)papers ? (int)fit : papers;
  WCHAR* slots = static_cast<WCHAR*>(pvOutput);
  if (iDevCap == DC_PAPERNAMES) {
    FillPaperNames(work.get(), count, slots);
  } else {
    FillMediaReadyNames(work.get(), count, slots);
  }
  return (DWORD)count;
}

}  // extern "C"
