// The A entry points of the spooler: each converts its 8-bit arguments (code
// page CP_ACP) and records to the W forms, calls the W entry point once, and
// converts what comes back.
#include "spooler/record_array.h"
#include "spooler/spooler_internal.h"

#include <algorithm>

namespace qzspool {
namespace {

// A text argument; a NULL pointer stays NULL.
class WideArg {
 public:
  explicit WideArg(const char* text)
      : null_(text == nullptr), text_(text != nullptr ? qzhost::AnsiToWide(text) : u"") {}
  // The pointer leads into this object's own string, so the WideArg must outlive the call that
  // receives it. NULL is remembered separately because the stored string is empty for both NULL
  // and "", and the W functions must be able to tell them apart.
  LPWSTR get() { return null_ ? nullptr : text_.data(); }

 private:
  bool null_;
  WString text_;
};

// A multi-sz list: each entry terminated, one more NUL at the end.
WString WideList(const char* list) {
  WString out;
  // An empty entry ends the list. "a\0b\0\0" becomes the same five characters in wide form; NULL
  // or an empty list becomes a single NUL, so a caller that has to keep NULL must do so itself.
  for (const char* p = list; p != nullptr && *p != 0; p += std::strlen(p) + 1) {
    out += qzhost::AnsiToWide(p);
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

// dmDeviceName and dmFormName are 32 characters in the W form, 32 bytes in the A form.
constexpr size_t kNameGrowth = CCHDEVICENAME;

size_t WideDevModeSize(WORD ansiSize) {
  // The device name grows from 32 to 64 bytes, the form name likewise if the structure reaches it.
  // A full DEVMODEA of 156 bytes gives 156 + 32 + 32 = 220, the size of DEVMODEW; one of 44 bytes,
  // ending after dmFields, gives 76.
  return ansiSize + kNameGrowth + (ansiSize > offsetof(DEVMODEA, dmFormName) ? CCHFORMNAME : 0);
}

void CopyName(const BYTE* ansi, size_t bytes, WCHAR* wide) {
  // A name that fills its field may lack a terminator, so the length is bounded by the field
  // before the text is converted as a C string.
  std::string text(reinterpret_cast<const char*>(ansi), strnlen(reinterpret_cast<const char*>(ansi), bytes));
  WString converted = qzhost::AnsiToWide(text.c_str());
  std::memset(wide, 0, bytes * sizeof(WCHAR));
  // The field is already zero, and copying at most bytes - 1 characters leaves its last one as the
  // terminator.
  std::memcpy(wide, converted.data(), std::min(converted.size(), bytes - 1) * sizeof(WCHAR));
}

// Whole characters only: a double-byte character that does not fit is left out.
void CopyName(const WCHAR* wide, size_t chars, BYTE* ansi) {
  std::memset(ansi, 0, chars);
  size_t used = 0;
  for (size_t i = 0; i < chars && wide[i] != 0; ++i) {
    // Converted one at a time so that the byte length of each character is known before it is
    // stored. In a field of 32 bytes with 30 used, a double-byte character would need byte 31,
    // which is kept for the terminator, so the loop stops.
    std::string one = qzhost::WideToAnsi(std::u16string_view(wide + i, 1));
    if (used + one.size() > chars - 1) break;
    std::memcpy(ansi + used, one.data(), one.size());
    used += one.size();
  }
}

// A DEVMODEA must hold its header up to dmFields to say what it carries.
bool IsUsableAnsiDevMode(const DEVMODEA* dm) {
  // NULL passes, as a DEVMODE is optional for the callers. Otherwise 40 + 4 = 44 bytes are the
  // least, which also keeps the subtraction of dmSpecVersion's offset in WideDevMode from going
  // below zero.
  return dm == nullptr || dm->dmSize >= offsetof(DEVMODEA, dmFields) + sizeof(DWORD);
}

// The W form of a DEVMODEA with its private part; empty for NULL. The caller
// has checked it with IsUsableAnsiDevMode.
std::vector<BYTE> WideDevMode(const DEVMODEA* in) {
  if (in == nullptr) return {};
  // At least a whole DEVMODEW is allocated, even for a short input, because the fields are written
  // through a DEVMODEW pointer. The resize at the end cuts the vector back to the real size.
  std::vector<BYTE> out(std::max(WideDevModeSize(in->dmSize), sizeof(DEVMODEW)) + in->dmDriverExtra, 0);
  DEVMODEW* w = reinterpret_cast<DEVMODEW*>(out.data());
  const BYTE* a = reinterpret_cast<const BYTE*>(in);
  CopyName(in->dmDeviceName, CCHDEVICENAME, w->dmDeviceName);
  // The fields from dmSpecVersion up to dmFormName keep their layout.
  size_t middle = std::min<size_t>(in->dmSize, offsetof(DEVMODEA, dmFormName)) - offsetof(DEVMODEA, dmSpecVersion);
  std::memcpy(&w->dmSpecVersion, &in->dmSpecVersion, middle);
  if (in->dmSize > offsetof(DEVMODEA, dmFormName)) {
    CopyName(in->dmFormName, CCHFORMNAME, w->dmFormName);
    size_t rest = in->dmSize - offsetof(DEVMODEA, dmLogPixels);
    std::memcpy(&w->dmLogPixels, &in->dmLogPixels, rest);
  }
  // Has to be set after the block copy above, which brings in the A form's dmSize. The next step
  // relies on it to place the private part.
  w->dmSize = (WORD)WideDevModeSize(in->dmSize);
  // The driver's private bytes follow directly after dmSize bytes in both forms and are copied
  // unchanged, as their layout is known to the driver alone.
  std::memcpy(out.data() + w->dmSize, a + in->dmSize, in->dmDriverExtra);
  out.resize((size_t)w->dmSize + in->dmDriverExtra);
  return out;
}

// The A form of a DEVMODEW into out, which holds AnsiDevModeSize(in) bytes.
size_t AnsiDevModeSize(const DEVMODEW* in) {
  // The reverse of WideDevModeSize for a full structure: 220 - 64 = 156. A size too small to hold
  // the growth of both names counts as 0 instead of wrapping around.
  size_t size = in->dmSize > kNameGrowth + CCHFORMNAME ? in->dmSize - kNameGrowth - CCHFORMNAME : 0;
  return size + in->dmDriverExtra;
}

// The input must have passed IsFullDevMode: the size subtraction and the fixed block copies depend
// on both names being there. The output must hold AnsiDevModeSize(in) bytes, private part
// included.
void AnsiDevMode(const DEVMODEW* in, DEVMODEA* out) {
  size_t ansiSize = in->dmSize - kNameGrowth - CCHFORMNAME;
  std::memset(out, 0, ansiSize);
  CopyName(in->dmDeviceName, CCHDEVICENAME, out->dmDeviceName);
  std::memcpy(&out->dmSpecVersion, &in->dmSpecVersion,
              offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
  CopyName(in->dmFormName, CCHFORMNAME, out->dmFormName);
  std::memcpy(&out->dmLogPixels, &in->dmLogPixels, ansiSize - offsetof(DEVMODEA, dmLogPixels));
  // Replaces the W size that the block copy from dmSpecVersion has just stored, so the reader
  // finds the private part at the right offset.
  out->dmSize = (WORD)ansiSize;
  std::memcpy(reinterpret_cast<BYTE*>(out) + ansiSize, reinterpret_cast<const BYTE*>(in) + in->dmSize,
              in->dmDriverExtra);
}

// Guards AnsiDevMode, which has no way to convert a structure that ends before the last W field.
bool IsFullDevMode(const DEVMODEW* dm) { return dm != nullptr && dm->dmSize >= sizeof(DEVMODEW); }

// Lays out an A record and its strings, as InfoPacker does for W records.
class AnsiPacker {
 public:
  // With a NULL base the packer only measures. The fixed record is rounded up to 8 bytes, so 20
  // becomes 24, and the variable data starts there. The measuring and the writing pass must make
  // the same calls in the same order, or the size announced would not match what is written.
  AnsiPacker(BYTE* base, size_t fixed) : base_(base), offset_((fixed + 7) / 8 * 8) {}
  LPSTR String(LPCWSTR text) {
    if (text == nullptr) return nullptr;
    std::string converted = qzhost::WideToAnsi(text);
    LPSTR result = base_ != nullptr ? reinterpret_cast<LPSTR>(base_ + offset_) : nullptr;
    if (base_ != nullptr) std::memcpy(result, converted.c_str(), converted.size() + 1);
    // Advanced in both passes, by the converted length and the terminator. The bytes are counted
    // after conversion, as a wide character can take more than one.
    offset_ += converted.size() + 1;
    return result;
  }
  LPDEVMODEA DevMode(const DEVMODEW* dm) {
    if (!IsFullDevMode(dm)) return nullptr;
    // Strings leave the offset at odd places, while the structure holds DWORDs. An offset of 137
    // moves up to 144 before the DEVMODE is placed.
    offset_ = (offset_ + 7) / 8 * 8;
    LPDEVMODEA result = base_ != nullptr ? reinterpret_cast<LPDEVMODEA>(base_ + offset_) : nullptr;
    if (base_ != nullptr) AnsiDevMode(dm, result);
    offset_ += AnsiDevModeSize(dm);
    return result;
  }
  size_t Needed() const { return offset_; }

 private:
  BYTE* base_;
  size_t offset_;
};

// Called twice by GetPrinterA, first with a NULL base for the size, then with the caller's buffer.
// Pointers in the record lead into that buffer, so the result is valid only where it was packed
// and must not be moved as plain bytes.
size_t PackAnsiPrinterInfo(DWORD level, const BYTE* wide, BYTE* base) {
  if (level == 1) {
    const PRINTER_INFO_1W& w = *reinterpret_cast<const PRINTER_INFO_1W*>(wide);
    AnsiPacker pack(base, sizeof(PRINTER_INFO_1A));
    // A braced initializer is evaluated from left to right, so the strings are laid out in this
    // order in both passes.
    PRINTER_INFO_1A a = {w.Flags, pack.String(w.pDescription), pack.String(w.pName), pack.String(w.pComment)};
    if (base != nullptr) std::memcpy(base, &a, sizeof(a));
    return pack.Needed();
  }
  if (level == 4) {
    const PRINTER_INFO_4W& w = *reinterpret_cast<const PRINTER_INFO_4W*>(wide);
    AnsiPacker pack(base, sizeof(PRINTER_INFO_4A));
    PRINTER_INFO_4A a = {pack.String(w.pPrinterName), pack.String(w.pServerName), w.Attributes};
    if (base != nullptr) std::memcpy(base, &a, sizeof(a));
    return pack.Needed();
  }
  // Reached for any level other than 1 and 4, so the caller has to admit level 2 alone besides
  // those, as GetPrinterA does.
  const PRINTER_INFO_2W& w = *reinterpret_cast<const PRINTER_INFO_2W*>(wide);
  AnsiPacker pack(base, sizeof(PRINTER_INFO_2A));
  PRINTER_INFO_2A a = {};
  // Placed before the strings, directly behind the aligned record, so no padding is needed for it.
  a.pDevMode = pack.DevMode(w.pDevMode);
  a.pServerName = pack.String(w.pServerName);
  a.pPrinterName = pack.String(w.pPrinterName);
  a.pShareName = pack.String(w.pShareName);
  a.pPortName = pack.String(w.pPortName);
  a.pDriverName = pack.String(w.pDriverName);
  a.pComment = pack.String(w.pComment);
  a.pLocation = pack.String(w.pLocation);
  a.pSepFile = pack.String(w.pSepFile);
  a.pPrintProcessor = pack.String(w.pPrintProcessor);
  a.pDatatype = pack.String(w.pDatatype);
  a.pParameters = pack.String(w.pParameters);
  a.Attributes = w.Attributes;
  a.Priority = w.Priority;
  a.DefaultPriority = w.DefaultPriority;
  a.StartTime = w.StartTime;
  a.UntilTime = w.UntilTime;
  a.Status = w.Status;
  a.cJobs = w.cJobs;
  a.AveragePPM = w.AveragePPM;
  if (base != nullptr) std::memcpy(base, &a, sizeof(a));
  return pack.Needed();
}

// These are the types whose data is text and changes length between the two forms; other registry
// data passes as plain bytes.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Name slots of the DeviceCapabilities name lists, in characters.
size_t NameSlotChars(WORD capability) {
  // The result is both the number of WCHARs in a W slot and the number of bytes in an A slot. 0
  // means the capability does not return a name list.
  switch (capability) {
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
    case DC_MEDIATYPENAMES:
    case DC_FILEDEPENDENCIES:
      return 64;
    case DC_BINNAMES:
      return 24;
    case DC_PERSONALITY:
      return 32;
    default:
      return 0;
  }
}

// The W form of PRINTER_INFO_2A, with the storage its pointers point into.
struct WidePrinterInfo {
  // Points into the members below, so a WidePrinterInfo must not be copied or moved: the copy's
  // pointers would still lead into the first object. It has to live until the W call returns.
  PRINTER_INFO_2W info{};
  WideArg server, printer, share, port, driver, comment, location, sepFile, processor, datatype, parameters;
  std::vector<BYTE> devmode;
  explicit WidePrinterInfo(const PRINTER_INFO_2A& a)
      : server(a.pServerName),
        printer(a.pPrinterName),
        share(a.pShareName),
        port(a.pPortName),
        driver(a.pDriverName),
        comment(a.pComment),
        location(a.pLocation),
        sepFile(a.pSepFile),
        processor(a.pPrintProcessor),
        datatype(a.pDatatype),
        parameters(a.pParameters),
        devmode(WideDevMode(a.pDevMode)) {
    info.pServerName = server.get();
    info.pPrinterName = printer.get();
    info.pShareName = share.get();
    info.pPortName = port.get();
    info.pDriverName = driver.get();
    info.pComment = comment.get();
    info.pLocation = location.get();
    // An empty vector stands for a NULL DEVMODE and must become NULL again, not a pointer to zero
    // bytes.
    info.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data());
    info.pSepFile = sepFile.get();
    info.pPrintProcessor = processor.get();
    info.pDatatype = datatype.get();
    info.pParameters = parameters.get();
    // Passed on as the caller's own pointer, since a security descriptor holds no text to convert.
    info.pSecurityDescriptor = a.pSecurityDescriptor;
    info.Attributes = a.Attributes;
    info.Priority = a.Priority;
    info.DefaultPriority = a.DefaultPriority;
    info.StartTime = a.StartTime;
    info.UntilTime = a.UntilTime;
  }
};

// The A form of one enumerated printer record: its strings from the end of
// the caller's buffer, as the enumeration lays them out.
void AnsiPrinterRecord(DWORD level, const BYTE* wide, RecordArray<char>* strings, BYTE* out) {
  // Every string goes through the shared RecordArray, which also adds up the space, so this runs
  // even when out is NULL and no record is written.
  auto text = [&](LPCWSTR w) -> LPSTR { return w == nullptr ? nullptr : strings->String(qzhost::WideToAnsi(w)); };
  if (level == 1) {
    const PRINTER_INFO_1W& w = *reinterpret_cast<const PRINTER_INFO_1W*>(wide);
    PRINTER_INFO_1A a = {w.Flags, text(w.pDescription), text(w.pName), text(w.pComment)};
    if (out != nullptr) std::memcpy(out, &a, sizeof(a));
    return;
  }
  // Taken for any level but 1; EnumPrintersA lets levels 1 and 2 through.
  const PRINTER_INFO_2W& w = *reinterpret_cast<const PRINTER_INFO_2W*>(wide);
  PRINTER_INFO_2A a = {};
  a.pServerName = text(w.pServerName);
  a.pPrinterName = text(w.pPrinterName);
  a.pShareName = text(w.pShareName);
  a.pPortName = text(w.pPortName);
  a.pDriverName = text(w.pDriverName);
  a.pComment = text(w.pComment);
  a.pLocation = text(w.pLocation);
  a.pSepFile = text(w.pSepFile);
  a.pPrintProcessor = text(w.pPrintProcessor);
  a.pDatatype = text(w.pDatatype);
  a.pParameters = text(w.pParameters);
  a.Attributes = w.Attributes;
  a.Priority = w.Priority;
  a.DefaultPriority = w.DefaultPriority;
  a.StartTime = w.StartTime;
  a.UntilTime = w.UntilTime;
  a.Status = w.Status;
  a.cJobs = w.cJobs;
  a.AveragePPM = w.AveragePPM;
  if (out != nullptr) std::memcpy(out, &a, sizeof(a));
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API BOOL WINAPI AddPrinterDriverExA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
    if (pDriverInfo == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    DRIVER_INFO_3A a = {};
    // Both levels begin with the same fields, a version and five pointers, so a level 2 record
    // fills the front of the level 3 one and the rest stays NULL. The W type serves for the size
    // because the A record has the same layout, with pointers to other text.
    std::memcpy(&a, pDriverInfo, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3A));
    WideArg server(pName), name(a.pName), environment(a.pEnvironment), driver(a.pDriverPath), data(a.pDataFile),
        config(a.pConfigFile), help(a.pHelpFile), monitor(a.pMonitorName), datatype(a.pDefaultDataType);
    WString dependent = WideList(a.pDependentFiles);
    DRIVER_INFO_3W w = {};
    w.cVersion = a.cVersion;
    w.pName = name.get();
    w.pEnvironment = environment.get();
    w.pDriverPath = driver.get();
    w.pDataFile = data.get();
    w.pConfigFile = config.get();
    w.pHelpFile = help.get();
    // WideList turns NULL into an empty list, so the NULL is restored here to keep "no list" apart
    // from "a list without entries".
    w.pDependentFiles = a.pDependentFiles != nullptr ? dependent.data() : nullptr;
    w.pMonitorName = monitor.get();
    w.pDefaultDataType = datatype.get();
    // The level 3 record also serves level 2, whose fields are its beginning; Level tells the W
    // function how far to read.
    return AddPrinterDriverExW(server.get(), Level, reinterpret_cast<LPBYTE>(&w), dwFileCopyFlags);
  });
}

QZHOST_API HANDLE WINAPI AddPrinterA(LPSTR pName, DWORD Level, LPBYTE pPrinter) {
  return Unlocked<HANDLE>(nullptr, [&]() -> HANDLE {
    WideArg server(pName);
    // No A record is passed on here: the W function gets NULL and reports the error for the level
    // or the missing record itself.
    if (Level != 2 || pPrinter == nullptr) return AddPrinterW(server.get(), Level, nullptr);
    const PRINTER_INFO_2A& a = *reinterpret_cast<const PRINTER_INFO_2A*>(pPrinter);
    // Checked before the conversion, because WideDevMode relies on a header that reaches through
    // dmFields.
    if (!IsUsableAnsiDevMode(a.pDevMode)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    WidePrinterInfo w(a);
    return AddPrinterW(server.get(), Level, reinterpret_cast<LPBYTE>(&w.info));
  });
}

QZHOST_API BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    if (Level != 1 && Level != 2 && Level != 4) {
      QzHostNotImplemented("GetPrinterA beyond levels 1, 2 and 4");
      return FALSE;
    }
    if (pcbNeeded == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
    DWORD wideNeeded = 0;
    // Asks for the size with no buffer, so the expected answer is a failure with
    // ERROR_INSUFFICIENT_BUFFER. Other errors stay in place as the last error for the caller.
    if (GetPrinterW(hPrinter, Level, nullptr, 0, &wideNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return FALSE;
    }
    std::vector<BYTE> wide(wideNeeded);
    if (!GetPrinterW(hPrinter, Level, wide.data(), wideNeeded, &wideNeeded)) return FALSE;
    // The size reported is that of the A form, measured without writing. The W size would not do:
    // the records and strings differ in length, and the caller's buffer is compared with what is
    // really packed.
    DWORD error = CheckInfoBuffer(PackAnsiPrinterInfo(Level, wide.data(), nullptr), pPrinter, cbBuf, pcbNeeded);
    if (error != ERROR_SUCCESS) return Fail(error);
    PackAnsiPrinterInfo(Level, wide.data(), pPrinter);
    return TRUE;
  });
}

QZHOST_API BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    // Levels 2 and 8 are the ones converted here, as they carry text or a DEVMODE. Others go to
    // the W function unchanged.
    if (pPrinter == nullptr || (Level != 2 && Level != 8)) return SetPrinterW(hPrinter, Level, pPrinter, Command);
    // A level 8 record consists of the DEVMODE pointer alone, so its first bytes are read as that
    // pointer.
    const DEVMODEA* given = Level == 8 ? *reinterpret_cast<const LPDEVMODEA*>(pPrinter)
                                       : reinterpret_cast<const PRINTER_INFO_2A*>(pPrinter)->pDevMode;
    if (!IsUsableAnsiDevMode(given)) return Fail(ERROR_INVALID_PARAMETER);
    if (Level == 8) {
      // Has to stay alive until SetPrinterW returns, as the record below only points into it.
      std::vector<BYTE> devmode = WideDevMode(given);
      PRINTER_INFO_8W w = {devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data())};
      return SetPrinterW(hPrinter, Level, reinterpret_cast<LPBYTE>(&w), Command);
    }
    WidePrinterInfo w(*reinterpret_cast<const PRINTER_INFO_2A*>(pPrinter));
    return SetPrinterW(hPrinter, Level, reinterpret_cast<LPBYTE>(&w.info), Command);
  });
}

QZHOST_API DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded) {
  WideArg name(pValueName);
  if (pcbNeeded == nullptr) return RPC_X_NULL_REF_POINTER;
  DWORD type = REG_NONE;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataW(hPrinter, name.get(), &type, nullptr, 0, &needed);
  // ERROR_MORE_DATA is the normal answer to a query without a buffer; success is possible too, for
  // a value with no data.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  std::vector<BYTE> wide(needed);
  // A value without data needs no second call; its type is already known from the first.
  if (needed != 0) {
    rc = GetPrinterDataW(hPrinter, name.get(), &type, wide.data(), needed, &needed);
    if (rc != ERROR_SUCCESS) return rc;
  }
  std::string ansi;
  if (IsStringType(type)) {
    // Every terminator of the text and of a list converts along with it.
    WString text(needed / sizeof(WCHAR), u'\0');
    std::memcpy(text.data(), wide.data(), text.size() * sizeof(WCHAR));
    size_t start = 0;
    // Converts the stretches between NULs one by one and puts the NULs back, so a multi-sz keeps
    // its structure. For "AB\0" the first round appends "AB" and a NUL and sets start to 3; the
    // second finds an empty rest and ends the loop. Text stored without a terminator gets none.
    while (start <= text.size()) {
      size_t end = text.find(u'\0', start);
      if (end == WString::npos) end = text.size();
      ansi += qzhost::WideToAnsi(std::u16string_view(text).substr(start, end - start));
      if (end < text.size()) ansi.push_back('\0');
      start = end + 1;
    }
  } else {
    ansi.assign(reinterpret_cast<const char*>(wide.data()), wide.size());
  }
  if (pType != nullptr) *pType = type;
  *pcbNeeded = (DWORD)ansi.size();
  // Compared before pData is looked at, so a query with NULL and 0 gets ERROR_MORE_DATA together
  // with the type and size stored above.
  if (ansi.size() > nSize) return ERROR_MORE_DATA;
  // An empty value succeeds even with a NULL buffer, as there is nothing to copy.
  if (!ansi.empty()) {
    if (pData == nullptr) return ERROR_INVALID_PARAMETER;
    std::memcpy(pData, ansi.data(), ansi.size());
  }
  return ERROR_SUCCESS;
}

QZHOST_API DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  WideArg name(pValueName);
  // Data that is not text, or is missing, needs no conversion and goes on with the caller's byte
  // count.
  if (!IsStringType(Type) || pData == nullptr) return SetPrinterDataW(hPrinter, name.get(), Type, pData, cbData);
  WString text;
  const char* bytes = reinterpret_cast<const char*>(pData);
  // Goes by cbData and not by the first NUL, so lists pass whole. "A\0B\0" with 4 bytes is
  // converted as "A" and "B", each followed by its NUL: 4 characters, passed on as 8 bytes. A last
  // piece without a NUL stays unterminated.
  for (DWORD start = 0; start < cbData;) {
    DWORD end = start;
    while (end < cbData && bytes[end] != 0) ++end;
    text += qzhost::AnsiToWide(bytes + start, (int)(end - start));
    if (end < cbData) text.push_back(u'\0');
    start = end + 1;
  }
  // The size is taken from the converted text, since double-byte characters make it differ from
  // twice cbData.
  return SetPrinterDataW(hPrinter, name.get(), Type, reinterpret_cast<LPBYTE>(text.data()),
                         (DWORD)(text.size() * sizeof(WCHAR)));
}

QZHOST_API LONG WINAPI DocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
                                           PDEVMODEA pDevModeInput, DWORD fMode) {
  return Unlocked<LONG>(-1, [&]() -> LONG {
    WideArg device(pDeviceName);
    // The input counts only with DM_MODIFY. Without that flag it is neither checked nor read, so a
    // caller may leave an unprepared structure there.
    if ((fMode & DM_MODIFY) != 0 && !IsUsableAnsiDevMode(pDevModeInput)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    std::vector<BYTE> input = WideDevMode((fMode & DM_MODIFY) != 0 ? pDevModeInput : nullptr);
    // Needed in every mode: it is the base of the answer for mode 0 and the size of the temporary
    // W output otherwise.
    LONG size = DocumentPropertiesW(hWnd, hPrinter, device.get(), nullptr, nullptr, 0);
    if (size <= 0) return size;
    // A size query is answered for the A form: 220 bytes plus the private part become 156 plus the
    // private part. The caller allocates by this number.
    if (fMode == 0) return size - (LONG)(kNameGrowth + CCHFORMNAME);
    std::vector<BYTE> output((size_t)size, 0);
    bool wantOut = (fMode & DM_COPY) != 0 && pDevModeOutput != nullptr;
    LONG result = DocumentPropertiesW(hWnd, hPrinter, device.get(),
                                      wantOut ? reinterpret_cast<PDEVMODEW>(output.data()) : nullptr,
                                      input.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(input.data()), fMode);
    const DEVMODEW* out = reinterpret_cast<const DEVMODEW*>(output.data());
    if (result > 0 && wantOut) {
      // The driver's own sizes are checked against the buffer before the conversion trusts them,
      // as AnsiDevMode copies dmSize and dmDriverExtra bytes from where they point.
      if (!IsFullDevMode(out) || (size_t)out->dmSize + out->dmDriverExtra > output.size()) {
        QzHostNotImplemented("DocumentPropertiesA of a DEVMODE shorter than DEVMODEW");
        return -1;
      }
      // There is no size argument for the output, so the caller's buffer must be as large as mode
      // 0 reported.
      AnsiDevMode(out, pDevModeOutput);
    }
    return result;
  });
}

QZHOST_API int WINAPI DeviceCapabilitiesA(LPCSTR pDevice, LPCSTR pPort, WORD fwCapability, LPSTR pOutput,
                                          const DEVMODEA* pDevMode) {
  return Unlocked<int>(-1, [&]() -> int {
    WideArg device(pDevice), port(pPort);
    if (!IsUsableAnsiDevMode(pDevMode)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    std::vector<BYTE> devmode = WideDevMode(pDevMode);
    const DEVMODEW* dm = devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data());
    size_t slot = NameSlotChars(fwCapability);
    // Without names in the answer, or without an output buffer, both forms agree and a single W
    // call is enough.
    if (slot == 0 || pOutput == nullptr) {
      return DeviceCapabilitiesW(device.get(), port.get(), fwCapability, reinterpret_cast<LPWSTR>(pOutput), dm);
    }
    // The first call yields the number of names, which sizes the temporary W list; a result of 0
    // or less is handed back as it is.
    int count = DeviceCapabilitiesW(device.get(), port.get(), fwCapability, nullptr, dm);
    if (count <= 0) return count;
    std::vector<WCHAR> names((size_t)count * slot, 0);
    count = DeviceCapabilitiesW(device.get(), port.get(), fwCapability, names.data(), dm);
    for (int i = 0; i < count; ++i) {
      // Slots have the same count in both forms but half the width in bytes: paper name 1 starts
      // at WCHAR 64 in the W list and at byte 64 in the A list. A name is cut to leave room for
      // its terminator.
      CopyName(names.data() + i * slot, slot, reinterpret_cast<BYTE*>(pOutput) + i * slot);
    }
    return count;
  });
}

QZHOST_API BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    if (Level != 1 && Level != 2) {
      QzHostNotImplemented("EnumPrintersA beyond levels 1 and 2");
      return FALSE;
    }
    if (pcbNeeded == nullptr || pcReturned == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
    WideArg name(Name);
    DWORD wideNeeded = 0, count = 0;
    // Success without a buffer means there was nothing to return; the second call is then skipped
    // and the count from this one is used.
    if (!EnumPrintersW(Flags, name.get(), Level, nullptr, 0, &wideNeeded, &count) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return FALSE;
    }
    std::vector<BYTE> wide(wideNeeded);
    if (wideNeeded > 0 && !EnumPrintersW(Flags, name.get(), Level, wide.data(), wideNeeded, &wideNeeded, &count)) {
      return FALSE;
    }
    // A and W records are stepped through with separate sizes, so neither loop stride depends on
    // the two layouts being equal.
    size_t record = Level == 1 ? sizeof(PRINTER_INFO_1A) : sizeof(PRINTER_INFO_2A);
    size_t wideRecord = Level == 1 ? sizeof(PRINTER_INFO_1W) : sizeof(PRINTER_INFO_2W);
    // Builds the answer in the caller's buffer or, with a NULL base, only measures it. The fixed
    // records take the first record * count bytes, which the string storage is told to leave free.
    auto pack = [&](BYTE* base, size_t space, size_t* total) -> DWORD {
      RecordArray<char> strings(base, space, record * count);
      for (DWORD i = 0; i < count; ++i) {
        AnsiPrinterRecord(Level, wide.data() + i * wideRecord, &strings, base == nullptr ? nullptr : base + i * record);
      }
      *total = strings.Needed();
      return count;
    };
    return DeliverRecords(pack, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
  });
}

QZHOST_API BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    WideArg name(pPrinterName);
    // Without defaults there is no data type or DEVMODE to convert, and NULL is passed on as NULL.
    if (pDefault == nullptr) return OpenPrinterW(name.get(), phPrinter, nullptr);
    if (!IsUsableAnsiDevMode(pDefault->pDevMode)) return Fail(ERROR_INVALID_PARAMETER);
    WideArg datatype(pDefault->pDatatype);
    std::vector<BYTE> devmode = WideDevMode(pDefault->pDevMode);
    // The record borrows the storage of datatype and devmode, which therefore are declared in the
    // same scope and outlive the W call.
    PRINTER_DEFAULTSW w = {datatype.get(), devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data()),
                           pDefault->DesiredAccess};
    return OpenPrinterW(name.get(), phPrinter, &w);
  });
}

QZHOST_API BOOL WINAPI DeletePrinterDriverA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    // NULL arguments stay NULL, so the W function decides what a missing server, environment or
    // driver name means.
    WideArg server(pName), environment(pEnvironment), driver(pDriverName);
    return DeletePrinterDriverW(server.get(), environment.get(), driver.get());
  });
}

}  // extern "C"
