// The settings backup file: its text, save and load round trips, the older
// files it still reads, the protocol remap, and every file or name it refuses
// without changing anything.
#include "backup_fixture.h"

#include "platform/host_services.h"
#include "settings/font_records.h"
#include "settings/tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// The settings record the golden file is made from.
void KnownSettings(SheetContext* c) {
  // The values differ from one another and include a negative one, so that a key written from the
  // wrong member or without its sign shows up in the text.
  DriverDevMode& dm = c->working.DevMode;
  dm.PaperID = 259;
  dm.Copies = 3;
  dm.VerticalBase = -12;
  dm.HorizonBase2 = 40;
  dm.CutNum = 5;
  dm.SaveKey = 7;
  std::u16string comment = u"ﾛｺﾞ";
  memcpy(dm.SaveComment, comment.c_str(), (comment.size() + 1) * 2);
  dm.PrintSpeed = 4;
  PrinterDataBlock& p = c->working.Printer;
  p.PaperNum = 2;
  // The second paper starts as a copy of the first, so PAPER01 differs from PAPER00 only in name,
  // width and UserDef.
  p.Papers[1] = p.Papers[0];
  std::u16string name = u"小さいラベル";
  // The new name has 6 characters and is copied without a terminator. Without the clearing, the
  // tail of the longer standard name would follow it.
  memset(p.Papers[1].PaperName, 0, sizeof p.Papers[1].PaperName);
  memcpy(p.Papers[1].PaperName, name.c_str(), name.size() * 2);
  p.Papers[1].LabelWidth = 500;
  p.Papers[1].UserDef = 1;
}

// The names are copied without terminators and rely on the zeroed record for them. Kind is not set
// here, so a caller that compares with a loaded record has to set it first.
FontRecord Decoration(const std::u16string& name, int16_t size) {
  FontRecord r = {};
  memcpy(r.RecordName, name.c_str(), name.size() * 2);
  memcpy(r.Deco.DecoFontName, name.c_str(), name.size() * 2);
  std::u16string resident = u"ゴシック";
  memcpy(r.Deco.ResiFontName, resident.c_str(), resident.size() * 2);
  r.Deco.Size = size;
  r.Deco.SizeX = 30;
  r.Deco.SizeY = 40;
  r.Deco.Unit = 2;
  r.Deco.Rotate = 900;
  r.Deco.PrintNum = 1;
  r.Deco.Incriment = -1;
  r.Deco.ActivateData = 4;
  r.Deco.NegativeData = 2;
  return r;
}

// A barcode font of the kind, its kind block filled where the kind stores keys.
FontRecord Barcode(int kind) {
  FontRecord r = {};
  std::string ascii = "BAR" + std::to_string(kind);
  for (size_t i = 0; i < ascii.size(); ++i) r.RecordName[i] = r.Bar.BarFontName[i] = (WCHAR)ascii[i];
  r.Kind = kFontKindBarcode;
  r.Bar.FontCategory = 2;
  r.Bar.BarcodeKind = (int16_t)kind;
  r.Bar.Range = 1;
  r.Bar.PrintNum = 3;
  r.Bar.Incriment = 2;
  r.Bar.ActiveData = 5;
  r.Bar.NegativeData = 1;
  // Each 16-bit word gets its own value, so a key read back into the wrong offset is noticed. Kind
  // 1300 has 13 + 12 = 25 at offset 12, for example.
  for (int offset = 0; offset < 36; offset += 2) {
    if (offset >= 4 && offset < 10) continue;  // not stored
    int16_t v = (int16_t)(kind / 100 + offset);
    memcpy(r.Bar.KindBlock + offset, &v, 2);
  }
  // Replaces the word that the loop has just put at offset 10, so this has to come after it.
  int16_t unit = 1;
  memcpy(r.Bar.KindBlock + 10, &unit, 2);
  return r;
}

// The kind-block bytes that the file carries for a kind: the rest is zeroed
// in both records before comparing.
void KeepStoredKindBytes(FontRecord* r, int stored) {
  // Bytes 4 to 9 are cleared for every kind, then everything from stored to the end of the block.
  // A stored of 0 clears the whole block.
  uint8_t* b = r->Bar.KindBlock;
  memset(b + 4, 0, 6);
  memset(b + stored, 0, kBarcodeKindBlockSize - stored);
}

}  // namespace

TEST_F(BackupTest, SavedFileHasTheSectionsKeysAndNumberForms) {
  SheetContext* c = Context();
  ASSERT_NE(c, nullptr);
  KnownSettings(c);
  // Both values reach the expected text, as PRO=1 and SYNC=1. SYNC also shows as the upper half of
  // ColorAdjust.RedGreenTint: 1 * 65536 + a tint of 0 = 65536.
  SetDword(kUiPrinter, u"PRO", 1);
  SetDword(kUiPrinter, u"SyncPrint", 1);
  ASSERT_TRUE(Save(c, u"C:\\Backup\\golden.ini"));
  EXPECT_EQ(Shown(), std::vector<std::u16string>{});
  // The text is compared whole, so the order of sections and keys, the line ends and the number
  // forms all count. Versions are four hexadecimal digits and the settings are signed decimals. A
  // colour-adjustment key pairs two 16-bit members, the lower half first: RedGamma is 10000 +
  // 10000 * 65536 = 655370000.
  const std::u16string expected = U16(
      "[ﾊﾞｰｼﾞｮﾝ情報]\r\nFileVersion=0003\r\nDriverVersion=0d00\r\nDriverName=QZ907R Label\r\n"
      "[ﾄﾞﾗｲﾊﾞ情報]\r\nPaperID=259\r\nCopies=3\r\nVerticalBase=-12\r\nVerticalBase2=0\r\nHorizonBase=0\r\n"
      "HorizonBase2=40\r\nOrient=1\r\nFlip=0\r\nCutOffset=0\r\nPeelOffset=0\r\nTearOffset=0\r\nPitchOffset=0\r\n"
      "ControlCut=0\r\nEndCut=0\r\nCutNum=5\r\nCutting=0\r\nOverlay=0\r\nSaveKey=7\r\nSaveComment=ﾛｺﾞ\r\n"
      "CallKey=0\r\nPrintMethod=0\r\nPrintSpeed=4\r\nMoveMode=0\r\nPaperEnd=0\r\nEndTear=0\r\nDither=2\r\n"
      "ColorText=1\r\nDouble=1\r\nCompulsorySet=0\r\nPosition=1\r\n"
      "[ﾌﾘｰｻｲｽﾞ用紙]\r\nPaperName=フリーサイズ\r\nPaperKind=1\r\nPaperKind2=1\r\nThickness=4\r\nThickness2=4\r\n"
      "LabelWidth=1110\r\nLabelHeight=1810\r\nGapSize=30\r\nEyeMarkSize=30\r\nUnit=0\r\nPrintableLeft=15\r\n"
      "PrintableTop=0\r\nPrintableWidth=1040\r\nPrintableHeight=1780\r\nUserDef=0\r\n"
      "[ﾃﾞﾊﾞｲｽ情報]\r\nHeadDensity=305\r\nOverlayNum=0\r\nMecha=0\r\n"
      "[ﾊｰﾌﾄｰﾝ情報]\r\nHTInfo.HalfToneFlags=2\r\nHTInfo.HalfTonePatternSize=7\r\nHTInfo.DevPelsDPI=0\r\n"
      "HTInfo.ColorInfo.Red=6810,3050,0\r\nHTInfo.ColorInfo.Green=2260,6550,0\r\nHTInfo.ColorInfo.Blue=1810,500,0\r\n"
      "HTInfo.ColorInfo.Cyan=2000,2450,65534\r\nHTInfo.ColorInfo.Magenta=5210,2100,0\r\n"
      "HTInfo.ColorInfo.Yellow=4750,5100,0\r\nHTInfo.ColorInfo.AlignmentWhite=3324,3474,10000\r\n"
      "HTInfo.ColorInfo.RedGamma=10000\r\nHTInfo.ColorInfo.GreenGamma=10000\r\nHTInfo.ColorInfo.BlueGamma=10000\r\n"
      "HTInfo.ColorInfo.MagentaInCyanDye=1422\r\nHTInfo.ColorInfo.YellowInCyanDye=952\r\n"
      "HTInfo.ColorInfo.CyanInMagentaDye=787\r\nHTInfo.ColorInfo.YellowInMagentaDye=495\r\n"
      "HTInfo.ColorInfo.CyanInYellowDye=324\r\nHTInfo.ColorInfo.MagentaInYellowDye=248\r\n"
      // Each colour-adjustment key holds its member and the next (the last one SYNC).
      "ColorAdjust.Size=24\r\nColorAdjust.Flags=0\r\nColorAdjust.IlluminantIndex=655360000\r\n"
      "ColorAdjust.RedGamma=655370000\r\nColorAdjust.GreenGamma=655370000\r\nColorAdjust.BlueGamma=10000\r\n"
      "ColorAdjust.ReferenceBlack=655360000\r\nColorAdjust.ReferenceWhite=10000\r\nColorAdjust.Contrast=0\r\n"
      "ColorAdjust.Brightness=0\r\nColorAdjust.Colorfulness=0\r\nColorAdjust.RedGreenTint=65536\r\n"
      "[用紙登録数]\r\nPaperNum=2\r\n"
      "[PAPER00]\r\nPaperName=標準ラベル 108 x 178 mm\r\nPaperKind=1\r\nPaperKind2=1\r\nThickness=4\r\n"
      "Thickness2=4\r\nLabelWidth=1110\r\nLabelHeight=1810\r\nGapSize=30\r\nEyeMarkSize=30\r\nUnit=0\r\n"
      "PrintableLeft=15\r\nPrintableTop=0\r\nPrintableWidth=1040\r\nPrintableHeight=1780\r\nUserDef=0\r\n"
      "[PAPER01]\r\nPaperName=小さいラベル\r\nPaperKind=1\r\nPaperKind2=1\r\nThickness=4\r\nThickness2=4\r\n"
      "LabelWidth=500\r\nLabelHeight=1810\r\nGapSize=30\r\nEyeMarkSize=30\r\nUnit=0\r\nPrintableLeft=15\r\n"
      "PrintableTop=0\r\nPrintableWidth=1040\r\nPrintableHeight=1780\r\nUserDef=1\r\n"
      "[装飾ﾌｫﾝﾄ登録数]\r\nDecoFontNum=0\r\n[ﾊﾞｰｺｰﾄﾞﾌｫﾝﾄ登録数]\r\nBarFontNum=0\r\n"
      "[同期印刷]\r\nSYNC=1\r\n[Protocol]\r\nPRO=1\r\n"
      "[TrueTypeFont00]\r\nDecoFontName=CG Times\r\nDecorate=0\r\nRange=0\r\nMode=0\r\nPrintNum=1\r\n"
      "Incriment=1\r\nActivateData=1\r\nNegativeData=0\r\n"
      "[TrueTypeFont01]\r\nDecoFontName=CG Triumvirate\r\nDecorate=0\r\nRange=0\r\nMode=0\r\nPrintNum=1\r\n"
      "Incriment=1\r\nActivateData=1\r\nNegativeData=0\r\n");
  EXPECT_EQ(Text("c/Backup/golden.ini"), expected);
  // Saving again over the file gives the same text: every section is rewritten in place of the old.
  ASSERT_TRUE(Save(c, u"C:\\Backup\\golden.ini"));
  EXPECT_EQ(Text("c/Backup/golden.ini"), expected);
  // The remembered name, whole.
  std::vector<BYTE> name = Stored(u"BackupFile Write Name");
  // The value has a fixed size of 260 bytes, room for 130 UTF-16 units, although this name needs
  // only 42 with its terminator.
  ASSERT_EQ(name.size(), 260u);
  EXPECT_EQ(std::u16string((const char16_t*)name.data()), u"C:\\Backup\\golden.ini");
}

namespace {

// Download fonts as the printer tool stores them: FONT_NUM with the count in
// its second word, and per font its chunks of at most 4,000 codes.
void StoreDownloadFonts(BackupTest* t, HANDLE printer, const std::vector<uint32_t>& codeCounts) {
  // The count goes into the low byte of the second 16-bit word. Font and chunk numbers become a
  // single digit in the value names, so this works for up to nine fonts of up to nine chunks.
  uint8_t number[6] = {0, 0, (uint8_t)codeCounts.size(), 0, 0, 0};
  t->StoreOnPublic(printer, u"FONT_NUM", number, sizeof number);
  for (size_t f = 0; f < codeCounts.size(); ++f) {
    const int d = (int)f + 1;
    StoredFontRecord record = {};
    record.Code[0] = 'A';
    snprintf(record.FaceName, sizeof record.FaceName, "DL%d", d);
    record.CodeCount = codeCounts[f];
    record.Height = 24;
    // Rounds up: 5,000 codes give (5000 + 3999) / 4000 = 2 chunks, 10 codes give 1, and a font
    // without codes gets none.
    const int16_t chunks = (int16_t)((codeCounts[f] + kStoredFontCodesPerChunk - 1) / kStoredFontCodesPerChunk);
    std::u16string base = u"FONT" + std::u16string(1, (char16_t)(u'0' + d));
    t->StoreOnPublic(printer, (base + u"_DATA").c_str(), &record, sizeof record);
    t->StoreOnPublic(printer, (base + u"_CODE_NUM").c_str(), &chunks, sizeof chunks);
    uint32_t left = codeCounts[f];
    for (int c = 1; c <= chunks; ++c) {
      // Full chunks come first and the rest goes into the last one, so 5,000 codes are stored as
      // 4,000 and 1,000.
      const uint32_t n = left < (uint32_t)kStoredFontCodesPerChunk ? left : (uint32_t)kStoredFontCodesPerChunk;
      std::vector<StoredFontCode> codes(n);
      // The first word depends on the chunk and the last on the font, so chunks that are swapped
      // or stored under the wrong font do not compare equal.
      for (uint32_t i = 0; i < n; ++i) codes[i] = {(uint16_t)(i + c), (uint16_t)(i * 3), (uint16_t)d};
      char16_t name[32];
      std::u16string chunk = base + u"_CODE0" + std::u16string(1, (char16_t)(u'0' + c));
      (void)name;
      t->StoreOnPublic(printer, chunk.c_str(), codes.data(), codes.size() * sizeof(StoredFontCode));
      left -= n;
    }
  }
}

// What StoreDownloadFonts writes for two fonts when the first takes two chunks and the second
// takes one. A test that uses this list must keep its code counts to that shape.
const char16_t* const kDownloadValues[] = {u"FONT_NUM",     u"FONT1_DATA", u"FONT1_CODE_NUM", u"FONT1_CODE01",
                                           u"FONT1_CODE02", u"FONT2_DATA", u"FONT2_CODE_NUM", u"FONT2_CODE01"};

// storedEnd is the offset just past the last stored byte and is handed to KeepStoredKindBytes as
// it is.
struct KindCase {
  int kind;
  int storedEnd;  // block bytes the kind's keys cover
};
// Some ends follow from the text that KindFont puts in: 14 + 7 = 21 for kind 1300 and 20 + 9 = 29
// for kind 1900. Kind 4242 stands for one without any keys, so nothing of its block is expected
// back.
const KindCase kKinds[] = {{100, 18},  {300, 18},  {400, 18},  {200, 16},  {600, 16},
                           {700, 16},  {2200, 16}, {2300, 16}, {800, 18},  {500, 28},
                           {900, 28},  {1000, 28}, {1100, 28}, {1200, 28}, {1300, 21},
                           {1400, 28}, {1500, 28}, {1600, 28}, {1700, 24}, {1800, 20},
                           {1900, 29}, {2000, 20}, {2100, 22}, {2500, 20}, {2700, kBarcodeKindBlockSize},
                           {4242, 0}};

// Starts from the number pattern of Barcode and writes text over it for the three kinds handled
// here.
FontRecord KindFont(const KindCase& k) {
  FontRecord r = Barcode(k.kind);
  uint8_t* b = r.Bar.KindBlock;
  // Seven digits fill bytes 14 to 20 completely, with no terminator among them, so a load that
  // kept the last byte for one would lose a digit.
  if (k.kind == 1300) memcpy(b + 14, "1234567", 7);
  if (k.kind == 1900) memcpy(b + 20, "123456789", 9);
  if (k.kind == 2700) {
    // These 16 characters fill bytes 20 to 35, right up to the text that starts at 36, so nothing
    // separates the two fields.
    memcpy(b + 20, "ABCDEFGHIJKLMNOP", 16);
    strcpy((char*)b + 36, "normal text \xC3\xBD\xC4");  // ends in three half-width katakana
  }
  return r;
}

}  // namespace

TEST_F(BackupTest, SaveOnOnePrinterLoadOnAnotherGivesEverythingBack) {
  SheetContext* a = Context();
  ASSERT_NE(a, nullptr);
  KnownSettings(a);
  // These and the lines below move members away from the values the golden text shows, so they can
  // only arrive on the other printer through the file.
  a->working.Printer.HTInfo.ColorInfo.Red.x = 7000;
  a->working.Printer.HTInfo.ColorInfo.Cyan.Y = -3;
  // A negative member shares its 32-bit key with a neighbour. Its sign must not spill into the
  // other half when the two are joined or split.
  a->working.DevMode.ColorAdjust.caContrast = -50;
  a->working.DevMode.ColorAdjust.caRedGreenTint = 20;
  a->working.DevMode.Position = 0;
  a->working.DevMode.CompulsorySet = 1;
  a->decorationFontCount = 2;
  a->decorationFonts[0] = Decoration(u"見出し", 100);
  a->decorationFonts[1] = Decoration(u"Small", 20);
  a->barcodeFontCount = (int16_t)std::size(kKinds);
  for (size_t i = 0; i < std::size(kKinds); ++i) a->barcodeFonts[i] = KindFont(kKinds[i]);
  a->trueTypeFonts[1].Deco.Decorate = 3;
  a->trueTypeFonts[1].Deco.Range = 1;
  a->trueTypeFonts[1].Deco.Incriment = -2;
  // A font of 5,000 codes: its first chunk is larger than one value of the file carries.
  StoreDownloadFonts(this, printer_, {5000, 10});
  SetDword(kUiPrinter, u"PRO", 1);
  SetDword(kUiPrinter, u"SyncPrint", 1);
  ASSERT_TRUE(Save(a, u"C:\\Backup\\copy.ini"));
  // The second part of a split chunk has a key of its own. Finding it proves that this round trip
  // goes through the splitting and joining.
  EXPECT_NE(Text("c/Backup/copy.ini").find(u"FONT1_CODE01_2="), std::u16string::npos);

  HANDLE printerB = SecondPrinter();
  SheetContext* b = Context(printerB, kSecondPrinter);
  ASSERT_NE(b, nullptr);
  // Called only to drop the messages shown so far, so that the next call lists those of the load
  // alone.
  Shown();
  ASSERT_TRUE(Load(b, u"C:\\Backup\\copy.ini"));
  // This message comes with a load that succeeds, so it is no sign of a refusal.
  EXPECT_EQ(Shown(), std::vector<std::u16string>{Message(kMsgFontNamesMayRepeat)});

  // The private part and the printer block, byte for byte.
  EXPECT_EQ(memcmp((const BYTE*)&a->working + sizeof(DEVMODEW), (const BYTE*)&b->working + sizeof(DEVMODEW),
                   sizeof(DriverSettings) - sizeof(DEVMODEW)),
            0);
  EXPECT_EQ(b->working.Printer.PaperNum, 2);
  EXPECT_EQ(b->working.DevMode.ColorAdjust.caRedGreenTint, 20);
  EXPECT_EQ(b->working.DevMode.SYNC, 1);
  ASSERT_EQ(b->decorationFontCount, 2);
  for (int i = 0; i < 2; ++i) {
    FontRecord want = a->decorationFonts[i];
    // Decoration leaves Kind unset and the load fills it in, so the expected record has to be
    // given it before the byte comparison.
    want.Kind = kFontKindDecoration;
    EXPECT_EQ(memcmp(&want, &b->decorationFonts[i], sizeof want), 0) << i;
  }
  ASSERT_EQ(b->barcodeFontCount, (int16_t)std::size(kKinds));
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    SCOPED_TRACE(kKinds[i].kind);
    FontRecord want = a->barcodeFonts[i];
    // Only the expected record is masked. The loaded one is compared as it is, so the load must
    // leave the bytes the file does not carry at zero.
    KeepStoredKindBytes(&want, kKinds[i].storedEnd);
    EXPECT_EQ(memcmp(&want, &b->barcodeFonts[i], sizeof want), 0);
  }
  EXPECT_EQ(memcmp(a->trueTypeFonts, b->trueTypeFonts, sizeof a->trueTypeFonts), 0);
  for (const char16_t* value : kDownloadValues) {
    SCOPED_TRACE(std::string(value, value + std::char_traits<char16_t>::length(value)));
    std::vector<BYTE> want = StoredOn(printer_, value);
    // Without this, a value missing on both printers would compare equal and hide that nothing was
    // copied.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(StoredOn(printerB, value), want);
  }
  // A full chunk of 4,000 codes of 6 bytes each, joined again from the parts in the file.
  EXPECT_EQ(StoredOn(printerB, u"FONT1_CODE01").size(), 24000u);
  EXPECT_EQ(Dword(kSecondPrinter, u"PRO"), 1);
  EXPECT_EQ(Dword(kSecondPrinter, u"SyncPrint"), 1);
  std::vector<BYTE> name = StoredOn(printerB, u"BackupFile Read Name");
  ASSERT_EQ(name.size(), 260u);
  EXPECT_EQ(std::u16string((const char16_t*)name.data()), u"C:\\Backup\\copy.ini");
}

TEST_F(BackupTest, FilesOfOlderDriversStillLoad) {
  // Version 8.10: no Position or CompulsorySet, PRO in the old numbering, a
  // one-byte chunk count, and a paper without Thickness2.
  WriteText("c/Backup/old.ini",
            "[ﾊﾞｰｼﾞｮﾝ情報]\r\nFileVersion=0003\r\nDriverVersion=0810\r\nDriverName=QZ907R\r\n"
            "[ﾄﾞﾗｲﾊﾞ情報]\r\nPaperID=258\r\nCopies=2\r\nVerticalBase=5\r\nVerticalBase2=0\r\nHorizonBase=0\r\n"
            "HorizonBase2=0\r\nOrient=2\r\nFlip=1\r\nCutOffset=0\r\nPeelOffset=0\r\nTearOffset=0\r\n"
            "PitchOffset=0\r\nControlCut=0\r\nEndCut=0\r\nCutNum=1\r\nCutting=0\r\nOverlay=0\r\nSaveKey=0\r\n"
            "CallKey=0\r\nPrintMethod=0\r\nPrintSpeed=2\r\nMoveMode=0\r\nPaperEnd=0\r\nEndTear=0\r\nDither=1\r\n"
            "ColorText=0\r\nDouble=2\r\n[ﾃﾞﾊﾞｲｽ情報]\r\nHeadDensity=305\r\nMecha=0\r\n"
            "[用紙登録数]\r\nPaperNum=25\r\n[PAPER00]\r\nPaperName=旧ラベル\r\nThickness2=0\r\nLabelWidth=800\r\n"
            "[ダウンロードフォント]\r\nFONT_NUM=000001000000\r\nFONT1_CODE_NUM=01\r\n"
            "FONT1_CODE01=410001000200420003000400\r\nFONT1_DATA=" +
                std::string(120, '0') + "02000000" + std::string(72, '0') + "\r\n[Protocol]\r\nPRO=0\r\n");
  SheetContext* c = Context();
  ASSERT_NE(c, nullptr);
  // Set to the opposite of what is expected below, so the load has to put in the defaults for keys
  // the file lacks, not just leave the members alone.
  c->working.DevMode.Position = 0;
  c->working.DevMode.CompulsorySet = 1;
  c->working.Printer.Papers[0].Thickness2 = 0;
  ASSERT_TRUE(Load(c, u"C:\\Backup\\old.ini"));
  const DriverDevMode& dm = c->working.DevMode;
  EXPECT_EQ(dm.Copies, 2);
  EXPECT_EQ(dm.Orient, 2);
  EXPECT_EQ(dm.Dither, 1);
  EXPECT_EQ(dm.Position, 1);
  EXPECT_EQ(dm.CompulsorySet, 0);
  // The file has PRO=0 in the old numbering, which is 2 in the present one. The stored value must
  // get the converted number as well.
  EXPECT_EQ(dm.PRO, 2);
  EXPECT_EQ(Dword(kUiPrinter, u"PRO"), 2);
  EXPECT_EQ(Dword(kUiPrinter, u"SyncPrint"), 0);
  // The file announces 25 papers and the load cuts that to 20. Only PAPER00 has a section, and the
  // missing ones do not make the load fail.
  EXPECT_EQ(c->working.Printer.PaperNum, 20);
  EXPECT_EQ(std::u16string((const char16_t*)c->working.Printer.Papers[0].PaperName), u"旧ラベル");
  EXPECT_EQ(c->working.Printer.Papers[0].LabelWidth, 800);
  // Both the file and the paper had 0 here, so the 3 is what the load puts in place of a zero.
  EXPECT_EQ(c->working.Printer.Papers[0].Thickness2, 3);
  // The chunk count comes back as the 16-bit value the graphics driver reads.
  EXPECT_EQ(StoredOn(printer_, u"FONT1_CODE_NUM"), (std::vector<BYTE>{1, 0}));
  // Two codes of three 16-bit words each, matching the count of 2 in FONT1_DATA.
  EXPECT_EQ(StoredOn(printer_, u"FONT1_CODE01").size(), 12u);
  StoredFontCode codes[2] = {};
  // Reads the codes back through the settings reader, not as raw bytes. The file has the words low
  // byte first, so 4200 is the character 0x42.
  EXPECT_EQ(ReadStoredFontCodes(printer_, kUiPrinter, codes, 2, 1), 2);
  EXPECT_EQ(codes[1].Character, 0x42);
}

TEST_F(BackupTest, AFileWithoutDownloadFontsLeavesThePrintersFonts) {
  StoreDownloadFonts(this, printer_, {10});
  std::vector<BYTE> before = StoredOn(printer_, u"FONT_NUM");
  // The second printer has no download fonts, so the file saved from it has no section for them.
  SheetContext* b = Context(SecondPrinter(), kSecondPrinter);
  ASSERT_TRUE(Save(b, u"C:\\Backup\\nofonts.ini"));
  EXPECT_EQ(Text("c/Backup/nofonts.ini").find(u"ダウンロードフォント"), std::u16string::npos);
  SheetContext* c = Context();
  ASSERT_TRUE(Load(c, u"C:\\Backup\\nofonts.ini"));
  EXPECT_EQ(StoredOn(printer_, u"FONT_NUM"), before);
  // Ten codes of 6 bytes, as stored at the start: the codes must survive, not only the font count.
  EXPECT_EQ(StoredOn(printer_, u"FONT1_CODE01").size(), 60u);
}

TEST_F(BackupTest, ProtocolOfOlderFilesIsRenumbered) {
  struct Case {
    const char* driverVersion;  // nullptr: no DriverVersion key
    const char* pro;            // nullptr: no Protocol section
    int16_t want;
  };
  // Before version 9.00, and also without a version, 0, 1 and 2 become 2, 0 and 1. From 9.00 on
  // the number is kept. Too large a number counts as 2 in either numbering, so 7 gives 2 in a new
  // file, while ff gives 1 in an old one. A missing section gives 0.
  const Case cases[] = {
      {"0810", "0", 2}, {"0810", "1", 0}, {"0810", "2", 1}, {"0810", "ff", 1},    {nullptr, "1", 0},
      {"0900", "1", 1}, {"0900", "0", 0}, {"0d00", "2", 2}, {"0d00", nullptr, 0}, {"0d00", "7", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.driverVersion ? k.driverVersion : "-") + " " + (k.pro ? k.pro : "-"));
    SheetContext* c = Context();
    // Needed on every pass, because the load of the pass before has changed the stored value and
    // the replacement below looks for exactly PRO=1.
    SetDword(kUiPrinter, u"PRO", 1);
    ASSERT_TRUE(Save(c, u"C:\\Backup\\pro.ini"));
    std::string text = Bytes("c/Backup/pro.ini");
    auto replace = [&text](const std::string& from, const std::string& to) {
      size_t at = text.find(from);
      // Stops before npos reaches text.replace, which would throw. It leaves only the lambda, not
      // the test.
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    // A null version removes the whole line, so the key is really absent and not just empty.
    replace("DriverVersion=0d00\r\n", k.driverVersion ? std::string("DriverVersion=") + k.driverVersion + "\r\n" : "");
    replace("[Protocol]\r\nPRO=1\r\n", k.pro ? std::string("[Protocol]\r\nPRO=") + k.pro + "\r\n" : "");
    WriteBytes("c/Backup/pro.ini", text);
    ASSERT_TRUE(Load(c, u"C:\\Backup\\pro.ini"));
    EXPECT_EQ(c->working.DevMode.PRO, k.want);
    // The converted number must reach the printer's stored value as well as the working settings.
    EXPECT_EQ(Dword(kUiPrinter, u"PRO"), k.want);
  }
}

namespace {

// What a load may touch, to compare before and after a refused file.
struct Snapshot {
  std::vector<BYTE> working;
  std::vector<BYTE> decoration, barcode, trueType;
  int decorationCount = 0, barcodeCount = 0;
  std::vector<std::vector<BYTE>> printerData;
  long long pro = 0, sync = 0;
  // A member added here is compared without further work, but Take has to fill it in or it
  // compares equal every time.
  bool operator==(const Snapshot&) const = default;
};

}  // namespace

class BackupRefusalTest : public BackupTest {
 protected:
  Snapshot Take(SheetContext* c) {
    Snapshot s;
    s.working.assign((const BYTE*)&c->working, (const BYTE*)&c->working + sizeof c->working);
    // The whole arrays are taken, not just the counted records, so an entry written past an
    // unchanged count is noticed too.
    s.decoration.assign((const BYTE*)c->decorationFonts, (const BYTE*)(c->decorationFonts + kFontArrayRecords));
    s.barcode.assign((const BYTE*)c->barcodeFonts, (const BYTE*)(c->barcodeFonts + kFontArrayRecords));
    s.trueType.assign((const BYTE*)c->trueTypeFonts, (const BYTE*)(c->trueTypeFonts + 2));
    s.decorationCount = c->decorationFontCount;
    s.barcodeCount = c->barcodeFontCount;
    // Read from printer_, the target of the loads, and not from the second printer that the good
    // file comes from.
    for (const char16_t* v : kDownloadValues) s.printerData.push_back(StoredOn(printer_, v));
    s.pro = Dword(kUiPrinter, u"PRO");
    s.sync = Dword(kUiPrinter, u"SyncPrint");
    return s;
  }
  // A good file from the second printer: other settings, fonts, download fonts, PRO and SYNC.
  std::string GoodFile() {
    HANDLE b = SecondPrinter();
    // 4,100 codes need two chunks and 3 codes need one, so the file carries every value named in
    // kDownloadValues.
    StoreDownloadFonts(this, b, {4100, 3});
    SheetContext* source = Context(b, kSecondPrinter);
    source->working.DevMode.Copies = 9;
    // PRO and SyncPrint are the opposite of what the tests set on the target printer, so a load
    // that applies them cannot go unnoticed.
    SetDword(kSecondPrinter, u"PRO", 0);
    SetDword(kSecondPrinter, u"SyncPrint", 1);
    source->decorationFontCount = 1;
    source->decorationFonts[0] = Decoration(u"Other", 50);
    source->barcodeFontCount = 1;
    source->barcodeFonts[0] = KindFont(kKinds[0]);
    source->trueTypeFonts[0].Deco.Decorate = 5;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a string.
    EXPECT_TRUE(Save(source, u"C:\\Backup\\good.ini"));
    return Bytes("c/Backup/good.ini");
  }
};

TEST_F(BackupRefusalTest, ARefusedFileOrNameChangesNothing) {
  const std::string good = GoodFile();
  // Every case starts from a fresh copy of the good text, so the damage does not add up. Only the
  // first match is replaced.
  auto with = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Cutting the file 1,000 bytes after this point ends it in the middle of the digits of the first
  // chunk.
  const size_t chunk = good.find("FONT1_CODE01=");
  struct Case {
    const char* what;
    std::string bytes;  // the file's bytes; empty: the path alone is the case
    std::u16string path;
    std::vector<DWORD> messages;
  };
  const std::u16string file = u"C:\\Backup\\case.ini";
  // An empty message list means a refusal without any message. Several cases show the font-name
  // message first and are refused only afterwards, so the load must have checked the whole file
  // before it applies anything. In the case of too many fonts, the second word of FONT_NUM reads
  // 0x1000, which is 4,096 fonts. In the one after it, 4,100 codes do not fit into a single chunk
  // of 4,000.
  const std::vector<Case> cases = {
      {"no version section",
       with("[\xCA\xDE\xB0\xBC\xDE\xAE\xDD\x8F\xEE\x95\xF1]", "[Other]"),
       file,
       {kMsgNotThisPrinter}},
      {"another file version", with("FileVersion=0003", "FileVersion=0002"), file, {kMsgWrongFileVersion}},
      {"a required key missing", with("PrintSpeed=", "Speed="), file, {}},
      {"a line cut", good.substr(0, chunk + 1000), file, {kMsgFontNamesMayRepeat}},
      {"a very long value", with("Copies=9", "Copies=" + std::string(300, '9')), file, {kMsgFontNamesMayRepeat}},
      {"a digit that is no hexadecimal", with("FONT1_DATA=", "FONT1_DATA=zz"), file, {kMsgFontNamesMayRepeat}},
      {"too many download fonts",
       with("FONT_NUM=000002000000", "FONT_NUM=000000100000"),
       file,
       {kMsgFontNamesMayRepeat}},
      {"more codes than chunks", with("FONT1_CODE_NUM=02", "FONT1_CODE_NUM=01"), file, {kMsgFontNamesMayRepeat}},
      {"bytes outside code page 932", with("PaperName=", "PaperName=\x85\x40"), file, {kMsgNotThisPrinter}},
      {"no such file", "", u"C:\\Backup\\none.ini", {kMsgNotThisPrinter}},
      {"a directory", "", u"C:\\Backup\\folder.ini", {kMsgNotThisPrinter}},
      {"an unreadable file", "", u"C:\\Backup\\loop.ini", {kMsgNotThisPrinter}},
      {"an empty name", "", u"", {kMsgEnterFileName}},
      {"a blank name", "", u" \x3000 ", {kMsgEnterFileName}},
      {"another extension", "", u"C:\\Backup\\good.txt", {kMsgBadFileName}},
      {"an extension in mixed case", "", u"C:\\Backup\\good.Ini", {kMsgBadFileName}},
      {"only an extension's length", "", u"ini", {kMsgBadFileName}},
      {"a title of 64 characters", "", u"C:\\Backup\\" + std::u16string(60, u'a') + u".ini", {}},
      {"a name outside code page 932", "", u"C:\\Backup\\\xD83D\xDE00.ini", {}},
  };
  CreateDirectoryA("C:\\Backup\\folder.ini", nullptr);
  // The link points to itself, so opening it fails for every user. Permission bits would not stop
  // a test that runs as root.
  ASSERT_EQ(symlink("loop.ini", (root() + "/c/Backup/loop.ini").c_str()), 0);

  // Uses the same value names as the good file but other counts and contents, so a download font
  // overwritten by a refused file is seen.
  StoreDownloadFonts(this, printer_, {4001, 7});
  SetDword(kUiPrinter, u"PRO", 1);
  SetDword(kUiPrinter, u"SyncPrint", 0);
  SheetContext* c = Context();
  ASSERT_NE(c, nullptr);
  KnownSettings(c);
  c->decorationFontCount = 1;
  c->decorationFonts[0] = Decoration(u"Mine", 10);
  // One snapshot serves all cases, since none of them may change anything. After a first failure
  // the later cases can therefore fail for the same reason.
  const Snapshot before = Take(c);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Cases about the path alone have no bytes and leave case.ini as it is.
    if (!k.bytes.empty()) WriteBytes("c/Backup/case.ini", k.bytes);
    Shown();
    EXPECT_FALSE(Load(c, k.path.c_str()));
    std::vector<std::u16string> want;
    for (DWORD id : k.messages) want.push_back(Message(id));
    EXPECT_EQ(Shown(), want);
    EXPECT_TRUE(Take(c) == before);
  }
  // The good file itself loads, and changes what the cases left alone.
  WriteBytes("c/Backup/case.ini", good);
  EXPECT_TRUE(Load(c, file.c_str()));
  EXPECT_EQ(c->working.DevMode.Copies, 9);
  EXPECT_EQ(Dword(kUiPrinter, u"PRO"), 0);
  EXPECT_EQ(Dword(kUiPrinter, u"SyncPrint"), 1);
  // The 3 codes of the good file take 18 bytes, where the target printer had 7 codes in 42 bytes
  // before.
  EXPECT_EQ(StoredOn(printer_, u"FONT2_CODE01").size(), 18u);
}

// Only an administrator with permission loads them, as on the operation-mode
// page: without permission, or as a user who is not an administrator, the
// rest of the file loads and they stay as they were.
TEST_F(BackupRefusalTest, PrinterWideChoicesNeedPermissionAndAnAdministrator) {
  struct Case {
    DWORD mode;
    BOOL administrator;
  };
  // An administrator whose sheet is opened without permission, then a permitted user who is no
  // administrator: each of the two conditions fails once on its own.
  for (const Case& k : {Case{DM_USER_DEFAULT | DM_NOPERMISSION, TRUE}, Case{DM_USER_DEFAULT, FALSE}}) {
    SCOPED_TRACE(k.administrator);
    // Saved before the user is switched, so that only the context and the load below run with the
    // reduced rights.
    GoodFile();
    SetDword(kUiPrinter, u"PRO", 1);
    SetDword(kUiPrinter, u"SyncPrint", 0);
    QzHostSetUserAdministrator(k.administrator);
    SheetContext* c = Context(printer_, kUiPrinter, k.mode);
    ASSERT_NE(c, nullptr);
    // Put in line with the stored values and opposite to the file, which has PRO=0 and SYNC=1.
    c->working.DevMode.PRO = 1;
    c->working.DevMode.SYNC = 0;
    ASSERT_TRUE(Load(c, u"C:\\Backup\\good.ini"));
    QzHostSetUserAdministrator(TRUE);
    // Proves that the file was really applied, so the unchanged values below are not the result of
    // a load that did nothing.
    EXPECT_EQ(c->working.DevMode.Copies, 9);
    EXPECT_EQ(c->working.DevMode.PRO, 1);
    EXPECT_EQ(c->working.DevMode.SYNC, 0);
    EXPECT_EQ(Dword(kUiPrinter, u"PRO"), 1);
    EXPECT_EQ(Dword(kUiPrinter, u"SyncPrint"), 0);
  }
}

TEST_F(BackupTest, LongNamesAreCutBetweenCharactersAndUnwritableFilesFail) {
  SheetContext* c = Context();
  // 40 double-byte characters: 80 bytes, cut to 31 characters (62 bytes).
  std::u16string name(40, u'用');
  memset(c->working.Printer.Papers[0].PaperName, 0, sizeof c->working.Printer.Papers[0].PaperName);
  memcpy(c->working.Printer.Papers[0].PaperName, name.c_str(), name.size() * 2);
  ASSERT_TRUE(Save(c, u"C:\\Backup\\long.ini"));
  // The line break in the search text makes sure that no half of the 32nd character follows the
  // cut.
  EXPECT_NE(Text("c/Backup/long.ini").find(u"PaperName=" + std::u16string(31, u'用') + u"\r\n"), std::u16string::npos);
  ASSERT_TRUE(Load(c, u"C:\\Backup\\long.ini"));
  // The context still held all 40 characters before the load, so the shorter name must also end
  // the field properly.
  EXPECT_EQ(std::u16string((const char16_t*)c->working.Printer.Papers[0].PaperName), std::u16string(31, u'用'));
  EXPECT_FALSE(Save(c, u"C:\\NoSuchFolder\\x.ini"));
}

TEST_F(BackupTest, ABareNameLivesInTheSystemDirectory) {
  SheetContext* c = Context();
  // 表 is 0x95 0x5C in code page 932: its trail byte is a backslash, the name is still bare.
  for (const std::u16string name : {u"bare.ini", u"表.ini"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_TRUE(Save(c, name.c_str()));
    EXPECT_NE(GetFileAttributesW((u"C:\\Windows\\System32\\" + name).c_str()), INVALID_FILE_ATTRIBUTES);
    // Loading by the same bare name shows that save and load look in the same directory.
    EXPECT_TRUE(Load(c, name.c_str()));
  }
}

TEST_F(BackupTest, FontCountsAreClampedAndMissingKeysEndADecorationEntry) {
  SheetContext* c = Context();
  ASSERT_TRUE(Save(c, u"C:\\Backup\\fonts.ini"));
  std::string text = Bytes("c/Backup/fonts.ini");
  std::string sections;
  for (int i = 0; i < 75; ++i) {
    char head[128];
    // Entry 0 lacks Size, which stands between Decorate and SizeX. The other entries are complete
    // up to SizeX.
    snprintf(head, sizeof head, "[DECOFONT%02d]\r\nDecoFontName=F%d\r\nResiFontName=R\r\nDecorate=1\r\n%sSizeX=9\r\n",
             i, i, i == 0 ? "" : "Size=7\r\n");
    sections += head;
  }
  sections += "[BARFONT00]\r\nBarFontName=Zip\r\nBarcodeKind=1300\r\nZipSize=5\r\nZipCode=0123456789\r\n";
  size_t at = text.find("DecoFontNum=0");
  // 13 is the length of "DecoFontNum=0", and 12 below that of "BarFontNum=0", so only the counts
  // change. The announced sections go at the end of the file.
  text.replace(at, 13, "DecoFontNum=75");
  at = text.find("BarFontNum=0");
  text.replace(at, 12, "BarFontNum=1");
  WriteBytes("c/Backup/fonts.ini", text + sections);
  // A marker that is not in the file: still finding 42 after the load shows that SizeX of entry 0
  // was not written.
  c->decorationFonts[0].Deco.SizeX = 42;
  ASSERT_TRUE(Load(c, u"C:\\Backup\\fonts.ini"));
  // Of the 75 announced entries 70 are taken and the others are dropped without refusing the file.
  // The last one taken is F69, whose record name comes from DecoFontName.
  EXPECT_EQ(c->decorationFontCount, 70);
  EXPECT_EQ(std::u16string((const char16_t*)c->decorationFonts[69].RecordName), u"F69");
  EXPECT_EQ(c->decorationFonts[0].Deco.Decorate, 1);
  EXPECT_EQ(c->decorationFonts[0].Deco.SizeX, 42);  // after the missing Size nothing was read
  EXPECT_EQ(c->decorationFonts[1].Deco.SizeX, 9);
  ASSERT_EQ(c->barcodeFontCount, 1);
  // The ten digits are cut to the seven that fit into bytes 14 to 20. The eighth byte compared
  // here must still be zero, so nothing ran over the end of the field.
  EXPECT_EQ(std::string((const char*)c->barcodeFonts[0].Bar.KindBlock + 14, 8), std::string("0123456\0", 8));
  EXPECT_EQ(c->barcodeFonts[0].Kind, kFontKindBarcode);
}
