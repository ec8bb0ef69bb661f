// A captured run in a barcode face: its text is the barcode's data, or the
// name of the file that holds the data.
#include "graphics/barcode/barcode.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

void EmitBarcodeRun(PDEV* pdev, const TextRun* run) {
  FontManager* fm = &pdev->Fonts;
  FaceRecord face;
  BarcodeFaceRecord barcode;
  if (!GetFaceRecord(fm, &face, run->FaceIndex) || !GetFaceBarcodeRecord(fm, &barcode, run->FaceIndex)) return;

  uint32_t mode = 0;
  if (face.Class & kFaceInline) {
    mode = kBarcodeDataInline;
  } else if (face.Class & kFaceFromFile) {
    mode = kBarcodeDataFile;
  } else {
    return;
  }

  SerialNumberRecord serial;
  const bool numbered = (face.Class & kFaceHasSerial) != 0 && GetFaceSerialRecord(fm, &serial, run->FaceIndex);

  const uint32_t length = run->Length > kRunTextBytes ? kRunTextBytes : run->Length;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[length == 0 ? 1 : length]);
  if (data == nullptr) return;
  std::memcpy(data.get(), run->Text, length);

  // The writer sees the kind block from the record's second word on.
  BarcodeKindBlock kind;
  std::memcpy(&kind, barcode.KindBlock, sizeof kind);
  BuildBarcodeCommand(pdev, &kind, run->StartX, run->StartY, length, data.get(), numbered ? &serial : nullptr, mode);
}
