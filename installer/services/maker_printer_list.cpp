// The maker's local printers among the spooler's.
#include "installer/services/maker_printer_list.h"

#include "platform/kernel.h"

#include <memory>

namespace {

// The maker's name that begins the names of its drivers.
constexpr char kMakerPrefix[] = "KOVA";
constexpr int kMakerPrefixLength = 4;

// Only a to z change, so the result does not depend on a locale, and bytes of double-byte
// characters pass through as they are.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// The first count characters of text equal prefix, letters compared without
// case; a double-byte character counts as one and compares exactly.
bool StartsWithIgnoringCase(const char* text, const char* prefix, int count) {
  // Against "KOVA" with count 4, "Kova 200" matches after four steps, while "KO" fails at the
  // third, where its terminator meets the V.
  for (int n = 0; n < count; ++n) {
    if (*prefix == 0) return true;
    if (IsDBCSLeadByte((BYTE)*text)) {
      // A lead byte directly before the terminator never matches; otherwise the step of two below
      // would carry text past its end.
      if (text[0] != prefix[0] || text[1] == 0 || text[1] != prefix[1]) return false;
      text += 2;
      prefix += 2;
      continue;
    }
    if (AsciiUpper(*text) != AsciiUpper(*prefix)) return false;
    if (*text == 0) return true;
    ++text;
    ++prefix;
  }
  return true;
}

struct PrinterCloser {
  void operator()(HANDLE printer) const { ClosePrinter(printer); }
};

struct GlobalBlockFreer {
  void operator()(void* block) const { GlobalFree((HGLOBAL)block); }
};

}  // namespace

DWORD GetPrinterAttributes(const char* printerName) {
  HANDLE opened = nullptr;
  PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(printerName), &opened, &defaults)) return 0;
  std::unique_ptr<void, PrinterCloser> printer(opened);
  DWORD needed = 0;
  // This call has no buffer and serves only to learn the size; when it fails for another reason,
  // needed stays 0 and the next test ends the function.
  GetPrinterA(opened, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4A)) return 0;
  std::unique_ptr<void, GlobalBlockFreer> block(GlobalAlloc(GHND, needed));
  if (!block) return 0;
  // GHND memory is movable: the handle must be locked to get an address, and unlocked again before
  // the block is freed.
  auto* info = static_cast<BYTE*>(GlobalLock((HGLOBAL)block.get()));
  if (info == nullptr) return 0;
  DWORD attributes = 0;
  if (GetPrinterA(opened, 4, info, needed, &needed)) {
    attributes = reinterpret_cast<PRINTER_INFO_4A*>(info)->Attributes;
  }
  GlobalUnlock((HGLOBAL)block.get());
  return attributes;
}

int IsLocalPrinterName(const char* name) {
  if (name == nullptr || *name == 0) return 1;
  return CString(name).Find('\\') >= 0 ? 0 : 1;
}

bool IsMakerPrinter(const PRINTER_INFO_2A& printer) {
  if (printer.pDriverName == nullptr || printer.pPrinterName == nullptr) return false;
  if (!StartsWithIgnoringCase(printer.pDriverName, kMakerPrefix, kMakerPrefixLength)) return false;
  if (printer.Attributes & PRINTER_ATTRIBUTE_NETWORK) return false;
  if (!IsLocalPrinterName(printer.pPrinterName)) return false;
  // This test comes last because it opens the printer at the spooler. A printer that cannot be
  // opened yields attributes 0 and therefore passes.
  return (GetPrinterAttributes(printer.pPrinterName) & PRINTER_ATTRIBUTE_NETWORK) == 0;
}

// The constructor relies on this to give the fields their first values. Called alone while a block
// is held, it would lose the only handle to it.
void MakerPrinterList::clear() {
  block_ = nullptr;
  printers_ = nullptr;
  printerCount_ = 0;
  makerCount_ = 0;
}

int MakerPrinterList::Enumerate() {
  // Records handed out earlier become invalid here. The counts return to 0, which the increment of
  // makerCount_ below needs.
  free();
  DWORD needed = 0, returned = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
  if (needed == 0) return 0;
  block_ = GlobalAlloc(GHND, needed);
  if (block_ == nullptr) return 0;
  // The strings of the records lie in this same block, so it stays locked until free.
  printers_ = static_cast<PRINTER_INFO_2A*>(GlobalLock(block_));
  if (printers_ == nullptr) return 0;
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<BYTE*>(printers_), needed, &needed, &returned)) {
    // printerCount_ is still 0 here, so later lookups do not read the unfilled block.
    return 0;
  }
  // The counts are 16-bit: more printers than that are not looked at.
  printerCount_ = (uint16_t)(returned > 0xFFFF ? 0xFFFF : returned);
  for (int i = 0; i < printerCount_; ++i) {
    if (IsMakerPrinter(printers_[i])) ++makerCount_;
  }
  return 1;
}

void MakerPrinterList::free() {
  if (block_ != nullptr) {
    // A block without printers_ means that GlobalLock failed, so there is no lock to undo.
    if (printers_ != nullptr) GlobalUnlock(block_);
    GlobalFree(block_);
  }
  clear();
}

const PRINTER_INFO_2A* MakerPrinterList::MakerPrinter(int n) const {
  if (n < 0 || n >= printerCount_ || printers_ == nullptr) return nullptr;
  int seen = 0;
  for (int i = 0; i < printerCount_; ++i) {
    if (!IsMakerPrinter(printers_[i])) continue;
    // With maker's printers at indexes 0, 2 and 5, n = 1 passes index 0 (seen becomes 1) and
    // returns the record at index 2.
    if (seen++ == n) return &printers_[i];
  }
  return nullptr;
}

CString MakerPrinterList::GetPrinterName(int n) const {
  const PRINTER_INFO_2A* printer = MakerPrinter(n);
  return printer == nullptr ? CString() : CString(printer->pPrinterName);
}

CString MakerPrinterList::GetDriverName(int n) const {
  const PRINTER_INFO_2A* printer = MakerPrinter(n);
  return printer == nullptr ? CString() : CString(printer->pDriverName);
}
