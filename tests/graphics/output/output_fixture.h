// A PDEV with its surface buffers, printing into a job of the host spooler.
#pragma once

#include "common/host_test.h"
#include "graphics/device/pdev.h"
#include "stream_text.h"

#include <functional>
#include <string>
#include <vector>

class OutputTest : public HostTest {
 protected:
  static const WCHAR kPrinterName[];

  void SetUp() override;
  void TearDown() override;

  // A fresh host root, printer and no PDEV, for the next row of a table.
  void Restart();
  // Opens the printer and starts a job; the failAt-th WritePrinter of it fails (0: none).
  void StartJob(DWORD failAt = 0);
  // Builds the PDEV from the default settings as edited by edit; the printer must be open.
  void MakePdev(const std::function<void(DriverSettings&)>& edit = {});
  // The page bitmap: GDI's form, white (1 bits) until dots are drawn.
  void MakeBitmap(int width, int height);
  void SetDot(int x, int y);

  std::string SpoolBytes() const;
  DWORD WriteCount() const;
  std::vector<DWORD> WriteSizes() const;

  // Flushes the given bytes as a packet of the current type.
  void Flush(const std::string& bytes);

  // Sets the registry value "PRO" of the printer.
  void SetStatusProtocol(DWORD value);
  // Writes a file into the host's drive tree.
  void WriteHostFile(const WCHAR* windowsPath, const std::string& bytes);

  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  PDEV* pdev_ = nullptr;
  std::vector<uint8_t> bits_;
};
