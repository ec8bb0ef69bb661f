// qzjob --caps: every DC_ query through DeviceCapabilitiesW, one line each.
#include "caps.h"

#include "job_file.h"

#include "platform/gdi.h"
#include "platform/spool.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace qzjob {
namespace {

// Tells how the second DeviceCapabilitiesW call fills its buffer. ItemSize turns a value into the
// bytes to reserve per item and Items turns it into the way those bytes are read, so a new value
// needs a case in both. None means that the return value is the whole answer and no second call is
// made.
enum class Output { None, Words, Dwords, Points, Sizes, Resolutions, Names24, Names64 };

struct Query {
  WORD capability;
  const char* name;
  Output output;
};

// The order here is the order of the printed lines. An entry's Output has to match the layout that
// the query writes, since the buffer size is derived from it alone.
const Query kQueries[] = {
    {DC_FIELDS, "DC_FIELDS", Output::None},
    {DC_PAPERS, "DC_PAPERS", Output::Words},
    {DC_PAPERSIZE, "DC_PAPERSIZE", Output::Sizes},
    {DC_MINEXTENT, "DC_MINEXTENT", Output::Sizes},
    {DC_MAXEXTENT, "DC_MAXEXTENT", Output::Sizes},
    {DC_BINS, "DC_BINS", Output::Words},
    {DC_DUPLEX, "DC_DUPLEX", Output::None},
    {DC_SIZE, "DC_SIZE", Output::None},
    {DC_EXTRA, "DC_EXTRA", Output::None},
    {DC_VERSION, "DC_VERSION", Output::None},
    {DC_DRIVER, "DC_DRIVER", Output::None},
    {DC_BINNAMES, "DC_BINNAMES", Output::Names24},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", Output::Resolutions},
    {DC_FILEDEPENDENCIES, "DC_FILEDEPENDENCIES", Output::Names64},
    {DC_TRUETYPE, "DC_TRUETYPE", Output::None},
    {DC_PAPERNAMES, "DC_PAPERNAMES", Output::Names64},
    {DC_ORIENTATION, "DC_ORIENTATION", Output::None},
    {DC_COPIES, "DC_COPIES", Output::None},
    {DC_BINADJUST, "DC_BINADJUST", Output::None},
    {DC_EMF_COMPLIANT, "DC_EMF_COMPLIANT", Output::None},
    {DC_DATATYPE_PRODUCED, "DC_DATATYPE_PRODUCED", Output::Names64},
    {DC_COLLATE, "DC_COLLATE", Output::None},
    {DC_MANUFACTURER, "DC_MANUFACTURER", Output::Names64},
    {DC_MODEL, "DC_MODEL", Output::Names64},
    {DC_PERSONALITY, "DC_PERSONALITY", Output::None},
    {DC_PRINTRATE, "DC_PRINTRATE", Output::None},
    {DC_PRINTRATEUNIT, "DC_PRINTRATEUNIT", Output::None},
    {DC_PRINTERMEM, "DC_PRINTERMEM", Output::None},
    {DC_MEDIAREADY, "DC_MEDIAREADY", Output::Names64},
    {DC_STAPLE, "DC_STAPLE", Output::None},
    {DC_PRINTRATEPPM, "DC_PRINTRATEPPM", Output::None},
    {DC_COLORDEVICE, "DC_COLORDEVICE", Output::None},
    {DC_NUP, "DC_NUP", Output::None},
    {DC_MEDIATYPENAMES, "DC_MEDIATYPENAMES", Output::Names64},
    {DC_MEDIATYPES, "DC_MEDIATYPES", Output::Dwords},
};

// 0.1 mm as millimetres with one decimal.
std::string Millimetres(LONG tenths) {
  // The sign is written apart from the digits because integer division would lose it: -5 tenths
  // gives 0 whole millimetres, yet it must read "-0.5". A value of 2159 gives 215 and 9, so
  // "215.9".
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld.%ld", tenths < 0 ? "-" : "", std::labs(tenths) / 10, std::labs(tenths) % 10);
  return text;
}

std::string Name(const WCHAR* slot, size_t chars) {
  // A name that fills its slot has no terminating NUL, so the scan is bounded by the slot width as
  // well as by the first zero.
  size_t n = 0;
  while (n < chars && slot[n] != 0) ++n;
  return "\"" + Utf16ToUtf8(std::u16string(slot, n)) + "\"";
}

// The items of an output, separated by ", ".
std::string Items(Output output, const std::vector<BYTE>& buffer, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    const BYTE* p = buffer.data();
    switch (output) {
      case Output::Words: {
        WORD w;
        // The buffer is a plain byte vector, so numbers are copied out with memcpy rather than
        // read through a cast pointer, which keeps clear of alignment and aliasing rules.
        std::memcpy(&w, p + i * 2, 2);
        text += std::to_string(w);
        break;
      }
      case Output::Dwords: {
        DWORD d;
        std::memcpy(&d, p + i * 4, 4);
        text += std::to_string(d);
        break;
      }
      case Output::Sizes: {
        POINT pt;
        std::memcpy(&pt, p + i * sizeof(POINT), sizeof(POINT));
        text += Millimetres(pt.x) + " x " + Millimetres(pt.y) + " mm";
        break;
      }
      case Output::Resolutions: {
        LONG xy[2];
        std::memcpy(xy, p + i * sizeof(xy), sizeof(xy));
        text += std::to_string(xy[0]) + " x " + std::to_string(xy[1]) + " dpi";
        break;
      }
      case Output::Names24:
        // Slots have a fixed width whatever the length of the name, so name i starts at i * 24
        // characters; for i = 2 that is character 48, byte 96.
        text += Name(reinterpret_cast<const WCHAR*>(p) + i * 24, 24);
        break;
      case Output::Names64:
        text += Name(reinterpret_cast<const WCHAR*>(p) + i * 64, 64);
        break;
      default:
        break;
    }
  }
  return text;
}

// Bytes per item as Items steps through them: 24 characters of two bytes make 48, 64 make 128, and
// a size or a resolution is a pair of 32-bit numbers. The result 0 for None is not used for a
// buffer, because the caller leaves that output out first.
size_t ItemSize(Output output) {
  switch (output) {
    case Output::Words:
      return 2;
    case Output::Dwords:
      return 4;
    case Output::Sizes:
    case Output::Resolutions:
      return 8;
    case Output::Names24:
      return 48;
    case Output::Names64:
      return 128;
    default:
      return 0;
  }
}

}  // namespace

std::string ListDeviceCapabilities(const std::u16string& printer) {
  std::string lines;
  for (const Query& q : kQueries) {
    // The first call passes no output buffer and only asks for the count or value. An answer of -1
    // drops the query from the listing, while 0 still gives a line, without items.
    int answer = DeviceCapabilitiesW((LPCWSTR)printer.c_str(), nullptr, q.capability, nullptr, nullptr);
    if (answer == -1) continue;
    // The extents answer with one packed size, not a count; bit masks and
    // versions read best in hexadecimal.
    bool extent = q.capability == DC_MINEXTENT || q.capability == DC_MAXEXTENT;
    bool hex = q.capability == DC_FIELDS || q.capability == DC_VERSION || q.capability == DC_DRIVER;
    char value[16];
    std::snprintf(value, sizeof value, hex ? "0x%04X" : "%d", answer);
    std::string line = std::string(q.name) + (extent ? "" : " " + std::string(value));
    int count = extent ? 1 : answer;
    if (q.output != Output::None && count > 0) {
      // The vector starts zeroed and holds exactly the number of items that the first answer
      // announced.
      std::vector<BYTE> buffer((size_t)count * ItemSize(q.output));
      int again = DeviceCapabilitiesW((LPCWSTR)printer.c_str(), nullptr, q.capability, (LPWSTR)buffer.data(), nullptr);
      // Items are listed only if the second call repeats the first answer, since count and buffer
      // were both sized from that one. Otherwise the line keeps just its name and count.
      if (again == answer) line += (extent ? " " : ": ") + Items(q.output, buffer, count);
    }
    lines += line + "\n";
  }
  return lines;
}

}  // namespace qzjob
