// DrvDeviceCapabilities through DeviceCapabilitiesW, with and without output
// buffers, and DrvSplDeviceCaps around its 64-character slots.
#include "ui_fixture.h"

#include <functional>

namespace {

// The failure value of DeviceCapabilitiesW. The cases below expect it with and without an output
// buffer, for queries the driver does not answer as well as for unknown numbers such as 0 and 36.
constexpr int kNotSupported = -1;

// The two papers stored here come before the free-size paper, so each paper query in a test that
// keeps them counts 3.
class CapabilitiesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Two registered papers: one kept in 0.001 inch.
    StorePapers({Paper(u"Label 53 x 33", 2087, 1299, 1), Paper(u"Label 100 x 150", 1000, 1500)});
  }

  // The API types its output as LPWSTR for each capability, so WORD, LONG and name buffers all go
  // through the same cast. It takes no buffer length: the caller must provide room for the full
  // answer.
  int Caps(WORD capability, void* output, const DEVMODEW* devmode = nullptr) {
    return DeviceCapabilitiesW(kUiPrinter, u"USB001", capability, static_cast<LPWSTR>(output), devmode);
  }

  // Slot i starts at character i * chars, so slot 1 of 64-character names starts at 64. The string
  // ends at the first NUL and not at the slot's end, so a slot without a terminator would run on
  // into the next one.
  static std::u16string Slot(const std::vector<WCHAR>& names, int i, int chars) {
    return std::u16string(names.data() + i * chars);
  }
};

// Every query once without an output buffer and once with one.
TEST_F(CapabilitiesTest, EveryQueryWithAndWithoutOutput) {
  using Check = std::function<void(const std::vector<BYTE>& output)>;
  // The index counts elements, not bytes: i = 2 reads bytes 4 and 5.
  auto words = [](const std::vector<BYTE>& b, size_t i) {
    WORD w;
    std::memcpy(&w, b.data() + i * 2, 2);
    return w;
  };
  // Sizes are pairs of LONGs, so paper n has its width at index 2n and its height at 2n + 1.
  auto longs = [](const std::vector<BYTE>& b, size_t i) {
    LONG v;
    std::memcpy(&v, b.data() + i * 4, 4);
    return v;
  };
  // The cast comes before the addition, so i * chars counts characters. The slot length differs by
  // query: 24 for bin names, 64 for paper and media names.
  auto names = [](const std::vector<BYTE>& b, size_t i, size_t chars) {
    return std::u16string(reinterpret_cast<const char16_t*>(b.data()) + i * chars);
  };
  struct Case {
    WORD capability;
    // Expected from both calls, so the size query and the filling query have to agree.
    int result;
    Check check;  // what the output holds; NULL: nothing is written
  } cases[] = {
      {DC_FIELDS, 0x270F, nullptr},
      {DC_PAPERS, 3,
       [&](const auto& b) {
         // Registered papers are numbered from 258 in stored order, and the free-size paper, 256,
         // closes the list. DC_PAPERSIZE and DC_PAPERNAMES use the same order.
         EXPECT_EQ(words(b, 0), 258);
         EXPECT_EQ(words(b, 1), 259);
         EXPECT_EQ(words(b, 2), 256);
       }},
      {DC_PAPERSIZE, 3,
       [&](const auto& b) {
         EXPECT_EQ(longs(b, 0), 530);  // 2087 thousandths of an inch
         // 1299 thousandths of an inch are 329.9 tenths of a millimetre, so the expected value is
         // rounded; cutting would give 329.
         EXPECT_EQ(longs(b, 1), 330);
         // This paper is already kept in tenths of a millimetre and comes back unconverted.
         EXPECT_EQ(longs(b, 2), 1000);
         EXPECT_EQ(longs(b, 3), 1500);
         EXPECT_EQ(longs(b, 4), 1110);  // the free-size paper of the defaults
         EXPECT_EQ(longs(b, 5), 1810);
       }},
      {DC_MINEXTENT, MAKELONG(530, 330),
       [&](const auto& b) {
         // The extent is given twice: packed in the result, width in the low word and height in
         // the high word, and as two LONGs in the buffer. It equals the smallest listed paper.
         EXPECT_EQ(longs(b, 0), 530);
         EXPECT_EQ(longs(b, 1), 330);
       }},
      {DC_MAXEXTENT, MAKELONG(1340, 4300),
       [&](const auto& b) {
         // Larger than each listed paper, so this limit does not follow from the paper list.
         EXPECT_EQ(longs(b, 0), 1340);
         EXPECT_EQ(longs(b, 1), 4300);
       }},
      {DC_BINS, 1, [&](const auto& b) { EXPECT_EQ(words(b, 0), DMBIN_USER); }},
      {DC_DUPLEX, 0, nullptr},
      {DC_SIZE, 220, nullptr},
      {DC_EXTRA, 300, nullptr},
      {DC_VERSION, 0x401, nullptr},
      {DC_DRIVER, 0x0D00, nullptr},
      {DC_BINNAMES, 1, [&](const auto& b) { EXPECT_EQ(names(b, 0, 24), U16("標準")); }},
      {DC_ENUMRESOLUTIONS, 1,
       [&](const auto& b) {
         EXPECT_EQ(longs(b, 0), 305);
         EXPECT_EQ(longs(b, 1), 305);
       }},
      {DC_FILEDEPENDENCIES, 0, nullptr},
      {DC_TRUETYPE, DCTT_BITMAP, nullptr},
      {DC_PAPERNAMES, 3,
       [&](const auto& b) {
         EXPECT_EQ(names(b, 0, 64), u"Label 53 x 33");
         EXPECT_EQ(names(b, 1, 64), u"Label 100 x 150");
         EXPECT_EQ(names(b, 2, 64), U16("フリーサイズ"));
       }},
      {DC_ORIENTATION, 90, nullptr},
      {DC_COPIES, 32767, nullptr},
      {DC_BINADJUST, kNotSupported, nullptr},
      {DC_EMF_COMPLIANT, 1, nullptr},
      {DC_DATATYPE_PRODUCED, kNotSupported, nullptr},
      {DC_COLLATE, 0, nullptr},
      {DC_MANUFACTURER, kNotSupported, nullptr},
      {DC_MODEL, kNotSupported, nullptr},
      {DC_PERSONALITY, kNotSupported, nullptr},
      {DC_PRINTRATE, kNotSupported, nullptr},
      {DC_PRINTRATEUNIT, kNotSupported, nullptr},
      {DC_PRINTERMEM, kNotSupported, nullptr},
      {DC_MEDIAREADY, 3, [&](const auto& b) { EXPECT_EQ(names(b, 2, 64), U16("フリーサイズ")); }},
      {DC_STAPLE, 0, nullptr},
      {DC_PRINTRATEPPM, kNotSupported, nullptr},
      {DC_COLORDEVICE, 0, nullptr},
      {DC_NUP, kNotSupported, nullptr},
      {DC_MEDIATYPENAMES, 3,
       [&](const auto& b) {
         EXPECT_EQ(names(b, 0, 64), u"Plain paper");
         EXPECT_EQ(names(b, 1, 64), u"Transparency");
         EXPECT_EQ(names(b, 2, 64), u"Glossy paper");
       }},
      {DC_MEDIATYPES, 3,
       [&](const auto& b) {
         // The types keep the order of the names above, so entry i of both lists describes the
         // same medium.
         EXPECT_EQ(longs(b, 0), DMMEDIA_STANDARD);
         EXPECT_EQ(longs(b, 1), DMMEDIA_TRANSPARENCY);
         EXPECT_EQ(longs(b, 2), DMMEDIA_GLOSSY);
       }},
      {0, kNotSupported, nullptr},
      {36, kNotSupported, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capability " << c.capability);
    EXPECT_EQ(Caps(c.capability, nullptr), c.result);
    // The largest answer, three names of 64 characters, takes 384 bytes. The fill is not zero, so
    // a written zero shows up too.
    std::vector<BYTE> output(4096, 0xCC);
    EXPECT_EQ(Caps(c.capability, output.data()), c.result);
    if (c.check) {
      c.check(output);
    } else {
      // Without a check the query may only return its value, so a single changed byte fails here.
      EXPECT_EQ(output, std::vector<BYTE>(4096, 0xCC));
    }
  }
}

// The paper list never depends on the DEVMODE's paper.
TEST_F(CapabilitiesTest, DevModeWithAnUnknownPaperLeavesTheListAlone) {
  DriverDevMode dm = Defaults().DevMode;
  // 300 is none of the listed ids 258, 259 and 256.
  dm.dm.dmPaperSize = 300;
  EXPECT_EQ(Caps(DC_PAPERS, nullptr, &dm.dm), 3);
  std::vector<WORD> ids(3);
  EXPECT_EQ(Caps(DC_PAPERS, ids.data(), &dm.dm), 3);
  EXPECT_EQ(ids, (std::vector<WORD>{258, 259, 256}));
}

// A stored paper count outside 0..20 would index past the paper table.
TEST_F(CapabilitiesTest, DamagedPaperCountLeavesOnlyTheFreeSizePaper) {
  // One past the upper limit, far past it, and below zero.
  for (int16_t count : {(int16_t)21, (int16_t)500, (int16_t)-3}) {
    SCOPED_TRACE(count);
    DriverSettings s = Defaults();
    s.Printer.PaperNum = count;
    // The whole block is written directly, so the driver meets the bad count when it reads its
    // settings.
    Store(u"Private DevMode", &s.Printer, sizeof(s.Printer));
    std::vector<WCHAR> names(64 * 4, 0);
    EXPECT_EQ(Caps(DC_PAPERNAMES, names.data()), 1);
    EXPECT_EQ(Slot(names, 0, 64), U16("フリーサイズ"));
  }
}

TEST_F(CapabilitiesTest, NamesAreCutToTheirSlots) {
  std::u16string longName(70, u'x');
  StorePapers({Paper(u"", 1000, 1000)});
  DriverSettings s = Defaults();
  s.Printer.PaperNum = 1;
  s.Printer.Papers[0] = Paper(u"", 1000, 1000);
  // A name that fills its field without a terminator.
  for (int i = 0; i < 64; ++i) s.Printer.Papers[0].PaperName[i] = u'x';
  Store(u"Private DevMode", &s.Printer, sizeof(s.Printer));
  // The fill is not NUL, so Slot stops at the slot's end only if the driver wrote a terminator
  // there.
  std::vector<WCHAR> names(64 * 2, 0xCCCC);
  EXPECT_EQ(Caps(DC_PAPERNAMES, names.data()), 2);
  // 64 characters go in and 63 come out, because the slot's last character is kept for the
  // terminator.
  EXPECT_EQ(Slot(names, 0, 64), std::u16string(63, u'x'));
}

TEST_F(CapabilitiesTest, SplDeviceCapsFitsWholeSlots) {
  auto caps = Export<PFN_DrvSplDeviceCaps>("DrvSplDeviceCaps");
  ASSERT_NE(caps, nullptr);
  // Four stored papers and the free-size one make the 5 that a full answer counts.
  StorePapers({Paper(u"A", 1000, 1000), Paper(u"B", 1000, 1000), Paper(u"C", 1000, 1000), Paper(u"D", 1000, 1000)});
  std::u16string name = kUiPrinter;
  // With a buffer the result is the number of whole 64-character slots in chars, at most 5: 127
  // gives 1, 200 gives 3, 1000 gives 5. 63 holds no slot and fails with -1. Without a buffer the
  // full count is returned. Queries other than the two name lists fail.
  struct Case {
    WORD capability;
    DWORD chars;
    bool withOutput;
    DWORD result;
  } cases[] = {
      {DC_PAPERNAMES, 0, false, 5},        {DC_PAPERNAMES, 63, true, (DWORD)-1}, {DC_PAPERNAMES, 64, true, 1},
      {DC_PAPERNAMES, 127, true, 1},       {DC_PAPERNAMES, 200, true, 3},        {DC_PAPERNAMES, 1000, true, 5},
      {DC_MEDIAREADY, 200, true, 3},       {DC_MEDIAREADY, 0, false, 5},         {DC_PAPERS, 200, true, (DWORD)-1},
      {DC_BINNAMES, 200, true, (DWORD)-1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capability " << c.capability << ", " << c.chars << " characters");
    // Five names fill 320 of the 384 characters, which leaves a sixth slot to show an overrun. The
    // 1000-character case claims more than is allocated, so more papers here need a larger buffer.
    std::vector<WCHAR> output(64 * 6, 0xCCCC);
    EXPECT_EQ(caps(printer_, name.data(), c.capability, c.withOutput ? output.data() : nullptr, c.chars, nullptr),
              c.result);
    // Neither a failed call nor a count query may write anything; otherwise the result times 64
    // characters may change.
    size_t written = c.result == (DWORD)-1 || !c.withOutput ? 0 : c.result * 64;
    for (size_t i = 0; i < output.size(); ++i) {
      if (i >= written && output[i] != 0xCCCC) {
        ADD_FAILURE() << "written past the names at " << i;
        // The first stray character is enough; going on would report each one after it.
        break;
      }
    }
    if (written > 0) {
      EXPECT_EQ(Slot(output, 0, 64), u"A");
    }
  }
}

}  // namespace
