// Test fixture: a printer in a fresh host root whose printer data holds the
// registered, download and TrueType fonts a case needs, and a PDEV whose font
// manager is built from it.
#pragma once

#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "host_test.h"
#include "printer_setup.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/devmode.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Sets up the world a font case runs in: it adds and opens a printer, creates a PDEV on it and
// gives the case helpers that write font records into the printer data. A case stores its records
// first and then calls Build or BuildItems, because the directory is built from what the printer
// data holds at that moment. The helpers share the open printer handle, the settings and the font
// manager inside the PDEV.
inline constexpr const char16_t* kFontPrinter = u"KOVA QZ907R";

inline std::u16string FaceNameOf(const FaceRecord& face) {
  std::u16string name;
  for (int i = 0; i < kFaceNameLength && face.Name[i] != 0; ++i) name.push_back(face.Name[i]);
  return name;
}

// The whole array is cleared first, so shorter text ends in zeros. Text of 32 characters or more
// fills the array and leaves no terminator.
inline void SetWide(WCHAR (&to)[32], const std::u16string& text) {
  memset(to, 0, sizeof(to));
  for (size_t i = 0; i < text.size() && i < 32; ++i) to[i] = text[i];
}

inline FontRecord DecorationFont(const std::u16string& name, const std::u16string& resident, int16_t size,
                                 int16_t pitch = 1) {
  FontRecord r = {};
  SetWide(r.RecordName, name);
  r.Kind = kFontKindDecoration;
  SetWide(r.Deco.DecoFontName, name);
  SetWide(r.Deco.ResiFontName, resident);
  r.Deco.Size = size;
  r.Deco.Pitch = pitch;
  return r;
}

inline FontRecord BarcodeFont(const std::u16string& name, uint16_t category, int16_t barcodeId) {
  FontRecord r = {};
  SetWide(r.RecordName, name);
  r.Kind = kFontKindBarcode;
  SetWide(r.Bar.BarFontName, name);
  r.Bar.FontCategory = category;
  r.Bar.BarcodeKind = barcodeId;
  // The id goes in twice: as BarcodeKind and as the first two bytes of KindBlock, whose other
  // bytes stay zero.
  memcpy(r.Bar.KindBlock, &barcodeId, sizeof(barcodeId));
  return r;
}

class FontTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(AddPackagePrinter(kFontPrinter, kFontPrinter, u"USB001"));
    std::u16string name = kFontPrinter;
    // Store writes printer data through this handle, which needs administer access.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    settings_.DevMode.Orient = DMORIENT_PORTRAIT;
    settings_.Printer.HeadDensity = 305;
    pdev_.reset(CreatePdev(settings_, printer_, nullptr, kFontPrinter, PdevExtent::BlockOnly));
    ASSERT_NE(pdev_, nullptr);
  }

  // Runs even when SetUp stopped at a failed assertion, hence both null checks. The fonts are
  // disabled while the PDEV and the printer handle still exist.
  void TearDown() override {
    if (pdev_ != nullptr) DisableDeviceFonts(fm());
    if (printer_ != nullptr) ClosePrinter(printer_);
    HostTest::TearDown();
  }

  FontManager* fm() { return &pdev_->Fonts; }

  // A failed assertion returns from Store alone; the calling helper carries on with the failure
  // recorded.
  void Store(const std::u16string& value, const void* data, size_t size) {
    std::u16string name = value;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, (LPBYTE)data, (DWORD)size), (DWORD)ERROR_SUCCESS);
  }

  // "CreateFont Number" says count records (default: all of them).
  void RegisterFonts(const std::vector<FontRecord>& fonts, int count = -1) {
    // A count other than fonts.size() announces more or fewer records than are stored: count 3
    // with two fonts promises one that is missing.
    uint16_t number[3] = {(uint16_t)(count < 0 ? fonts.size() : (size_t)count), GetDriverVersion(), 0};
    Store(u"CreateFont Number", number, sizeof(number));
    Store(u"CreateFont Data", fonts.data(), fonts.size() * sizeof(FontRecord));
  }

  void SetDownloadFontCount(uint16_t count) {
    // Here the count is the second word, unlike "CreateFont Number", where it is the first.
    uint16_t number[3] = {0, count, 0};
    Store(u"FONT_NUM", number, sizeof(number));
  }

  // Download font d with its codes in one chunk (no chunk when codes is empty).
  void StoreDownloadFont(int d, const StoredFontRecord& record, const std::vector<StoredFontCode>& codes) {
    Store(u"FONT" + Digits(d) + u"_DATA", &record, sizeof(record));
    int16_t chunks = codes.empty() ? 0 : 1;
    Store(u"FONT" + Digits(d) + u"_CODE_NUM", &chunks, sizeof(chunks));
    if (!codes.empty()) Store(u"FONT" + Digits(d) + u"_CODE01", codes.data(), codes.size() * sizeof(codes[0]));
  }

  static std::u16string Digits(int d) {
    std::u16string s;
    for (char c : std::to_string(d)) s.push_back((char16_t)c);
    return s;
  }

  bool Build() { return BuildFontDirectory(fm(), pdev_.get(), &settings_) != FALSE; }

  // The face items of a built directory, without the glyph set.
  bool BuildItems() {
    if (!Build()) return false;
    const uint32_t count = CountFaces(fm());
    if (count == 0) return false;
    // GPTR zeroes the items. Items and FaceCount must both be set before BuildFaceIfiMetrics,
    // which gets nothing but the manager.
    fm()->Items = static_cast<FaceItem*>(GlobalAlloc(GPTR, count * sizeof(FaceItem)));
    fm()->FaceCount = (uint16_t)count;
    return fm()->Items != nullptr && BuildFaceIfiMetrics(fm()) != FALSE;
  }

  FaceRecord Face(uint16_t index) {
    FaceRecord face = {};
    // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(GetFaceRecord(fm(), &face, index)) << "face " << index;
    return face;
  }

  std::vector<std::u16string> MainFaceNames() {
    std::vector<std::u16string> names;
    for (uint16_t i = 0; fm()->Directory != nullptr && i < fm()->Directory->Count; ++i) {
      names.push_back(FaceNameOf(Face(i)));
    }
    return names;
  }

  HANDLE printer_ = nullptr;
  PdevPtr pdev_;
  DriverSettings settings_ = {};
};
