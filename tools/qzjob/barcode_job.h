// The barcode side of job files: registered barcode fonts and bitmaps that
// carry an embedded barcode.
//   font barcode "NAME" FontCategory=8200 BarcodeKind=400 Unit=0 Height=100 Expand=2 Guide=0 ...
//       a barcode FontRecord; fields of the record (FontCategory, BarcodeKind,
//       Range, Mode, PrintNum, Incriment, ActiveData, NegativeData) and of its
//       kind block (BarcodeID, Rotate, Unit and the kind's own fields) by
//       name; BarcodeID defaults to BarcodeKind, FontCategory to 8200 (inline
//       data); byte fields (ZipCode, Cipher, Normal) take a quoted text
//   barcode-bitmap WIDTH HEIGHT LEFT TOP RIGHT BOTTOM BarcodeID=... FIELD=VALUE ... data="..." [x=N] [y=N]
//       a bottom-up 1-bit bitmap of WIDTH x HEIGHT whose bits begin with the
//       embedded-barcode header (the kind block as far as its kind's fields
//       reach, the data, the offsets x and y), drawn into the rectangle
#pragma once

#include "bmp.h"
#include "settings/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qzjob {

// One NAME=VALUE of a font barcode or barcode-bitmap statement.
struct FieldSetting {
  std::string name;
  bool isText = false;  // a quoted value
  std::string text;
  long long number = 0;
};

// The barcode FontRecord named name; false with the reason for an unknown
// field, a value out of range or a missing BarcodeKind.
bool MakeBarcodeFont(const std::u16string& name, const std::vector<FieldSetting>& fields, FontRecord& out,
                     std::string& error);

// The bitmap of a barcode-bitmap statement; fields are kind-block fields.
bool MakeEmbeddedBarcodeBitmap(int32_t width, int32_t height, const std::vector<FieldSetting>& fields,
                               const std::string& data, int32_t x, int32_t y, BmpImage& out, std::string& error);

}  // namespace qzjob
