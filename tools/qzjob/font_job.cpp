// Decoration fonts of job files, built from the record's fields given by name.
#include "font_job.h"

#include "job_file.h"

#include <cstddef>
#include <cstring>

namespace qzjob {
namespace {

constexpr size_t kNameChars = 32;

// Ties a field name of the job file to the place of its 16-bit value, so that one loop can set
// every numeric field.
struct NumberField {
  const char* name;
  size_t offset;  // of an i16 in the FontRecord
};

// The names are matched exactly, letter case included, and must keep the spelling that job files
// use. An entry may only point at a 16-bit field, because MakeDecorationFont writes two bytes at
// the offset.
const NumberField kNumberFields[] = {
    {"Decorate", offsetof(FontRecord, Deco.Decorate)},
    {"Size", offsetof(FontRecord, Deco.Size)},
    {"SizeX", offsetof(FontRecord, Deco.SizeX)},
    {"SizeY", offsetof(FontRecord, Deco.SizeY)},
    {"ExpandX", offsetof(FontRecord, Deco.ExpandX)},
    {"ExpandY", offsetof(FontRecord, Deco.ExpandY)},
    {"Unit", offsetof(FontRecord, Deco.Unit)},
    {"Pitch", offsetof(FontRecord, Deco.Pitch)},
    {"Rotate", offsetof(FontRecord, Deco.Rotate)},
    {"ColorRevolution", offsetof(FontRecord, Deco.ColorRevolution)},
    {"Smoothing", offsetof(FontRecord, Deco.Smoothing)},
    {"Bold", offsetof(FontRecord, Deco.Bold)},
    {"OutlineStyle", offsetof(FontRecord, Deco.OutlineStyle)},
    {"Range", offsetof(FontRecord, Deco.Range)},
    {"Mode", offsetof(FontRecord, Deco.Mode)},
    {"PrintNum", offsetof(FontRecord, Deco.PrintNum)},
    {"Incriment", offsetof(FontRecord, Deco.Incriment)},
    {"ActivateData", offsetof(FontRecord, Deco.ActivateData)},
    {"NegativeData", offsetof(FontRecord, Deco.NegativeData)},
};

// Takes the slot as a reference to an array, so sizeof covers the whole slot and a slot of another
// length does not compile. Lengths count UTF-16 units. A name of exactly 32 fills the slot and
// leaves no terminating zero; a shorter one is padded with zeros.
bool SetName(WCHAR (&to)[kNameChars], const std::u16string& name, const char* what, std::string& error) {
  if (name.empty() || name.size() > kNameChars) {
    error = std::string(what) + " must have 1 to 32 characters";
    return false;
  }
  std::memset(to, 0, sizeof to);
  std::memcpy(to, name.data(), name.size() * sizeof(WCHAR));
  return true;
}

}  // namespace

bool MakeDecorationFont(const std::u16string& name, const std::vector<FieldSetting>& fields, FontRecord& out,
                        std::string& error) {
  // Clearing the record first is what makes every field that is not given 0. On a failure further
  // down, out stays partly filled and must not be used.
  std::memset(&out, 0, sizeof out);
  out.Kind = kFontKindDecoration;
  if (!SetName(out.RecordName, name, "the decoration font name", error)) return false;
  std::memcpy(out.Deco.DecoFontName, out.RecordName, sizeof out.RecordName);
  bool resident = false;
  for (const FieldSetting& f : fields) {
    // Handled ahead of the number table because it is the one field that takes text; the flag set
    // here is tested after the loop.
    if (f.name == "ResiFontName") {
      std::u16string text;
      if (!f.isText || !Utf8ToUtf16(f.text, text)) {
        error = "ResiFontName needs a quoted printer font name";
        return false;
      }
      if (!SetName(out.Deco.ResiFontName, text, "ResiFontName", error)) return false;
      resident = true;
      continue;
    }
    const NumberField* field = nullptr;
    for (const NumberField& n : kNumberFields) {
      if (f.name == n.name) field = &n;
    }
    if (field == nullptr) {
      error = "unknown decoration font field \"" + f.name + "\"";
      return false;
    }
    // The range is that of int16_t, so the cast below loses nothing: 32767 is accepted and 32768
    // refused. A field given twice keeps its last value.
    if (f.isText || f.number < -32768 || f.number > 32767) {
      error = f.name + " needs a number from -32768 to 32767";
      return false;
    }
    const int16_t value = (int16_t)f.number;
    std::memcpy(reinterpret_cast<uint8_t*>(&out) + field->offset, &value, sizeof value);
  }
  if (!resident) {
    error = "a decoration font needs ResiFontName";
    return false;
  }
  return true;
}

}  // namespace qzjob
