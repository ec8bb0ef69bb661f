/*
 * Gives each test a printer, a raw spool job and a pdev, and reads back what reached the spooler.
 * SetUp adds the printer. A test then calls StartJob, which opens the handle, and MakePdev, which
 * builds the pdev on that handle; MakeBitmap and SetDot come after that because they work on the
 * pdev's bitmap. SpoolBytes, WriteCount and WriteSizes find the output through jobId_. Restart
 * tears everything down and sets it up again, so one test can run several jobs.
 */
#include "output_fixture.h"

#include "graphics/output/packets.h"
#include "graphics/device/surface.h"
#include "common/printer_setup.h"
#include "tests/graphics/stage_pdev.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/devmode.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

const WCHAR OutputTest::kPrinterName[] = WSTR("QZ Label Printer");

namespace {
const WCHAR kDriverName[] = WSTR("KOVA QZ907R");
}

void OutputTest::SetUp() {
  HostTest::SetUp();
  ASSERT_TRUE(AddPackagePrinter(kPrinterName, kDriverName, WSTR("LPT1:")));
}

void OutputTest::TearDown() {
  // The pdev was made with printer_, so it is freed before that handle is closed.
  FreeStagePdev(pdev_);
  pdev_ = nullptr;
  if (printer_ != nullptr) {
    EndDocPrinter(printer_);
    ClosePrinter(printer_);
    printer_ = nullptr;
  }
  HostTest::TearDown();
}

void OutputTest::Restart() {
  TearDown();
  SetUp();
}

// A failAt of 0 means no planned failure. Any other value is set before the document starts, so it
// is in place for the first write.
void OutputTest::StartJob(DWORD failAt) {
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer_, nullptr));
  if (failAt != 0) {
    ASSERT_TRUE(QzHostFailWritePrinterAt(kPrinterName, failAt));
  }
  DOC_INFO_1W doc{};
  doc.pDocName = const_cast<LPWSTR>(WSTR("label job"));
  doc.pDatatype = const_cast<LPWSTR>(WSTR("RAW"));
  jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(jobId_, 0u);
}

void OutputTest::MakePdev(const std::function<void(DriverSettings&)>& edit) {
  pdev_ = MakeStagePdev(printer_, kPrinterName, edit);
  ASSERT_NE(pdev_, nullptr);
  WideCopy(pdev_->DocumentName, std::size(pdev_->DocumentName), WSTR("Shipping label"));
  ASSERT_EQ(pdev_->OutputCapacity, 61440u);
  ASSERT_EQ(pdev_->PacketType, 'P');
}

void OutputTest::MakeBitmap(int width, int height) {
  // Rows are rounded up to whole 32-bit units: 1352 pixels take 43 units, which is 172 bytes.
  const int stride = (width + 31) / 32 * 4;
  bits_.assign((size_t)stride * (size_t)height, 0xFF);
  pdev_->Bitmap.ColorMode = kColorMode1Bpp;
  // The pdev only borrows the buffer, so bits_ must not be resized while the bitmap is in use.
  pdev_->Bitmap.Bits = bits_.data();
  pdev_->Bitmap.Width = width;
  pdev_->Bitmap.Height = height;
  pdev_->Bitmap.BytesPerRow = stride;
}

void OutputTest::SetDot(int x, int y) {
  // A dot is a cleared bit, with the leftmost pixel in the top bit: x 100 clears 0x08 in byte 12
  // of the row.
  bits_[(size_t)y * (size_t)pdev_->Bitmap.BytesPerRow + (size_t)(x / 8)] &= (uint8_t) ~(0x80 >> (x % 8));
}

std::string OutputTest::SpoolBytes() const {
  size_t needed = 0;
  // The first call only asks for the size.
  QzHostGetJobBytes(jobId_, nullptr, 0, &needed);
  std::string bytes(needed, '\0');
  if (needed > 0) {
    EXPECT_TRUE(QzHostGetJobBytes(jobId_, bytes.data(), bytes.size(), &needed));
  }
  return bytes;
}

DWORD OutputTest::WriteCount() const {
  QzHostJobState state{};
  EXPECT_TRUE(QzHostGetJobState(jobId_, &state));
  return state.writeCount;
}

std::vector<DWORD> OutputTest::WriteSizes() const {
  std::vector<DWORD> sizes;
  const DWORD count = WriteCount();
  for (DWORD i = 0; i < count; ++i) {
    QzHostJobWrite write{};
    EXPECT_TRUE(QzHostGetJobWrite(jobId_, i, &write));
    sizes.push_back(write.requested);
  }
  return sizes;
}

void OutputTest::Flush(const std::string& bytes) {
  ASSERT_TRUE(AppendOutput(pdev_, bytes.data(), (uint32_t)bytes.size()));
  FlushOutput(pdev_);
}

void OutputTest::SetStatusProtocol(DWORD value) {
  std::u16string path = U16("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\");
  path += kPrinterName;
  path += U16("\\PrinterDriverData");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, WSTR("PRO"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void OutputTest::WriteHostFile(const WCHAR* windowsPath, const std::string& bytes) {
  char path[1024];
  ASSERT_TRUE(QzHostMapPath(windowsPath, path, sizeof path));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps the bytes free of newline translation.
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}
