// Captured runs in barcode faces and in the two printer-control faces, with
// the faces as the font directory builds them from the printer data.
#include "barcode_fixture.h"

#include <cstring>

namespace {

// Checks what reaches the printer when text is drawn in a printer-control face or a barcode face.
// Each test builds the font directory, looks a face up by name and hands a run carrying that face
// index to EmitControlRun or EmitBarcodeRun; the bytes sent are then compared with the expected
// packets. The face alone decides whether text is a command, the path of a file to send, or
// barcode data. BuildDirectory has to come before a lookup, because the indexes come from the
// directory.
const char kCommandFace[] = "KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)";
const char kFileFace[] = "KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)";

TEST_F(BarcodeTest, CommandFaceSendsItsTextAsACommand) {
  BuildDirectory();
  const uint16_t face = Face(U16(kCommandFace));
  ASSERT_NE(face, kFaceIndexNone);
  const TextRun run = Run(face, 300, 400, "A1V00100H0200");
  EmitControlRun(pdev_, &run);
  EXPECT_EQ(Sent(), packet('0', esc("A1V00100H0200")));
}

TEST_F(BarcodeTest, FileFaceSendsTheFileNamedByTheFirst255Characters) {
  BuildDirectory();
  const uint16_t face = Face(U16(kFileFace));
  ASSERT_NE(face, kFaceIndexNone);
  const std::u16string path = U16("C:\\ctl\\") + std::u16string(248, u'f');
  ASSERT_EQ(path.size(), 255u);
  WriteHostFile(path.c_str(), esc("A") + esc("CS6") + esc("Z"));

  // The path takes 7 + 248 = 255 characters and 45 x's follow, so the run holds 300 UTF-16 units,
  // or 600 bytes. The file is found only if the name is cut at 255.
  const TextRun run = Run(face, 0, 0, Utf16Bytes(path + std::u16string(45, u'x')));
  ASSERT_EQ(run.Length, 600);
  EmitControlRun(pdev_, &run);
  EXPECT_EQ(pdev_->PacketType, '0');
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', esc("A") + esc("CS6") + esc("Z"))));
  EXPECT_EQ(pdev_->Status & kStatusWriteError, 0u);
}

TEST_F(BarcodeTest, ControlRunInAnotherFaceSendsNothing) {
  BuildDirectory();
  const TextRun run = Run(Face(U16("KOVA X22")), 0, 0, "A1V00100H0200");
  EmitControlRun(pdev_, &run);
  const TextRun lost = Run(kFaceIndexNone, 0, 0, "A1V00100H0200");
  EmitControlRun(pdev_, &lost);
  EXPECT_EQ(Sent(), "");
}

TEST_F(BarcodeTest, BarcodeFacesSendTheirRunsByClass) {
  FontRecord numbered = BarcodeFont(u"JAN serial", 0x2008, Jan13());
  numbered.Bar.Range = 1;
  numbered.Bar.Mode = 0;
  numbered.Bar.PrintNum = 5;
  numbered.Bar.Incriment = 1;
  numbered.Bar.ActiveData = 2;
  numbered.Bar.NegativeData = 0;
  BuildDirectory({BarcodeFont(u"JAN inline", 0x2008, Jan13()), BarcodeFont(u"JAN file", 0x4008, Jan13()), numbered,
                  BarcodeFont(u"JAN nowhere", 0x0008, Jan13())});
  WriteHostFile(WSTR("C:\\data\\jan.txt"), "4901234567894");

  const TextRun inlineRun = Run(Face(u"JAN inline"), 50, 80, "490123456789412");
  const TextRun fileRun = Run(Face(u"JAN file"), 50, 80, Utf16Bytes(u"C:\\data\\jan.txt"));
  const TextRun serialRun = Run(Face(u"JAN serial"), 50, 80, "4901234567894");
  const TextRun nowhereRun = Run(Face(u"JAN nowhere"), 50, 80, "4901234567894");
  const TextRun textRun = Run(Face(u"KOVA X22"), 50, 80, "4901234567894");
  for (const TextRun* run : {&inlineRun, &fileRun, &serialRun, &nowhereRun, &textRun}) {
    ASSERT_NE(run->FaceIndex, kFaceIndexNone);
    EmitBarcodeRun(pdev_, run);
  }
  const std::string jan = esc("B302120") + "4901234567894";
  // Five runs give three packets: the "nowhere" and text faces add nothing. The inline run has 15
  // digits, of which 13 are sent, and PrintNum 5, Incriment 1 and ActiveData 2 come out as 0005,
  // +0001 and 02.
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', Position(50, 80) + jan + Position(50, 80)) + packet('0', jan) +
                                 packet('0', Position(50, 80) + esc("F0005+0001,02,00,0") + jan)));
}

}  // namespace
