// The maker's local printers: the spooler's PRINTER_INFO_2 enumeration and
// the ones among them whose driver is one of the maker's, which the
// uninstall lists and removes.
#pragma once

#include "afx/cstring.h"
#include "platform/spool.h"

#include <cstdint>

// The Attributes of the printer's PRINTER_INFO_4, or 0 when the printer
// cannot be opened or read.
DWORD GetPrinterAttributes(const char* printerName);
// 0 when a non-empty name holds a backslash (a connection to another
// machine's printer), else 1.
int IsLocalPrinterName(const char* name);

class MakerPrinterList {
 public:
  MakerPrinterList() { clear(); }
  MakerPrinterList(const MakerPrinterList&) = delete;
  MakerPrinterList& operator=(const MakerPrinterList&) = delete;
  ~MakerPrinterList() { free(); }

  // Forgets the enumeration without releasing it.
  void clear();
  // Enumerates the local printers afresh; 1, or 0 when the spooler fails
  // (the block stays for free).
  int Enumerate();
  // Unlocks and releases the enumeration.
  void free();

  int PrinterCount() const { return printerCount_; }
  int MakerCount() const { return makerCount_; }
  // The name, or the driver name, of the n-th maker's printer (from 0, in
  // enumeration order); "" when there is none.
  CString GetPrinterName(int n) const;
  CString GetDriverName(int n) const;

 private:
  const PRINTER_INFO_2A* MakerPrinter(int n) const;

  HGLOBAL block_;
  PRINTER_INFO_2A* printers_;
  uint16_t printerCount_;
  uint16_t makerCount_;
};

// Whether an enumerated printer is one of the maker's: its driver's name
// begins with the maker's name, and it is neither a network printer nor a
// connection.
bool IsMakerPrinter(const PRINTER_INFO_2A& printer);
