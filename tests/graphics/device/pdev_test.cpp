// The PDEV: what DrvEnablePDEV answers, which PDEVs the entries accept, and
// what DrvResetPDEV moves from the old PDEV to the new one.
#include "driver_fixture.h"
#include "settings/devmode.h"

#include <functional>

namespace {

using PdevTest = DriverTest;

// Follows a PDEV from creation to replacement. The first tests compare the GDIINFO and DEVINFO
// answers with the paper, the default fonts and the stored settings, and check that short caller
// buffers are respected. The next ones present damaged, null and foreign PDEVs: non-drawing
// entries must refuse them with ERROR_INVALID_PARAMETER, while drawing hooks pass the surface on
// to the engine. The last resets a PDEV in the middle of a document, where page counter, document
// name and job id must move to the new PDEV before the old one is disabled.
DEVMODEW OrientationDevMode(short orientation) {
  DEVMODEW dm = {};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION;
  dm.dmOrientation = orientation;
  return dm;
}

TEST_F(PdevTest, GdiInfoDescribesThePrintableAreaInBothOrientations) {
  // Dots come from tenths of a millimetre as value * 305 / 254, rounded to nearest: a label width
  // of 1110 gives 1332.9, so 1333, and a printable width of 1040 gives 1248.8, so 1249.
  struct Case {
    short orientation;
    ULONG horzRes, vertRes;    // printable area, dots
    // Whole millimetres, a tenth of the paper figures: 1040 becomes 104.
    ULONG horzSize, vertSize;  // printable area, mm
    LONG physWidth, physHeight;
    // Landscape swaps the axes, and the offsets are not simply exchanged: x becomes the space left
    // beyond the printable length, 2173 - 2137 = 36, and y takes the 18 dots that were the
    // portrait x offset.
    LONG offsetX, offsetY;
  };
  // Default paper: label 1110 x 1810, printable 1040 x 1780 from (15, 0), 0.1 mm, at 305 dpi.
  const Case cases[] = {
      {DMORIENT_PORTRAIT, 1249, 2137, 104, 178, 1333, 2173, 18, 0},
      {DMORIENT_LANDSCAPE, 2137, 1249, 178, 104, 2173, 1333, 36, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
    DEVMODEW dm = OrientationDevMode(c.orientation);
    Device* device = EnablePdev(&dm);
    ASSERT_NE(device, nullptr);
    const GDIINFO& gdi = device->gdi;
    EXPECT_EQ(gdi.ulVersion, 0x400u);
    EXPECT_EQ(gdi.ulTechnology, (ULONG)DT_RASPRINTER);
    EXPECT_EQ(gdi.ulHorzRes, c.horzRes);
    EXPECT_EQ(gdi.ulVertRes, c.vertRes);
    EXPECT_EQ(gdi.ulHorzSize, c.horzSize);
    EXPECT_EQ(gdi.ulVertSize, c.vertSize);
    EXPECT_EQ(gdi.szlPhysSize.cx, c.physWidth);
    EXPECT_EQ(gdi.szlPhysSize.cy, c.physHeight);
    EXPECT_EQ(gdi.ptlPhysOffset.x, c.offsetX);
    EXPECT_EQ(gdi.ptlPhysOffset.y, c.offsetY);
    EXPECT_EQ(gdi.ulLogPixelsX, 305u);
    EXPECT_EQ(gdi.ulLogPixelsY, 305u);
    // This is the length of the pixel diagonal. For 305 by 305 it is 431.3, and the expected value
    // is the next whole number up.
    EXPECT_EQ(gdi.ulAspectXY, 432u);
    EXPECT_EQ(gdi.denStyleStep, 6);
    EXPECT_EQ(gdi.cBitsPixel, 1u);
    EXPECT_EQ(gdi.cPlanes, 1u);
    EXPECT_EQ(gdi.ulNumColors, 2u);
    EXPECT_EQ(gdi.ulNumPalReg, 2u);
    EXPECT_EQ(gdi.ulHTOutputFormat, 0u);
    EXPECT_EQ(gdi.flHTFlags, 2u);
    EXPECT_EQ(gdi.ulHTPatternSize, 7u);
    EXPECT_EQ(gdi.ciDevice.Cyan.Y, 65534);
    EXPECT_EQ(gdi.ulPhysicalPixelGamma, 0u);
    DisableDevice(device);
  }
}

TEST_F(PdevTest, DevInfoGivesTheDefaultFontsPaletteAndDitherCell) {
  Device* device = EnablePdev();
  ASSERT_NE(device, nullptr);
  const DEVINFO& info = device->devinfo;
  EXPECT_EQ(info.flGraphicsCaps, 0x10A0853Fu);  // gray rendering is on by default
  EXPECT_EQ(info.cFonts, 168u);
  EXPECT_EQ(info.iDitherFormat, (ULONG)BMF_1BPP);
  EXPECT_EQ(info.cxDither, 32);
  EXPECT_EQ(info.cyDither, 16);
  EXPECT_NE(info.hpalDefault, nullptr);
  EXPECT_EQ(info.flGraphicsCaps2, 0u);

  struct FontCase {
    // Refers into the device's DEVINFO instead of copying it, so the table is valid only while the
    // device is.
    const LOGFONTW& font;
    BYTE charSet;
    // Pitch is in the low bits and family in the high ones: 49 is FF_MODERN (48) plus FIXED_PITCH
    // (1), and 34 is FF_SWISS (32) plus VARIABLE_PITCH (2).
    BYTE pitchAndFamily;
    std::u16string face;
  };
  const FontCase fonts[] = {
      {info.lfDefaultFont, SHIFTJIS_CHARSET, 17, U16("ＭＳ 明朝")},
      {info.lfAnsiVarFont, ANSI_CHARSET, 34, U16("Helvetica")},
      {info.lfAnsiFixFont, ANSI_CHARSET, 49, U16("Courier")},
  };
  for (const FontCase& f : fonts) {
    SCOPED_TRACE(std::string(f.face.begin(), f.face.end()));
    EXPECT_EQ(f.font.lfHeight, -43);
    EXPECT_EQ(f.font.lfWidth, 0);
    EXPECT_EQ(f.font.lfWeight, FW_NORMAL);
    EXPECT_EQ(f.font.lfItalic, 0);
    EXPECT_EQ(f.font.lfCharSet, f.charSet);
    EXPECT_EQ(f.font.lfOutPrecision, OUT_CHARACTER_PRECIS);
    EXPECT_EQ(f.font.lfClipPrecision, CLIP_CHARACTER_PRECIS);
    EXPECT_EQ(f.font.lfPitchAndFamily, f.pitchAndFamily);
    EXPECT_EQ(std::u16string(f.font.lfFaceName), f.face);
  }
}

TEST_F(PdevTest, PrinterWithoutHalftonePatternUsesTheFallbackAndPlainCaps) {
  DriverSettings settings;
  SetDefaultSettings(&settings, nullptr, kPrinterName);
  settings.DevMode.Signature = kDevModeSignature;
  settings.DevMode.Dither = 4;     // the row without patterns
  settings.DevMode.ColorText = 0;  // black and white only
  // The settings must be stored before EnablePdev, which is called without a DEVMODE here and so
  // has to take them from the printer.
  StorePrinterSettings(settings);

  Device* device = EnablePdev();
  ASSERT_NE(device, nullptr);
  // Compared with the default 0x10A0853F, the bits 0x10008000 are gone; the others are unchanged.
  EXPECT_EQ(device->devinfo.flGraphicsCaps, 0xA0053Fu);
  EXPECT_EQ(device->devinfo.cxDither, 0);
  EXPECT_EQ(device->devinfo.cyDither, 0);
  // The fallback halftone information differs from the default only in Cyan's Y.
  EXPECT_EQ(device->gdi.ciDevice.Cyan.Y, 0);
  EXPECT_EQ(device->gdi.ciDevice.Cyan.x, 2000);
  EXPECT_EQ(device->pdev()->DitherTypeA, 3);
  EXPECT_EQ(device->pdev()->DitherPatternA[0], 248);
}

TEST_F(PdevTest, AnswersStayInsideTheCallersBuffers) {
  struct Case {
    ULONG capsSize;
    ULONG infoSize;
  };
  // Nothing at all, a few leading bytes, and one byte less than the full structure, the size at
  // which an unchecked full copy would overrun by a single byte.
  const Case cases[] = {{0, 0}, {8, 4}, {sizeof(GDIINFO) - 1, sizeof(DEVINFO) - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capsSize << " / " << c.infoSize);
    // Sixteen spare bytes follow the full structure, so a write past either the stated size or the
    // structure itself disturbs the 0xCC fill.
    std::vector<uint8_t> caps(sizeof(GDIINFO) + 16, 0xCC);
    std::vector<uint8_t> info(sizeof(DEVINFO) + 16, 0xCC);
    // Nonzero handles go in, so the nulls expected afterwards must have been written by the
    // driver.
    HSURF patterns[3] = {(HSURF)1, (HSURF)2, (HSURF)3};
    HDEV hdev = QzHostCreateDevice();
    DHPDEV dhpdev = DDI(DrvEnablePDEV)(nullptr, nullptr, 3, patterns, c.capsSize, (ULONG*)caps.data(), c.infoSize,
                                       (DEVINFO*)info.data(), hdev, (LPWSTR)kPrinterName, printer_);
    ASSERT_NE(dhpdev, nullptr);
    for (size_t i = c.capsSize; i < caps.size(); ++i) ASSERT_EQ(caps[i], 0xCC) << "GDIINFO byte " << i;
    for (size_t i = c.infoSize; i < info.size(); ++i) ASSERT_EQ(info[i], 0xCC) << "DEVINFO byte " << i;
    // The version is the first field, and it can be compared only if the caller left room for all
    // four of its bytes.
    if (c.capsSize >= 4) {
      ULONG version;
      memcpy(&version, caps.data(), sizeof(version));
      EXPECT_EQ(version, 0x400u);
    }
    for (HSURF pattern : patterns) EXPECT_EQ(pattern, nullptr);
    DDI(DrvDisablePDEV)(dhpdev);
    QzHostDeleteDevice(hdev);
  }
}

TEST_F(PdevTest, EnablePdevFailsWithoutAPrinter) {
  GDIINFO gdi;
  DEVINFO info;
  HDEV hdev = QzHostCreateDevice();
  // Both buffers have their full size and the device is valid, so the null printer handle is the
  // one thing that can make this fail.
  EXPECT_EQ(DDI(DrvEnablePDEV)(nullptr, nullptr, 0, nullptr, sizeof(gdi), (ULONG*)&gdi, sizeof(info), &info, hdev,
                               (LPWSTR)kPrinterName, nullptr),
            nullptr);
  QzHostDeleteDevice(hdev);
}

// A copy of a live PDEV with one word damaged: every non-drawing entry must refuse it untouched.
TEST_F(PdevTest, EntriesRefuseAForeignOrDamagedPdev) {
  Device* good = EnableDevice();
  ASSERT_NE(good, nullptr);

  struct Damage {
    const char* name;
    size_t offset;
  };
  // One word is damaged per round, while the other two still match. An entry that skipped any of
  // the three checks would therefore accept one of the copies.
  const Damage damages[] = {
      {"leading signature", offsetof(PDEV, Signature)},
      {"size word", offsetof(PDEV, Size)},
      {"trailing signature", offsetof(PDEV, TrailingSignature)},
  };

  PDEV* bad = (PDEV*)GlobalAlloc(GPTR, sizeof(PDEV));
  ASSERT_NE(bad, nullptr);
  // Entries that take a surface find the PDEV through its dhpdev, so this copy of the good surface
  // is pointed at the bad PDEV in each round. Entries that take a DHPDEV get it as their argument.
  SURFOBJ badSurface = *good->so;
  POINTL point = {};
  uint16_t query = QUERYESCSUPPORT;
  ULONG dither[16];
  ULONG_PTR id = 0;

  struct Entry {
    const char* name;
    std::function<bool(DHPDEV)> refused;  // called with the bad PDEV: true when it failed as documented
  };
  const Entry entries[] = {
      {"DrvCompletePDEV",
       [&](DHPDEV p) {
         // This call returns nothing, so the lambda reports true regardless; for such entries the
         // last error and the memory comparison decide the result.
         DDI(DrvCompletePDEV)(p, good->hdev);
         return true;
       }},
      {"DrvResetPDEV old", [&](DHPDEV p) { return !DDI(DrvResetPDEV)(p, good->dhpdev); }},
      {"DrvResetPDEV new", [&](DHPDEV p) { return !DDI(DrvResetPDEV)(good->dhpdev, p); }},
      {"DrvEnableSurface", [&](DHPDEV p) { return DDI(DrvEnableSurface)(p) == nullptr; }},
      {"DrvDisableSurface",
       [&](DHPDEV p) {
         DDI(DrvDisableSurface)(p);
         return true;
       }},
      {"DrvStartDoc", [&](DHPDEV) { return !DDI(DrvStartDoc)(&badSurface, (LPWSTR)WSTR("doc"), 1); }},
      {"DrvStartPage", [&](DHPDEV) { return !DDI(DrvStartPage)(&badSurface); }},
      {"DrvSendPage", [&](DHPDEV) { return !DDI(DrvSendPage)(&badSurface); }},
      {"DrvEndDoc", [&](DHPDEV) { return !DDI(DrvEndDoc)(&badSurface, 0); }},
      {"DrvStartBanding", [&](DHPDEV) { return !DDI(DrvStartBanding)(&badSurface, &point); }},
      {"DrvNextBand", [&](DHPDEV) { return !DDI(DrvNextBand)(&badSurface, &point); }},
      {"DrvEscape", [&](DHPDEV) { return DDI(DrvEscape)(&badSurface, QUERYESCSUPPORT, 2, &query, 0, nullptr) == 0; }},
      {"DrvDitherColor", [&](DHPDEV p) { return DDI(DrvDitherColor)(p, 0, 0x808080, dither) == 0; }},
      {"DrvRealizeBrush",
       [&](DHPDEV) { return !DDI(DrvRealizeBrush)(nullptr, &badSurface, nullptr, nullptr, nullptr, 0x80808080); }},
      {"DrvQueryFont", [&](DHPDEV p) { return DDI(DrvQueryFont)(p, 0, 1, &id) == nullptr; }},
      {"DrvQueryFontTree", [&](DHPDEV p) { return DDI(DrvQueryFontTree)(p, 0, 1, 3, &id) == nullptr; }},
      {"DrvQueryFontData",
       [&](DHPDEV p) { return DDI(DrvQueryFontData)(p, nullptr, 1, 0, nullptr, nullptr, 0) == (LONG)FD_ERROR; }},
      {"DrvDisablePDEV",
       [&](DHPDEV p) {
         DDI(DrvDisablePDEV)(p);
         return true;
       }},
  };

  for (const Damage& damage : damages) {
    // A fresh copy undoes the previous round's damage. It also duplicates the live PDEV's handles
    // and pointers, so an entry that went ahead would act on the live device's resources.
    memcpy(bad, good->pdev(), sizeof(PDEV));
    ((uint8_t*)bad)[damage.offset] ^= 0x01;
    badSurface.dhpdev = (DHPDEV)bad;
    std::vector<uint8_t> before((uint8_t*)bad, (uint8_t*)bad + sizeof(PDEV));
    for (const Entry& entry : entries) {
      SCOPED_TRACE(std::string(damage.name) + ": " + entry.name);
      // Reset before each entry, so the error code read afterwards cannot be left over from the
      // previous one.
      SetLastError(0xdeadbeef);
      EXPECT_TRUE(entry.refused((DHPDEV)bad));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
      // A refusal must not write to the PDEV either, not even to its status.
      EXPECT_EQ(memcmp(before.data(), bad, sizeof(PDEV)), 0);
    }
  }
  // No PDEV at all is refused the same way.
  badSurface.dhpdev = nullptr;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(std::string("NULL: ") + entry.name);
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(entry.refused(nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // The refused DrvDisablePDEV released nothing, so the memory still belongs to the test.
  GlobalFree(bad);
  // The live PDEV was never disturbed by the refused calls.
  EXPECT_NE(DDI(DrvEnableSurface)(good->dhpdev), nullptr);
}

TEST_F(PdevTest, DrawingHooksHandAForeignSurfaceToTheEngine) {
  // A bitmap GDI did not make from this driver's PDEV: its dhpdev is garbage.
  SIZEL size = {64, 8};
  HSURF target = (HSURF)EngCreateBitmap(size, 8, BMF_1BPP, BMF_TOPDOWN, nullptr);
  HSURF source = (HSURF)EngCreateBitmap(size, 8, BMF_1BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(source, nullptr);
  SURFOBJ* dst = EngLockSurface(target);
  SURFOBJ* src = EngLockSurface(source);
  ASSERT_NE(dst, nullptr);
  ASSERT_NE(src, nullptr);
  uint32_t garbage[4] = {1, 2, 3, 4};
  // The hook must recognise that these words are not its PDEV and let the engine draw, instead of
  // failing the call.
  dst->dhpdev = (DHPDEV)garbage;
  memset(dst->pvBits, 0xFF, dst->cjBits);  // white
  memset(src->pvBits, 0x00, src->cjBits);  // black

  // At one bit per pixel, columns 8 to 15 are exactly byte 1 of each row. Only that byte may turn
  // black, and its white neighbours show that the engine kept to the rectangle.
  RECTL rect = {8, 0, 16, 8};
  POINTL origin = {0, 0};
  // 0xCCCC is the plain source copy for both foreground and background, so no brush or mask is
  // needed.
  EXPECT_TRUE(DDI(DrvBitBlt)(dst, src, nullptr, nullptr, nullptr, &rect, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  const uint8_t* row = (const uint8_t*)dst->pvScan0;
  EXPECT_EQ(row[0], 0xFF);
  EXPECT_EQ(row[1], 0x00);
  EXPECT_EQ(row[2], 0xFF);

  // Each lock is released before its surface is deleted.
  EngUnlockSurface(dst);
  EngUnlockSurface(src);
  EngDeleteSurface(target);
  EngDeleteSurface(source);
}

TEST_F(PdevTest, ResetBetweenPagesEndsTheOldPageAndCarriesCounterAndNames) {
  Device* first = EnableDevice();
  ASSERT_NE(first, nullptr);
  const WCHAR* docName = WSTR("Reset document");
  DWORD jobId = StartJob(docName);
  ASSERT_NE(jobId, 0u);
  ASSERT_TRUE(DDI(DrvStartDoc)(first->so, (LPWSTR)docName, jobId));
  ASSERT_TRUE(DDI(DrvStartPage)(first->so));
  ASSERT_TRUE(DDI(DrvSendPage)(first->so));
  ASSERT_TRUE(DDI(DrvStartPage)(first->so));  // page 2 stays open

  Device* second = EnableDevice();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(DDI(DrvResetPDEV)(first->dhpdev, second->dhpdev));
  // The reset closes the open page and ends the job on the old PDEV, so both flags are clear
  // before it is disabled.
  EXPECT_EQ(first->pdev()->Status & (kStatusJobStarted | kStatusPageOpen), 0u);
  // Two pages were started on the old PDEV, and its count moves over; page 3 then brings it to 3,
  // while DocumentPages begins again at 1.
  EXPECT_EQ(second->pdev()->CutCounter, 2u);
  EXPECT_EQ(std::u16string(second->pdev()->DocumentName), std::u16string(docName));
  EXPECT_EQ(second->pdev()->JobId, (int32_t)jobId);
  DisableDevice(first);

  // The new PDEV counts its own pages, so its first page starts a job again.
  ASSERT_TRUE(DDI(DrvStartPage)(second->so));
  EXPECT_EQ(second->pdev()->DocumentPages, 1u);
  EXPECT_EQ(second->pdev()->CutCounter, 3u);
  ASSERT_TRUE(DDI(DrvSendPage)(second->so));
  // DrvStartDoc was never called on the new PDEV. It ends the document with the job id and name
  // taken over in the reset, and its output lands in the same spooler job.
  ASSERT_TRUE(DDI(DrvEndDoc)(second->so, 0));
  std::vector<Packet> packets = SplitPackets(EndJob(jobId));
  // old: job start, page 1, page 2 (closed by the reset); new: job start, page 3, job end.
  ASSERT_EQ(PacketTypes(packets), "030300304");
  EXPECT_EQ(packets[3].payload.rfind("\x1b"
                                     "A"
                                     "\x1b"
                                     "WK",
                                     0),
            0u);
  // Packet 4 closes page 2 and also carries the old job's end, so there is no '4' packet at that
  // point. Packet 5 is the new PDEV's job start and must equal the first one byte for byte.
  EXPECT_EQ(packets[4].payload.back(), 'Z');
  EXPECT_EQ(packets[5].payload, packets[0].payload);
}

}  // namespace
