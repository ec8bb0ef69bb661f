// Splitting of the driver INI's values.
#include "installer/plan/splitters.h"

#include "platform/kernel.h"

#include <cstring>

namespace {

// What a field drops.
enum Drop : unsigned { kKeepAll = 0, kDropBlanks = 1, kDropQuotes = 2 };

// Holds a pointer to the caller's string, not a copy, so that string must outlive the Split call;
// drop combines Drop bits.
struct Field {
  CString* out;
  unsigned drop;
};

// Walks the value; the field after the k-th comma goes to fields[min(k, last)]
// when lastAbsorbs, else to fields[k] while there is one.
void Split(const char* value, const Field* fields, int count, bool lastAbsorbs) {
  if (value == nullptr) return;
  size_t length = std::strlen(value);
  int field = 0;
  for (size_t i = 0; i < length;) {
    // A lead byte is handled together with the byte after it; one at the very end of the value has
    // no partner and counts as a single character.
    bool lead = i + 1 < length && IsDBCSLeadByte((BYTE)value[i]);
    if (!lead && value[i] == ',') {
      ++field;
      ++i;
      continue;
    }
    // With two fields, the "C" of "A,B,C" is field 2: it joins field 1 when lastAbsorbs, giving
    // "BC", and otherwise gets -1 and is skipped.
    int target = field < count ? field : (lastAbsorbs ? count - 1 : -1);
    if (target >= 0) {
      const Field& f = fields[target];
      bool dropped =
          !lead && (((f.drop & kDropBlanks) && value[i] == ' ') || ((f.drop & kDropQuotes) && value[i] == '"'));
      if (!dropped) {
        *f.out += value[i];
        if (lead) *f.out += value[i + 1];
      }
    }
    i += lead ? 2 : 1;
  }
}

}  // namespace

void SplitDriverNameEntry(const char* value, CString& listText, CString& section) {
  const Field fields[] = {{&listText, kKeepAll}, {&section, kDropBlanks}};
  Split(value, fields, 2, true);
}

void SplitMonitorEntry(const char* value, CString& name, CString& dll) {
  const Field fields[] = {{&name, kDropQuotes}, {&dll, kDropBlanks}};
  Split(value, fields, 2, true);
}

void SplitPortMonitorEntry(const char* value, CString& name, CString& dll, CString& kind) {
  const Field fields[] = {{&name, kDropQuotes}, {&dll, kDropBlanks}, {&kind, kDropBlanks}};
  Split(value, fields, 3, false);
}

void SplitWdmEntry(const char* value, CString& sys, CString& inf, CString& folder, CString& kind) {
  const Field fields[] = {{&sys, kDropQuotes}, {&inf, kDropBlanks}, {&folder, kDropBlanks}, {&kind, kDropBlanks}};
  Split(value, fields, 4, false);
}

// An empty field keeps its place: "a.dll,,b.dll" leaves names[1] untouched, and the install loops
// stop at the first empty name. The count is cut to 30, the size of the local array.
void SplitFileList(const char* value, CString* names, int count) {
  Field fields[30];
  if (count > 30) count = 30;
  for (int i = 0; i < count; ++i) fields[i] = {&names[i], kKeepAll};
  Split(value, fields, count, false);
}

// Appends to out, so the caller empties it first; "mon.v2.dll" adds "mon".
void GetNameBeforeDot(const char* name, CString& out) {
  CString text(name);
  int dot = text.Find('.');
  out += dot < 0 ? text : text.Left(dot);
}
