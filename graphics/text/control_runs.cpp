// Text in the two printer-control faces: a command for the printer, or the
// name of a file whose content goes to the printer as it stands.
#include "graphics/output/append.h"
#include "graphics/barcode/barcode.h"

#include <cstring>

void EmitControlRun(PDEV* pdev, const TextRun* run) {
  FaceRecord face;
  if (!GetFaceRecord(&pdev->Fonts, &face, run->FaceIndex) || (face.Class & 0xFF) != kFaceControl) return;
  const uint32_t length = run->Length > kRunTextBytes ? kRunTextBytes : run->Length;

  if (face.Class & kFaceInline) {
    // The command takes its place among the page's text commands; no position goes with it.
    uint8_t command[1 + kRunTextBytes];
    command[0] = ESC[0];
    std::memcpy(command + 1, run->Text, length);
    AppendOutput(pdev, command, length + 1);
  } else if (face.Class & kFaceFromFile) {
    FilePacketBlock block;
    std::memset(&block, 0, sizeof block);
    block.LengthSpec = kLengthNone;
    block.MaximumBytes = kNoMaximum;
    WCHAR name[kBarcodeFileNameBytes / sizeof(WCHAR)];
    const uint32_t nameBytes = length > sizeof name ? (uint32_t)sizeof name : length;
    std::memcpy(name, run->Text, nameBytes);
    SendBarcodeDataFile(pdev, nullptr, &block, name, nameBytes);
  }
}
