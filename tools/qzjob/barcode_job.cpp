// Barcode fonts and embedded-barcode bitmaps of job files, built from fields
// given by name.
#include "barcode_job.h"

#include "graphics/barcode/kinds.h"

#include <cstddef>
#include <cstring>

namespace qzjob {
namespace {

// Builds barcode font records and bitmaps that carry a barcode header, both from settings given by
// name. The two builders share MakeKindBlock, which settles the barcode kind, looks up each name
// among the fields of that kind and stores its value. A font stores its record fields first,
// because the block takes its default kind from them; a bitmap has no such default. On failure the
// builders return false with a message in error, and the output may already be changed.
constexpr char kMarker[] = "ABCdef123789zZxXyYQ0w1Pr";
// Leaves out the terminating NUL of the literal.
constexpr size_t kMarkerBytes = 24;
constexpr uint16_t kInlineBarcodeCategory = 0x2008;

struct RecordField {
  const char* name;
  size_t offset;  // in the FontRecord
};

// Names are compared exactly, so a job has to spell them as they stand here. In a font these names
// go to the record and are not looked up in the kind block.
const RecordField kRecordFields[] = {
    {"FontCategory", offsetof(FontRecord, Bar.FontCategory)},
    {"BarcodeKind", offsetof(FontRecord, Bar.BarcodeKind)},
    {"Range", offsetof(FontRecord, Bar.Range)},
    {"Mode", offsetof(FontRecord, Bar.Mode)},
    {"PrintNum", offsetof(FontRecord, Bar.PrintNum)},
    {"Incriment", offsetof(FontRecord, Bar.Incriment)},
    {"ActiveData", offsetof(FontRecord, Bar.ActiveData)},
    {"NegativeData", offsetof(FontRecord, Bar.NegativeData)},
};

// The first setting of a name is found here, whereas the storing loops let a later duplicate
// overwrite an earlier one. The pointer refers into the vector.
const FieldSetting* FindSetting(const std::vector<FieldSetting>& fields, const char* name) {
  for (const FieldSetting& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// A 16-bit field takes a number that fits 16 bits, signed or not.
bool StoreWord(uint8_t* at, const FieldSetting& f, std::string& error) {
  if (f.isText || f.number < -32768 || f.number > 65535) {
    error = f.name + " needs a number from -32768 to 65535";
    return false;
  }
  // Negative numbers wrap, so -1 and 65535 store the same bits.
  const uint16_t word = (uint16_t)f.number;
  std::memcpy(at, &word, sizeof word);
  return true;
}

const BarcodeKindField* FindBlockField(int kind, const std::string& name) {
  int count = 0;
  // Common fields are searched first and win over a kind's field of the same name.
  const BarcodeKindField* common = BarcodeCommonFields(&count);
  for (int i = 0; i < count; ++i) {
    if (name == common[i].Name) return &common[i];
  }
  const BarcodeKindField* fields = BarcodeKindFields(kind, &count);
  for (int i = 0; i < count; ++i) {
    if (name == fields[i].Name) return &fields[i];
  }
  return nullptr;
}

bool StoreBlockField(BarcodeKindBlock& block, const BarcodeKindField& field, const FieldSetting& f,
                     std::string& error) {
  uint8_t* at = reinterpret_cast<uint8_t*>(&block) + field.Offset;
  if (!field.Bytes) return StoreWord(at, f, error);
  // Normal keeps its terminator inside the block; the other byte fields are taken as they stand.
  const bool terminated = std::strcmp(field.Name, "Normal") == 0;
  const size_t room = terminated ? field.Size - 1u : field.Size;
  if (!f.isText || f.text.size() > room) {
    error = f.name + " needs a quoted text of at most " + std::to_string(room) + " bytes";
    return false;
  }
  // Clearing the whole field first leaves zeros behind a shorter text and removes what a duplicate
  // setting stored before.
  std::memset(at, 0, field.Size);
  std::memcpy(at, f.text.data(), f.text.size());
  return true;
}

// The kind block from its fields; BarcodeID chooses which names are known.
bool MakeKindBlock(const std::vector<FieldSetting>& fields, int defaultKind, BarcodeKindBlock& block,
                   std::string& error, bool (*isRecordField)(const std::string&)) {
  std::memset(&block, 0, sizeof block);
  // BarcodeID overrides the default. A default of -1 makes it mandatory.
  int kind = defaultKind;
  if (const FieldSetting* id = FindSetting(fields, "BarcodeID")) {
    if (id->isText || id->number < 0 || id->number > 65535) {
      error = "BarcodeID needs a number from 0 to 65535";
      return false;
    }
    kind = (int)id->number;
  }
  if (kind < 0) {
    error = "BarcodeID is missing";
    return false;
  }
  block.BarcodeID = (uint16_t)kind;
  for (const FieldSetting& f : fields) {
    // The font builder has stored these fields already. The bitmap builder passes no filter, so
    // there a name has to be known to the block or the job is refused.
    if (isRecordField != nullptr && isRecordField(f.name)) continue;
    const BarcodeKindField* field = FindBlockField(kind, f.name);
    if (field == nullptr) {
      error = "kind " + std::to_string(kind) + " has no field \"" + f.name + "\"";
      return false;
    }
    if (!StoreBlockField(block, *field, f, error)) return false;
  }
  return true;
}

bool IsRecordField(const std::string& name) {
  for (const RecordField& r : kRecordFields) {
    if (name == r.name) return true;
  }
  return false;
}

// Bytes of the record an embedded header carries: up to the end of the kind's last field.
size_t RecordReach(const BarcodeKindBlock& block) {
  int count = 0;
  const BarcodeKindField* fields = BarcodeKindFields(block.BarcodeID, &count);
  // Starts at the offset of the kind fields, so the part before them is carried even for a kind
  // without fields.
  size_t reach = kBarcodeKindFieldsOffset;
  for (int i = 0; i < count; ++i) {
    size_t end = (size_t)fields[i].Offset + fields[i].Size;
    if (std::strcmp(fields[i].Name, "Normal") == 0) {
      // Normal counts up to its actual text and NUL, not its full size: "ABC" ends 4 bytes after
      // the field's offset.
      end = (size_t)fields[i].Offset + strnlen(block.SqrKind.Normal, sizeof block.SqrKind.Normal - 1) + 1;
    }
    if (end > reach) reach = end;
  }
  return reach;
}

}  // namespace

bool MakeBarcodeFont(const std::u16string& name, const std::vector<FieldSetting>& fields, FontRecord& out,
                     std::string& error) {
  if (name.empty() || name.size() > 32) {
    error = "the barcode font name must have 1 to 32 characters";
    return false;
  }
  std::memset(&out, 0, sizeof out);
  for (size_t i = 0; i < name.size(); ++i) out.RecordName[i] = out.Bar.BarFontName[i] = name[i];
  out.Kind = kFontKindBarcode;
  // Set before the settings are stored, so that a FontCategory in the job replaces it.
  out.Bar.FontCategory = kInlineBarcodeCategory;

  const FieldSetting* kind = FindSetting(fields, "BarcodeKind");
  if (kind == nullptr) {
    error = "a barcode font needs BarcodeKind";
    return false;
  }
  // Has to run before MakeKindBlock, which reads the BarcodeKind stored here.
  for (const FieldSetting& f : fields) {
    for (const RecordField& r : kRecordFields) {
      if (f.name == r.name && !StoreWord(reinterpret_cast<uint8_t*>(&out) + r.offset, f, error)) return false;
    }
  }
  BarcodeKindBlock block;
  // The cast keeps the default kind from being negative, which MakeKindBlock would report as a
  // missing BarcodeID.
  if (!MakeKindBlock(fields, (uint16_t)out.Bar.BarcodeKind, block, error, IsRecordField)) return false;
  std::memcpy(out.Bar.KindBlock, &block, sizeof block);
  return true;
}

bool MakeEmbeddedBarcodeBitmap(int32_t width, int32_t height, const std::vector<FieldSetting>& fields,
                               const std::string& data, int32_t x, int32_t y, BmpImage& out, std::string& error) {
  if (width < 1 || height < 1 || width > 10000 || height > 10000) {
    error = "the bitmap needs a size of 1 to 10000 pixels each way";
    return false;
  }
  // Checked here because both are stored as 16-bit values at the end of the header.
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
    error = "x and y must fit 16 bits";
    return false;
  }
  BarcodeKindBlock block;
  if (!MakeKindBlock(fields, -1, block, error, nullptr)) return false;
  const size_t recordBytes = RecordReach(block);

  out = BmpImage();
  out.width = width;
  out.height = height;
  out.bitsPerPixel = 1;
  out.topDown = false;
  // Rows of one bit per pixel are rounded up to 4 bytes: a width of 33 gives 64 / 32 * 4 = 8.
  out.stride = (uint32_t)((width + 31) / 32 * 4);
  out.colors = {0x000000, 0xFFFFFF};
  const size_t size = (size_t)out.stride * (size_t)height;
  // The 44 bytes are the marker (24), four 32-bit sizes (16) and two 16-bit offsets (4). The size
  // check keeps the copies below inside bits.
  const size_t needed = 44 + recordBytes + data.size();
  if (needed > size) {
    error = "a " + std::to_string(width) + " x " + std::to_string(height) + " bitmap has " + std::to_string(size) +
            " bytes, the barcode header needs " + std::to_string(needed);
    return false;
  }
  // White pixels around the header, which GDI would draw if the driver did not take it.
  out.bits.assign(size, 0xFF);
  uint8_t* at = out.bits.data();
  const int32_t sizes[4] = {width, height, (int32_t)recordBytes, (int32_t)data.size()};
  const int16_t offsets[2] = {(int16_t)x, (int16_t)y};
  // The order is marker, sizes at 24, block at 40, then data and offsets without padding. The
  // block is cut to recordBytes, so a reader needs the stored sizes to find what follows.
  std::memcpy(at, kMarker, kMarkerBytes);
  std::memcpy(at + kMarkerBytes, sizes, sizeof sizes);
  std::memcpy(at + 40, &block, recordBytes);
  std::memcpy(at + 40 + recordBytes, data.data(), data.size());
  std::memcpy(at + 40 + recordBytes + data.size(), offsets, sizeof offsets);
  return true;
}

}  // namespace qzjob
