// A PDEV printing into a spooler job, with the font directory built from the
// printer's registered fonts, for whole barcode and control commands.
#pragma once

#include "graphics/barcode/barcode.h"
#include "graphics/output/blocks.h"
#include "output_fixture.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "settings/devmode.h"

#include <cstring>
#include <string>
#include <vector>

class BarcodeTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    StartJob();
    MakePdev();
    pdev_->Fonts.HeadDensity = 305;
    pdev_->PacketType = '0';
  }

  void TearDown() override {
    if (pdev_ != nullptr) FreeFontDirectory(&pdev_->Fonts);
    OutputTest::TearDown();
  }

  // Registers fonts in "CreateFont Data" and builds the PDEV's font directory from it.
  void BuildDirectory(const std::vector<FontRecord>& fonts = {}) {
    if (!fonts.empty()) {
      // The job's handle may only read printer data; registering fonts needs an administrator's.
      HANDLE admin = nullptr;
      PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
      ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &admin, &defaults));
      uint16_t number[3] = {(uint16_t)fonts.size(), GetDriverVersion(), 0};
      EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(WSTR("CreateFont Number")), REG_BINARY,
                                reinterpret_cast<LPBYTE>(number), sizeof number),
                (DWORD)ERROR_SUCCESS);
      EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(WSTR("CreateFont Data")), REG_BINARY, (LPBYTE)fonts.data(),
                                (DWORD)(fonts.size() * sizeof(FontRecord))),
                (DWORD)ERROR_SUCCESS);
      ClosePrinter(admin);
    }
    ASSERT_TRUE(BuildFontDirectory(&pdev_->Fonts, pdev_, &pdev_->Settings));
  }

  uint16_t Face(const std::u16string& name) { return FindFaceByName(&pdev_->Fonts, name.c_str()); }

  // Everything sent so far, as the printer receives it.
  std::string Sent() {
    FlushOutput(pdev_);
    return SpoolBytes();
  }

  // The rotation and position commands of a surface point, as the text writer sends them.
  std::string Position(int32_t x, int32_t y, char digit = '0') {
    ComputeImagePosition(pdev_, &x, &y);
    return esc(std::string("%") + digit) + esc("H" + std::to_string(x + 1)) + esc("V" + std::to_string(y + 1));
  }

  static BarcodeKindBlock Block(uint16_t kind) {
    BarcodeKindBlock block;
    std::memset(&block, 0, sizeof block);
    block.BarcodeID = kind;
    return block;
  }

  // JAN13, 10 mm high at Expand 2: ESC "B302120".
  static BarcodeKindBlock Jan13() {
    BarcodeKindBlock block = Block(kBarcodeJan13);
    block.GuideKind.Expand = 2;
    block.GuideKind.Height = 100;
    return block;
  }

  static FontRecord BarcodeFont(const std::u16string& name, uint16_t category, const BarcodeKindBlock& kind) {
    FontRecord r;
    std::memset(&r, 0, sizeof r);
    for (size_t i = 0; i < name.size() && i < 32; ++i) r.RecordName[i] = r.Bar.BarFontName[i] = name[i];
    r.Kind = kFontKindBarcode;
    r.Bar.FontCategory = category;
    r.Bar.BarcodeKind = (int16_t)kind.BarcodeID;
    std::memcpy(r.Bar.KindBlock, &kind, sizeof kind);
    return r;
  }

  // A captured run of text in a face, starting at (x, y).
  static TextRun Run(uint16_t face, int16_t x, int16_t y, const std::string& text) {
    TextRun run;
    std::memset(&run, 0, sizeof run);
    run.FaceIndex = face;
    run.StartX = x;
    run.StartY = y;
    run.Length = (uint16_t)text.size();
    std::memcpy(run.Text, text.data(), text.size());
    return run;
  }

  static std::string Utf16Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  }

  static std::string Lines(const std::string& bytes) { return JoinLines(DescribeStream(bytes)); }
};
