// Test fixture: a PDEV with its command buffer and font directory, built from
// a printer whose printer data holds the fonts a case registers; runs are put
// into the store by hand and sent with EmitTextItems.
#pragma once

#include "decode.h"
#include "graphics/output/blocks.h"
#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "graphics/device/surface.h"
#include "graphics/text/commands.h"
#include "graphics/text/runs.h"
#include "host_test.h"
#include "printer_setup.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "tests/graphics/stage_pdev.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char16_t* kTextPrinter = u"KOVA QZ907R";

inline std::string esc(const std::string& command) { return "\x1b" + command; }

// The decoder's lines of a command stream, one per line.
inline std::string Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  qzdecode::DecodeCommands(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "", lines);
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

inline void SetWide(WCHAR (&to)[32], const std::u16string& text) {
  std::memset(to, 0, sizeof(to));
  for (size_t i = 0; i < text.size() && i < 32; ++i) to[i] = text[i];
}

inline FontRecord Decoration(const std::u16string& name, const std::u16string& resident, int16_t size) {
  FontRecord r = {};
  SetWide(r.RecordName, name);
  r.Kind = kFontKindDecoration;
  SetWide(r.Deco.DecoFontName, name);
  SetWide(r.Deco.ResiFontName, resident);
  r.Deco.Size = size;
  r.Deco.Pitch = 1;
  r.Deco.Decorate = 1;
  r.Deco.ExpandX = 1;
  r.Deco.ExpandY = 1;
  return r;
}

class TextCmdTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(AddPackagePrinter(kTextPrinter, kTextPrinter, u"USB001"));
    std::u16string name = kTextPrinter;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  }

  void TearDown() override {
    if (pdev_ != nullptr) {
      FreeFontDirectory(&pdev_->Fonts);
      FreeStagePdev(pdev_);
    }
    if (printer_ != nullptr) ClosePrinter(printer_);
    HostTest::TearDown();
  }

  void Store(const std::u16string& value, const void* data, size_t size) {
    std::u16string name = value;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, (LPBYTE)data, (DWORD)size), (DWORD)ERROR_SUCCESS);
  }

  void RegisterFonts(const std::vector<FontRecord>& fonts) {
    uint16_t number[3] = {(uint16_t)fonts.size(), GetDriverVersion(), 0};
    Store(u"CreateFont Number", number, sizeof(number));
    Store(u"CreateFont Data", fonts.data(), fonts.size() * sizeof(FontRecord));
  }

  // Download font d (1-based) of count fonts, with its codes in one chunk.
  void StoreDownloadFont(int d, int count, const StoredFontRecord& record, const std::vector<StoredFontCode>& codes) {
    uint16_t number[3] = {0, (uint16_t)count, 0};
    Store(u"FONT_NUM", number, sizeof(number));
    const std::u16string n(1, (char16_t)('0' + d));
    Store(u"FONT" + n + u"_DATA", &record, sizeof(record));
    int16_t chunks = 1;
    Store(u"FONT" + n + u"_CODE_NUM", &chunks, sizeof(chunks));
    Store(u"FONT" + n + u"_CODE01", codes.data(), codes.size() * sizeof(codes[0]));
  }

  // The PDEV as DrvEnablePDEV leaves it for text: settings, paper state, the
  // command buffer and the font directory with an empty run store.
  void MakePdev(const std::function<void(DriverSettings&)>& edit = {}) {
    pdev_ = MakeStagePdev(printer_, kTextPrinter, edit);
    ASSERT_NE(pdev_, nullptr);
    ASSERT_TRUE(BuildFontDirectory(&pdev_->Fonts, pdev_, &pdev_->Settings));
    ASSERT_NE(pdev_->Fonts.RunBlocks[0], nullptr);
  }

  FontManager* fm() { return &pdev_->Fonts; }

  uint16_t FaceOf(const std::u16string& name) {
    const uint16_t index = FindFaceByName(fm(), name.c_str());
    EXPECT_NE(index, kFaceIndexNone) << "no face " << std::string(name.begin(), name.end());
    return index;
  }

  // A run of text (printer code page bytes) with one advance slot per byte;
  // the characters are the bytes unless given.
  TextRun* AddRun(uint16_t face, int x, int y, const std::string& text, const std::vector<int>& advances, int width,
                  int height, const std::u16string& characters = u"") {
    for (int b = 0; b < kRunBlockCount; ++b) {
      if (fm()->RunBlocks[b] == nullptr) AllocRunBlock(fm(), b, 1);
      TextRunBlock* block = fm()->RunBlocks[b];
      for (int s = 0; s < kRunsPerBlock; ++s) {
        TextRun* run = &block->Runs[s];
        if (run->Length != 0) continue;
        std::memset(run, 0, sizeof(*run));
        run->FaceIndex = face;
        run->StartX = (int16_t)x;
        run->StartY = (int16_t)y;
        run->CharWidth = (uint16_t)width;
        run->CharHeight = (uint16_t)height;
        run->Length = (uint16_t)text.size();
        std::memcpy(run->Text, text.data(), text.size());
        size_t c = 0;
        for (size_t i = 0; i < text.size(); ++i) {
          run->Advances[i] = i < advances.size() ? (int16_t)advances[i] : 0;
          run->Characters[i] = characters.empty() ? (uint8_t)text[i] : 0;
        }
        // Wide characters go to the first byte of each character.
        for (size_t i = 0; !characters.empty() && i < text.size() && c < characters.size(); ++c) {
          run->Characters[i] = characters[c];
          i += IsDoubleByteLead((uint8_t)text[i]) && i + 1 < text.size() ? 2 : 1;
        }
        ++block->Used;
        return run;
      }
    }
    ADD_FAILURE() << "store full";
    return nullptr;
  }

  // What EmitTextItems appends to the command buffer.
  std::string Emit() {
    pdev_->OutputFill = 0;
    EmitTextItems(pdev_);
    const uint8_t* data = pdev_->WorkBuffers[kWorkOutput] + kOutputHeaderRoom;
    return std::string(reinterpret_cast<const char*>(data), pdev_->OutputFill);
  }

  // ESC "%" with the digit, then ESC "H" and ESC "V" of a surface point.
  std::string Pos(char digit, int x, int y) {
    int32_t px = x;
    int32_t py = y;
    ComputeImagePosition(pdev_, &px, &py);
    return esc(std::string("%") + digit) + esc("H" + std::to_string(px < 0 ? 1 : px + 1)) +
           esc("V" + std::to_string(py < 0 ? 1 : py + 1));
  }

  HANDLE printer_ = nullptr;
  PDEV* pdev_ = nullptr;
};
