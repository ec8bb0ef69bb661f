// The run of one sheet script. The host calls the actor with every modal
// window it shows (the sheet, then each dialog opened from it); the actor
// plays statements from one shared cursor until its window closes, so a
// statement that opens a dialog is followed by the statements for that
// dialog, played inside its modal loop, and the sheet's go on after it.
#include "run.h"

#include "shot.h"
#include "stored_settings.h"
#include "text.h"

#include "platform/comctl.h"
#include "platform/compstui.h"
#include "platform/ddiui.h"
#include "platform/host_user.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/user.h"
#include "settings/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace qzui {
namespace {

// Plays a script against a driver's property sheet and prints what happened. Run handles the
// statements outside any window; Open makes a modal call, during which the host calls Act for each
// window, and both loops advance the same next_. Answers are queued in the host before the action
// that needs them, and CheckAnswersTaken then makes sure they were used. Open also compares the
// printer's stored state before and after the sheet. The first failure is kept in exit_ and
// failure_ and ends the loops.
constexpr BYTE kUntouched = 0xAB;  // fills the DEVMODE out buffer, so a sheet that hands nothing back shows

std::string Hex(uint32_t value, int digits) {
  char text[16];
  // digits is a minimum width: 5 with four digits gives 0x0005, and a larger number is not cut.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// A UTF-8 text in quotes, '"', '\' and control characters escaped as the
// script writes them.
std::string Quote(const std::u16string& text) {
  std::string utf8 = qztools::Utf16ToUtf8(text);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if ((unsigned char)c < 0x20) {
      // Hex gives 0x0A for a line feed and substr drops the 0x, which leaves \x0A. The cast in the
      // test keeps UTF-8 bytes from 0x80 up out of this branch where char is signed.
      out += "\\x" + Hex((unsigned char)c, 2).substr(2);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ButtonName(LONG_PTR id) {
  static const char* names[] = {nullptr, "IDOK", "IDCANCEL", "IDABORT", "IDRETRY", "IDIGNORE", "IDYES", "IDNO"};
  // Ids 1 to 7 index the table, whose entry 0 is only a filler; 0 and other ids are printed as
  // numbers.
  if (id >= 1 && id <= 7) return names[id];
  return std::to_string((long long)id);
}

// MB_ type bits by name, what is left in hex.
std::string BoxType(DWORD type) {
  static const char* buttons[] = {"MB_OK",          "MB_OKCANCEL", "MB_ABORTRETRYIGNORE",
                                  "MB_YESNOCANCEL", "MB_YESNO",    "MB_RETRYCANCEL"};
  static const std::pair<DWORD, const char*> icons[] = {{MB_ICONHAND, "MB_ICONHAND"},
                                                        {MB_ICONQUESTION, "MB_ICONQUESTION"},
                                                        {MB_ICONEXCLAMATION, "MB_ICONEXCLAMATION"},
                                                        {MB_ICONASTERISK, "MB_ICONASTERISK"}};
  std::string out;
  // The button set is a number in the low bits and not a group of flags, so it can index the
  // table; 6 and above have no entry and show in hex.
  DWORD kind = type & MB_TYPEMASK;
  out = kind < 6 ? buttons[kind] : Hex(kind, 1);
  DWORD rest = type & ~(DWORD)MB_TYPEMASK;
  for (const auto& icon : icons) {
    // The icon is one value within its mask, so the whole field is compared: type 0x34 gives
    // MB_YESNO|MB_ICONEXCLAMATION. Testing single bits would take 0x30 for a hand and a question
    // mark together.
    if ((rest & MB_ICONMASK) == icon.first) {
      out += std::string("|") + icon.second;
      rest &= ~(DWORD)MB_ICONMASK;
    }
  }
  // A name that is printed takes its bits out of rest, so only bits without a name reach the hex
  // at the end. The first default button is 0 and is not printed.
  if ((rest & MB_DEFMASK) == MB_DEFBUTTON2) out += "|MB_DEFBUTTON2", rest &= ~(DWORD)MB_DEFMASK;
  if ((rest & MB_DEFMASK) == MB_DEFBUTTON3) out += "|MB_DEFBUTTON3", rest &= ~(DWORD)MB_DEFMASK;
  if (rest & MB_SETFOREGROUND) out += "|MB_SETFOREGROUND", rest &= ~(DWORD)MB_SETFOREGROUND;
  if (rest != 0) out += "|" + Hex(rest, 1);
  return out;
}

const char* SheetName(SheetKind kind) {
  switch (kind) {
    case SheetKind::Preferences:
      return "printing preferences";
    case SheetKind::Document:
      return "document properties";
    case SheetKind::Advanced:
      return "advanced document properties";
    case SheetKind::Printer:
      return "printer properties";
  }
  return "";
}

// One printer-data value as stored.
struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  // The type counts as well: the same bytes stored under another type are a change.
  bool operator==(const StoredValue& o) const { return type == o.type && bytes == o.bytes; }
};

// What the sheet may change: the printer's data and its default DEVMODE.
struct PrinterState {
  std::map<std::u16string, StoredValue> data;
  // Empty when the printer has no default DEVMODE.
  std::vector<BYTE> devmode;
};

// Closes the handle when the scope ends, which covers the early returns of the functions that use
// it. Copying is deleted because two owners would close the same handle twice.
struct Printer {
  HANDLE handle = nullptr;
  Printer() = default;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  ~Printer() {
    if (handle != nullptr) ClosePrinter(handle);
  }
};

// The same ownership rule as Printer, for a registry key.
struct Key {
  HKEY handle = nullptr;
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (handle != nullptr) RegCloseKey(handle);
  }
};

bool ReadPrinterState(const std::u16string& printer, PrinterState& state, std::string& failure) {
  state = PrinterState();
  // The values are enumerated from the registry, so those whose names this code does not know are
  // seen too.
  std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printer + u"\\PrinterDriverData";
  Key key;
  LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key.handle);
  if (rc == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      // A registry value name has at most 16383 characters, so this holds the longest one with its
      // ending zero.
      WCHAR name[16384];
      // Set afresh in each round, because the call replaces it with the length of the name found,
      // without the ending zero.
      DWORD chars = 16384;
      DWORD type = 0;
      DWORD size = 0;
      // Asks for name, type and size only; the data follows in a second call, once the buffer has
      // the right length.
      rc = RegEnumValueW(key.handle, i, name, &chars, nullptr, &type, nullptr, &size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) {
        failure = "RegEnumValueW failed (error " + std::to_string(rc) + ")";
        return false;
      }
      StoredValue value;
      value.type = type;
      value.bytes.resize(size);
      DWORD got = size;
      std::u16string valueName(name, chars);
      rc = RegQueryValueExW(key.handle, valueName.c_str(), nullptr, &type, size == 0 ? nullptr : value.bytes.data(),
                            &got);
      // A value that no longer has the size just enumerated counts as a failure, since the buffer
      // would not hold exactly that value.
      if (rc != ERROR_SUCCESS || got != size) {
        failure = "RegQueryValueExW failed (error " + std::to_string(rc) + ")";
        return false;
      }
      state.data[valueName] = std::move(value);
    }
  } else if (rc != ERROR_FILE_NOT_FOUND) {
    // A key that is not found does not come here: such a printer has no data yet, and state.data
    // stays empty.
    failure = "RegOpenKeyExW failed (error " + std::to_string(rc) + ")";
    return false;
  }
  Printer h;
  if (!OpenPrinterW((LPWSTR)printer.c_str(), &h.handle, nullptr)) {
    failure = "OpenPrinterW failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  DWORD needed = 0;
  // Made without a buffer only to learn needed, so its own failure is expected and the result is
  // not looked at.
  GetPrinterW(h.handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterW(h.handle, 2, info.data(), needed, &needed)) {
    failure = "GetPrinterW failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  if (dm != nullptr) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    // pDevMode points into info, which is gone after the return, so the bytes are copied. The
    // length is the public part plus the driver's own part behind it.
    state.devmode.assign(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
  }
  return true;
}

long long FieldNumber(const BYTE* base, const qztools::DevModeField& f) {
  const BYTE* p = base + f.offset;
  switch (f.type) {
    case qztools::FieldType::Int16:
      // Numbers are put together byte by byte, low byte first, so a field may lie at any
      // alignment. The cast restores the sign: FF FF is -1 here and 65535 as UInt16.
      return (int16_t)(p[0] | p[1] << 8);
    case qztools::FieldType::UInt16:
      return (uint16_t)(p[0] | p[1] << 8);
    case qztools::FieldType::Int32:
      return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
    case qztools::FieldType::UInt32:
      return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    case qztools::FieldType::Text:
      break;
  }
  return 0;
}

std::string FieldValue(const BYTE* base, const qztools::DevModeField& f) {
  if (f.type != qztools::FieldType::Text) {
    long long v = FieldNumber(base, f);
    // dmFields is a set of bits and is easier to read in hex; other numbers are printed in
    // decimal.
    return f.name == std::string("dmFields") ? Hex((uint32_t)v, 8) : std::to_string(v);
  }
  std::u16string text;
  // Ends at the first zero, or after f.chars units when the text fills its field without one.
  for (uint32_t i = 0; i < f.chars; ++i) {
    char16_t c = (char16_t)(base[f.offset + 2 * i] | base[f.offset + 2 * i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return Quote(text);
}

// The fields that differ, one line each: "  FIELD OLD -> NEW". offsetBase
// is subtracted from the table's offsets (the PrinterDataBlock rows count
// from the start of the whole settings record).
std::vector<std::string> FieldChanges(const std::vector<qztools::DevModeField>& fields, const BYTE* before,
                                      const BYTE* after, uint32_t from, uint32_t to, const std::string& indent) {
  // The display fields share their bytes with printer fields (DEVMODEW's
  // unions): a change shows once, by the printer field's name.
  static const char* const kDisplayAliases[] = {"dmPosition.x", "dmPosition.y", "dmDisplayOrientation",
                                                "dmDisplayFixedOutput", "dmDisplayFlags"};
  std::vector<std::string> lines;
  for (const qztools::DevModeField& f : fields) {
    // from is included and to is not, so neighbouring parts of one table do not share a row.
    if (f.offset < from || f.offset >= to) continue;
    if (std::any_of(std::begin(kDisplayAliases), std::end(kDisplayAliases),
                    [&](const char* alias) { return std::strcmp(alias, f.name) == 0; })) {
      continue;
    }
    qztools::DevModeField local = f;
    // Both buffers start at from: with from 1000, a field at 1012 is read at byte 12 of each.
    local.offset -= from;
    std::string a = FieldValue(before, local);
    std::string b = FieldValue(after, local);
    // The printed forms are compared and not the bytes, so leftovers behind a text's ending zero
    // do not show as a change.
    if (a != b) lines.push_back(indent + f.name + " " + a + " -> " + b);
  }
  return lines;
}

std::string ValueText(const StoredValue& v) {
  switch (v.type) {
    case REG_DWORD:
      // A REG_DWORD of another length leaves the switch and is described below by its type number
      // and bytes.
      if (v.bytes.size() == 4) {
        return "REG_DWORD " + std::to_string((uint32_t)v.bytes[0] | (uint32_t)v.bytes[1] << 8 |
                                             (uint32_t)v.bytes[2] << 16 | (uint32_t)v.bytes[3] << 24);
      }
      break;
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::u16string text;
      // An odd last byte makes no whole character and is ignored.
      for (size_t i = 0; i + 1 < v.bytes.size(); i += 2) {
        char16_t c = (char16_t)(v.bytes[i] | v.bytes[i + 1] << 8);
        if (c == 0) break;
        text += c;
      }
      return std::string(v.type == REG_SZ ? "REG_SZ " : "REG_EXPAND_SZ ") + Quote(text);
    }
    default:
      break;
  }
  std::string out = (v.type == REG_BINARY ? std::string("REG_BINARY") : "type " + std::to_string(v.type)) + " " +
                    std::to_string(v.bytes.size()) + " bytes";
  // Values of up to 16 bytes are spelled out; longer ones show only their length.
  if (v.bytes.size() <= 16) {
    out += ":";
    for (BYTE b : v.bytes) out += " " + Hex(b, 2).substr(2);
  }
  return out;
}

// What changed of one value, after its name.
std::vector<std::string> ValueChanges(const std::u16string& name, const StoredValue* before, const StoredValue* after) {
  std::string head = "  " + Quote(name);
  // A null pointer stands for a value that is not there, so at most one of the two may be null.
  if (before == nullptr) return {head + " added: " + ValueText(*after)};
  if (after == nullptr) return {head + " removed (was " + ValueText(*before) + ")"};
  // Comparing by field needs a whole PrinterDataBlock on both sides; another type or size gets the
  // general line further down.
  if (name == u"Private DevMode" && before->type == REG_BINARY && after->type == REG_BINARY &&
      before->bytes.size() == sizeof(PrinterDataBlock) && after->bytes.size() == sizeof(PrinterDataBlock)) {
    // In the settings table the block's rows begin where DriverDevMode ends, so this range picks
    // them and skips the DEVMODE rows.
    std::vector<std::string> lines = FieldChanges(qztools::SettingsFields(), before->bytes.data(), after->bytes.data(),
                                                  sizeof(DriverDevMode), sizeof(DriverSettings), "    ");
    // PrintChanges skips equal values, so an empty list means a difference that the listed fields
    // do not show.
    if (lines.empty()) lines.push_back("    (bytes outside the named fields)");
    lines.insert(lines.begin(), head + ":");
    return lines;
  }
  std::string line = head + " " + ValueText(*before) + " -> " + ValueText(*after);
  // For values over 16 bytes both sides print only a length, so equal lengths would look like no
  // change. The count and the first offset show that there is one.
  if (before->bytes.size() == after->bytes.size() && before->bytes.size() > 16) {
    size_t first = 0;
    size_t count = 0;
    // Walking down from the end leaves first at the lowest position: with differences at 20 and 5
    // it ends as 5, with a count of 2.
    for (size_t i = before->bytes.size(); i-- > 0;) {
      if (before->bytes[i] != after->bytes[i]) first = i, ++count;
    }
    line += " (" + std::to_string(count) + " bytes differ, the first at " + Hex((uint32_t)first, 4) + ")";
  }
  return {line};
}

class Runner {
 public:
  Runner(const Script& script, const RunOptions& options, std::ostream& out)
      : statements_(script.statements), options_(options), out_(out) {}

  int Run(RunFailure& failure) {
    qzhost::UiReset();
    // The actor captures this, so the Runner must exist for as long as the host may show a window.
    qzhost::UiSetActor([this](HWND window) { Act(window); });
    // While Open runs, Act moves next_ on, so this loop continues after the last statement that
    // the windows used.
    while (exit_ == kExitOk && next_ < statements_.size()) {
      const Statement& s = statements_[next_++];
      switch (s.kind) {
        case StatementKind::Printer:
          printer_ = s.text;
          // Set-up waits until Ready is called for a statement that needs the printer; it is
          // repeated even if the script names the same printer again.
          ready_ = false;
          break;
        case StatementKind::Access:
          administer_ = s.administer;
          break;
        case StatementKind::DevMode:
          // The assignments collect over several statements until the next document sheet applies
          // them.
          devmode_.insert(devmode_.end(), s.assignments.begin(), s.assignments.end());
          break;
        case StatementKind::Stored: {
          std::string why;
          // Ready takes the set-up lock itself and has released it on return, so it must be called
          // before the lock below is taken.
          if (!Ready()) break;
          qztools::SetUpLock lock;
          if (!qztools::StoreSettings(printer_, s.assignments, why)) CallFailed(s.line, why);
          break;
        }
        case StatementKind::Open:
          Open(s);
          break;
        default:
          ScriptFailed(s.line, s.source + ": no sheet or dialog is open");
          break;
      }
    }
    qzhost::UiReset();
    failure = failure_;
    return exit_;
  }

 private:
  // A named answer the script gave, waiting for its box.
  struct Pending {
    // The script line named in the error when no box takes this answer.
    int line = 0;
    std::u16string path;  // file dialogs: the name answered, empty for Cancel
  };

  bool Failed() const { return exit_ != kExitOk; }
  void ScriptFailed(int line, const std::string& message) { Fail(kExitScriptError, line, message); }
  void CallFailed(int line, const std::string& message) { Fail(kExitCallFailed, line, message); }
  void Fail(int code, int line, const std::string& message) {
    // The first failure wins, because later ones may only follow from it.
    if (Failed()) return;
    exit_ = code;
    failure_.line = line;
    failure_.message = message;
  }

  // The package and the printer, once for each printer the script names.
  bool Ready() {
    if (ready_) return true;
    qztools::SetUpLock lock;
    std::string why;
    if (!qztools::SetUpMachine(options_.modules, printer_, why)) {
      CallFailed(0, why);
      return false;
    }
    ready_ = true;
    return true;
  }

  // Prints what was shown since the last call, and keeps the script's
  // answers in step with the host's queues (each box takes the first answer
  // waiting, if any).
  void FlushEvents() {
    const std::vector<qzhost::UiEvent>& events = qzhost::UiEvents();
    // seen_ remembers how far the host's event list has been printed, so an event comes out once
    // however often this is called.
    for (; seen_ < events.size(); ++seen_) {
      const qzhost::UiEvent& e = events[seen_];
      if (e.kind == "MessageBox") {
        // The host used up its first queued answer for this box, so the copy drops its first one
        // too. What stays in boxes_ are the answers that no box has taken.
        if (!boxes_.empty()) boxes_.pop_front();
        out_ << "message box " << Quote(e.text) << " caption " << Quote(e.caption) << " " << BoxType(e.type) << " -> "
             << ButtonName(e.answer) << "\n";
      } else if (e.kind == "MessageBeep") {
        out_ << "message beep " << Hex(e.type, 8) << "\n";
      } else if (e.kind == "Dialog") {
        out_ << "dialog " << e.type << " " << Quote(e.text) << "\n";
      } else if (e.kind == "Sheet") {
        out_ << "sheet " << Quote(e.text) << " with " << e.type << " pages\n";
      } else if (e.kind == "GetOpenFileName" || e.kind == "GetSaveFileName") {
        std::u16string answer;
        // A cancelled dialog also takes an answer, the one with an empty path, so the front is
        // removed whatever the outcome was.
        if (!files_.empty()) {
          answer = files_.front().path;
          files_.pop_front();
        }
        out_ << (e.kind == "GetOpenFileName" ? "open" : "save") << " file dialog " << Quote(e.caption) << " file "
             << Quote(e.text) << " flags " << Hex(e.type, 8) << " -> "
             << (e.answer != 0 ? Quote(answer) : std::string("cancelled")) << "\n";
      } else if (e.kind == "HalftoneDialog") {
        if (!halftones_.empty()) halftones_.pop_front();
        out_ << "halftone dialog " << Quote(e.text) << (e.type != 0 ? " adjustable" : " read-only") << " -> "
             << e.answer << "\n";
      } else if (e.kind == "ShellExecute") {
        out_ << "shell execute " << Quote(e.caption) << " " << Quote(e.text) << " -> " << e.answer << "\n";
      } else if (e.kind == "Broadcast") {
        std::string message = e.type == WM_DEVMODECHANGE ? "WM_DEVMODECHANGE" : Hex(e.type, 4);
        out_ << "broadcast " << message << " " << Quote(e.text) << "\n";
      } else {
        out_ << e.kind << " " << Quote(e.text) << "\n";
      }
    }
  }

  // The answer statements right after the one at next_ - 1 go to the host's
  // queues before it acts; next_ moves past them.
  void QueueAnswers() {
    // Boxes that were already shown must be accounted for before new answers are added, or they
    // would remove the new ones from the copies.
    FlushEvents();
    while (next_ < statements_.size()) {
      const Statement& a = statements_[next_];
      if (a.kind == StatementKind::Answer) {
        // Each answer goes into the host's queue and into the copy here in the same order, which
        // lets FlushEvents match them by position.
        qzhost::UiPushMessageBoxAnswer((int)a.number);
        boxes_.push_back({a.line, {}});
      } else if (a.kind == StatementKind::File) {
        qzhost::UiPushFileAnswer(a.cancelled ? std::u16string() : a.text);
        files_.push_back({a.line, a.cancelled ? std::u16string() : a.text});
      } else if (a.kind == StatementKind::Halftone) {
        qzhost::UiPushHalftoneAnswer((LONG)a.number);
        halftones_.push_back({a.line, {}});
      } else {
        break;
      }
      out_ << "> " << a.source << "\n";
      ++next_;
    }
  }

  // After an action: an answer no box took is a script error.
  void CheckAnswersTaken() {
    FlushEvents();
    // If answers of several kinds are left over, the first of these tests gives the message, as
    // Fail ignores the later ones.
    if (!boxes_.empty()) ScriptFailed(boxes_.front().line, "no message box came up to answer");
    if (!files_.empty()) ScriptFailed(files_.front().line, "no file dialog came up to answer");
    if (!halftones_.empty()) ScriptFailed(halftones_.front().line, "no halftone dialog came up to answer");
  }

  static bool IsOpen(HWND window) { return IsWindow(window) && IsWindowVisible(window); }
  // A window without sheet pages is treated as a dialog everywhere below.
  static bool IsSheet(HWND window) { return qzhost::UiSheetPageCount(window) > 0; }

  // Where a statement's controls are: the dialog, or the sheet's current page.
  static HWND Surface(HWND window) {
    if (!IsSheet(window)) return window;
    return qzhost::UiSheetPage(window, qzhost::UiSheetCurrentPage(window));
  }

  void DumpWindow(HWND window, const std::string& what) {
    HWND surface = Surface(window);
    if (surface == nullptr) return;
    if (options_.dump) out_ << what << ":\n" << qzhost::UiDescribe(surface);
    if (!options_.shotDir.empty()) {
      char name[32];
      // One counter serves pages and dialogs alike, so the names follow the order in which the
      // windows were left: shot-001.png, shot-002.png.
      std::snprintf(name, sizeof name, "shot-%03d.png", ++shots_);
      WriteShot(surface, (std::filesystem::path(options_.shotDir) / name).string(), 0);
    }
  }

  void DumpLeaving(HWND window) {
    if (!options_.dump && options_.shotDir.empty()) return;
    if (IsSheet(window)) {
      DumpWindow(window, "page " + std::to_string(qzhost::UiSheetCurrentPage(window)) + " as left");
    } else {
      DumpWindow(window, "dialog as left");
    }
  }

  void WriteShot(HWND window, const std::string& path, int line) {
    qztools::PngImage image;
    std::string why;
    if (!CaptureWindow(window, image, why) || !qztools::WritePngFile(path, image, why)) {
      CallFailed(line, "shot " + path + ": " + why);
      return;
    }
    out_ << "shot " << path << " " << image.width << "x" << image.height << "\n";
  }

  // The control a statement names; NULL with the script failed otherwise.
  HWND Control(HWND window, const Statement& s) {
    HWND surface = Surface(window);
    HWND c = surface == nullptr ? nullptr : GetDlgItem(surface, s.control);
    // The sheet's own buttons belong to its frame and not to the page, so the frame is searched
    // second; a page control with the same id comes first.
    if (c == nullptr && IsSheet(window)) c = GetDlgItem(window, s.control);
    if (c == nullptr) ScriptFailed(s.line, "there is no control " + std::to_string(s.control));
    return c;
  }

  // Why a control refused an action, as a user would see it.
  void Refused(const Statement& s, HWND c, const char* action) {
    std::string why;
    // Disabled is tested before hidden, and the window class is named only when neither explains
    // the refusal.
    if (!IsWindowEnabled(c)) {
      why = "is disabled";
    } else if (!IsWindowVisible(c)) {
      why = "is hidden";
    } else {
      WCHAR cls[64] = {};
      GetClassNameW(c, cls, 64);
      why = "(" + qztools::Utf16ToUtf8(cls) + ") cannot " + action;
    }
    ScriptFailed(s.line, "control " + std::to_string(s.control) + " " + why);
  }

  void Act(HWND window) {
    FlushEvents();
    while (!Failed() && next_ < statements_.size() && IsOpen(window)) {
      const Statement& s = statements_[next_];
      // Such statements are played by Run, between sheets; while a window is up they are a script
      // error.
      if (!ActsOnWindow(s.kind)) {
        ScriptFailed(s.line, s.source + ": a sheet is open");
        break;
      }
      ++next_;
      out_ << "> " << s.source << "\n";
      // QueueAnswers takes the answers that follow an action, so one that arrives here has no
      // action before it in this window.
      if (s.kind == StatementKind::Answer || s.kind == StatementKind::File || s.kind == StatementKind::Halftone) {
        ScriptFailed(s.line, "nothing before this answer brings up what it answers");
        break;
      }
      // The answers have to be waiting before Execute, because a box is modal and is answered
      // while Execute is still running.
      QueueAnswers();
      Execute(window, s);
      // Skipped after a failure, where unused answers are only a consequence.
      if (!Failed()) CheckAnswersTaken();
      FlushEvents();
    }
    if (IsOpen(window)) {
      // The script ended (or failed) with the window up: the host cancels it.
      DumpLeaving(window);
    } else if (!IsSheet(window) && IsWindow(window)) {
      // A dialog that has closed but still exists as a window can be shown in its last state. A
      // sheet's page is dumped in Press, before OK or Cancel is pressed.
      DumpLeaving(window);
    }
  }

  void Execute(HWND window, const Statement& s) {
    bool sheet = IsSheet(window);
    switch (s.kind) {
      case StatementKind::Page: {
        if (!sheet) return ScriptFailed(s.line, "page: a dialog is open, not the sheet");
        // Pages count from 0: in a sheet with three pages, 2 is the last and 3 is an error.
        if (s.number >= qzhost::UiSheetPageCount(window)) {
          return ScriptFailed(s.line, "the sheet has " + std::to_string(qzhost::UiSheetPageCount(window)) + " pages");
        }
        // Choosing the page already in front is no page change, so nothing is dumped or selected.
        if (s.number == qzhost::UiSheetCurrentPage(window)) return;
        // Has to come before the change, since Surface would give the new page afterwards.
        DumpLeaving(window);
        if (!qzhost::UiSheetSelect(window, (int)s.number))
          out_ << "the sheet stays on page " << qzhost::UiSheetCurrentPage(window) << "\n";
        return;
      }
      case StatementKind::Click: {
        HWND c = Control(window, s);
        if (c != nullptr && !qzhost::UiClick(c)) Refused(s, c, "be clicked");
        return;
      }
      case StatementKind::Check:
      case StatementKind::Uncheck: {
        HWND c = Control(window, s);
        if (c == nullptr) return;
        LRESULT want = s.kind == StatementKind::Check ? BST_CHECKED : BST_UNCHECKED;
        // A box that already has the wanted state is left alone, because a click would turn it the
        // other way.
        if (SendMessageW(c, BM_GETCHECK, 0, 0) == want) return;
        if (!qzhost::UiClick(c)) return Refused(s, c, "be clicked");
        // The click may have closed the window, so the control is tested first. The state is read
        // again because one click need not reach it: a radio button, for example, is not cleared
        // by a click.
        if (IsWindow(c) && SendMessageW(c, BM_GETCHECK, 0, 0) != want) {
          ScriptFailed(s.line, "control " + std::to_string(s.control) + " does not take the check");
        }
        return;
      }
      case StatementKind::Type: {
        HWND c = Control(window, s);
        if (c != nullptr && !qzhost::UiType(c, s.text)) Refused(s, c, "take typing");
        return;
      }
      case StatementKind::Pick: {
        HWND c = Control(window, s);
        if (c == nullptr) return;
        int index = (int)s.number;
        if (s.byText) {
          WCHAR cls[64] = {};
          GetClassNameW(c, cls, 64);
          // List boxes and combo boxes use different messages for the same search; every class
          // other than ListBox is treated as a combo box.
          UINT find = std::u16string(cls) == u"ListBox" ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT;
          // A start index of -1 searches the whole list. No match gives -1, which the test below
          // turns into a script error.
          index = (int)SendMessageW(c, find, (WPARAM)-1, (LPARAM)s.text.c_str());
          if (index < 0)
            return ScriptFailed(s.line, "control " + std::to_string(s.control) + " has no item " + Quote(s.text));
        }
        if (!qzhost::UiPick(c, index)) Refused(s, c, "pick that item");
        return;
      }
      case StatementKind::Spin: {
        HWND c = Control(window, s);
        if (c != nullptr && !qzhost::UiSpin(c, (int)s.number)) Refused(s, c, "spin");
        return;
      }
      case StatementKind::Focus: {
        HWND c = Control(window, s);
        if (c != nullptr && !qzhost::UiFocus(c)) Refused(s, c, "take the focus");
        return;
      }
      case StatementKind::Ok:
      case StatementKind::Cancel:
      case StatementKind::Apply:
        return Press(window, s, sheet);
      case StatementKind::Shot: {
        HWND target = Surface(window);
        if (s.hasControl) target = Control(window, s);
        // A null target that came from Control has already failed the script, so nothing is added
        // here.
        if (target != nullptr) WriteShot(target, s.path, s.line);
        return;
      }
      case StatementKind::Dump:
        out_ << qzhost::UiDescribe(Surface(window));
        return;
      default:
        return;
    }
  }

  void Press(HWND window, const Statement& s, bool sheet) {
    if (sheet) {
      // Apply keeps the page in place, so only OK and Cancel count as leaving it. The dump comes
      // before the press because the page may be gone after it.
      if (s.kind != StatementKind::Apply) DumpLeaving(window);
      int button = s.kind == StatementKind::Ok       ? PSBTN_OK
                   : s.kind == StatementKind::Cancel ? PSBTN_CANCEL
                                                     : PSBTN_APPLYNOW;
      if (!qzhost::UiSheetPress(window, button)) {
        return ScriptFailed(s.line, std::string("the sheet's ") +
                                        (s.kind == StatementKind::Ok       ? "OK"
                                         : s.kind == StatementKind::Cancel ? "Cancel"
                                                                           : "Apply") +
                                        " button is hidden or not active");
      }
      // A driver can keep its sheet open on OK, for example over a value it does not accept. That
      // is printed and not failed, so the script can go on in the same sheet.
      if (s.kind != StatementKind::Apply && IsOpen(window)) out_ << "the sheet stays open\n";
      return;
    }
    if (s.kind == StatementKind::Apply) return ScriptFailed(s.line, "apply: a dialog is open, not the sheet");
    int id = s.kind == StatementKind::Ok ? IDOK : IDCANCEL;
    HWND button = GetDlgItem(window, id);
    if (button != nullptr) {
      if (!qzhost::UiClick(button)) {
        // The ok and cancel statements name no control, so a copy is given the button's id for the
        // text that Refused builds.
        Statement named = s;
        named.control = id;
        Refused(named, button, "be clicked");
      }
      return;
    }
    // A dialog without a Cancel button can still be left as with Esc, but OK has no such
    // substitute.
    if (s.kind == StatementKind::Ok) return ScriptFailed(s.line, "the dialog has no OK button");
    // Esc: the dialog hears IDCANCEL.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }

  void Open(const Statement& s) {
    if (!Ready()) return;
    out_ << "> " << s.source << "\n";
    PrinterState before;
    std::string why;
    // Read before the sheet opens, so that anything stored from here on shows as a change at the
    // end.
    if (!ReadPrinterState(printer_, before, why)) return CallFailed(s.line, why);

    Printer printer;
    // The handle carries the access the script asked for, so a sheet can also be played as a user
    // without administer rights sees it.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr,
                                  (ACCESS_MASK)(administer_ ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE)};
    if (!OpenPrinterW((LPWSTR)printer_.c_str(), &printer.handle, &defaults)) {
      return CallFailed(s.line, "OpenPrinterW failed (error " + std::to_string(GetLastError()) + ")");
    }
    LPWSTR name = (LPWSTR)printer_.c_str();
    // Printer properties take no DEVMODE: both buffers stay empty and null pointers are passed for
    // them.
    bool document = s.sheet != SheetKind::Printer;
    std::vector<BYTE> in;
    std::vector<BYTE> outBuffer;
    if (document) {
      LONG size = DocumentPropertiesW(nullptr, printer.handle, name, nullptr, nullptr, 0);
      // The buffers below have the size of DriverDevMode and the calls are given no length, so
      // another size must end the statement here.
      if (size != (LONG)sizeof(DriverDevMode)) {
        return CallFailed(s.line, size > 0
                                      ? "DocumentPropertiesW gives a DEVMODE of " + std::to_string(size) + " bytes"
                                      : "DocumentPropertiesW failed (error " + std::to_string(GetLastError()) + ")");
      }
      in.assign(sizeof(DriverDevMode), 0);
      if (DocumentPropertiesW(nullptr, printer.handle, name, (PDEVMODEW)in.data(), nullptr, DM_OUT_BUFFER) != IDOK) {
        return CallFailed(s.line, "DocumentPropertiesW failed (error " + std::to_string(GetLastError()) + ")");
      }
      qztools::ApplyDevModeAssignments(*reinterpret_cast<DriverDevMode*>(in.data()), devmode_);
      // The assignments serve one sheet; the next one starts again from the printer's settings.
      devmode_.clear();
      outBuffer.assign(sizeof(DriverDevMode), kUntouched);
    }

    // A box a page shows while the sheet opens is answered by the lines after "open".
    QueueAnswers();
    LONG result = 0;
    PDEVMODEW pin = document ? (PDEVMODEW)in.data() : nullptr;
    PDEVMODEW pout = document ? (PDEVMODEW)outBuffer.data() : nullptr;
    switch (s.sheet) {
      case SheetKind::Preferences:
        // Returns only when the sheet has closed; until then the host calls Act. Without
        // administer access DM_NOPERMISSION tells the driver that this user may not change the
        // settings.
        result = DocumentPropertiesW(
            nullptr, printer.handle, name, pout, pin,
            DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER | DM_USER_DEFAULT | (administer_ ? 0 : DM_NOPERMISSION));
        break;
      case SheetKind::Document:
        result =
            DocumentPropertiesW(nullptr, printer.handle, name, pout, pin, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
        break;
      case SheetKind::Advanced:
        // This call and PrinterProperties tell only zero from nonzero, so the answer is mapped to
        // the ids that DocumentPropertiesW gives. A negative result can therefore come only from
        // DocumentPropertiesW.
        result = AdvancedDocumentPropertiesW(nullptr, printer.handle, name, pout, pin) != 0 ? IDOK : IDCANCEL;
        break;
      case SheetKind::Printer:
        result = PrinterProperties(nullptr, printer.handle) ? IDOK : IDCANCEL;
        break;
    }
    // The sheet has closed, so an answer still waiting from the lines after "open" will not be
    // taken any more.
    if (!Failed()) CheckAnswersTaken();
    FlushEvents();
    if (Failed()) return;
    if (result < 0)
      return CallFailed(
          s.line, std::string(SheetName(s.sheet)) + " did not open (error " + std::to_string(GetLastError()) + ")");
    out_ << SheetName(s.sheet) << " closed: " << ButtonName(result) << "\n";

    if (document) {
      // A buffer that still holds only the fill byte was not written to; comparing it by field
      // would list the fill as changes.
      bool untouched = std::all_of(outBuffer.begin(), outBuffer.end(), [](BYTE b) { return b == kUntouched; });
      if (untouched) {
        out_ << "devmode handed back: none\n";
      } else {
        std::vector<std::string> lines =
            FieldChanges(qztools::DevModeFields(), in.data(), outBuffer.data(), 0, sizeof(DriverDevMode), "  ");
        const DriverDevMode* a = reinterpret_cast<const DriverDevMode*>(in.data());
        const DriverDevMode* b = reinterpret_cast<const DriverDevMode*>(outBuffer.data());
        if (a->Signature != b->Signature) {
          lines.push_back("  Signature " + Hex(a->Signature, 8) + " -> " + Hex(b->Signature, 8));
        }
        // The heading says "as handed in" when neither a listed field nor the Signature differs.
        out_ << "devmode handed back:" << (lines.empty() ? " as handed in" : "") << "\n";
        for (const std::string& l : lines) out_ << l << "\n";
      }
      // The printers folder keeps what the user chose as the printer's default.
      if (s.sheet == SheetKind::Preferences && result == IDOK && administer_ && !untouched) {
        // Level 8 sets the default DEVMODE for all users of the printer, which needs administer
        // access. Hence the conditions: an OK, an administer script and a buffer the sheet has
        // filled.
        PRINTER_INFO_8W info = {(PDEVMODEW)outBuffer.data()};
        if (!SetPrinterW(printer.handle, 8, (LPBYTE)&info, 0)) {
          return CallFailed(s.line, "SetPrinterW failed (error " + std::to_string(GetLastError()) + ")");
        }
      }
    }
    PrinterState after;
    // Read after SetPrinterW, so the default stored above is among the changes printed.
    if (!ReadPrinterState(printer_, after, why)) return CallFailed(s.line, why);
    PrintChanges(before, after);
  }

  void PrintChanges(const PrinterState& before, const PrinterState& after) {
    std::vector<std::string> lines;
    std::vector<std::u16string> names;
    for (const auto& v : before.data) names.push_back(v.first);
    for (const auto& v : after.data) {
      // Names on both sides are already listed, so this adds only new values and each name comes
      // up once.
      if (before.data.count(v.first) == 0) names.push_back(v.first);
    }
    // Without the sort, added values would all stand after the others.
    std::sort(names.begin(), names.end());
    for (const std::u16string& n : names) {
      auto a = before.data.find(n);
      auto b = after.data.find(n);
      // Null stands for a missing value, as ValueChanges expects. Both cannot be null, because
      // every name came from one of the two maps.
      const StoredValue* va = a == before.data.end() ? nullptr : &a->second;
      const StoredValue* vb = b == after.data.end() ? nullptr : &b->second;
      if (va != nullptr && vb != nullptr && *va == *vb) continue;
      for (std::string& l : ValueChanges(n, va, vb)) lines.push_back(std::move(l));
    }
    out_ << "printer data changed:" << (lines.empty() ? " none" : "") << "\n";
    for (const std::string& l : lines) out_ << l << "\n";
    if (before.devmode != after.devmode) {
      out_ << "printer devmode changed:\n";
      // Fields can be compared only when both records have the full layout. Otherwise, for example
      // when there was no DEVMODE before, only the two lengths are printed.
      if (before.devmode.size() == sizeof(DriverDevMode) && after.devmode.size() == sizeof(DriverDevMode)) {
        for (const std::string& l : FieldChanges(qztools::DevModeFields(), before.devmode.data(), after.devmode.data(),
                                                 0, sizeof(DriverDevMode), "  ")) {
          out_ << l << "\n";
        }
      } else {
        out_ << "  " << before.devmode.size() << " bytes -> " << after.devmode.size() << " bytes\n";
      }
    }
  }

  // The script, the options and the stream belong to the caller and must outlive the Runner;
  // RunScript keeps it as a local for that reason.
  const std::vector<Statement>& statements_;
  const RunOptions& options_;
  std::ostream& out_;
  // The next statement to play. Run, Act and QueueAnswers share it, and it only moves forward.
  size_t next_ = 0;
  size_t seen_ = 0;
  int shots_ = 0;
  int exit_ = kExitOk;
  RunFailure failure_;
  std::u16string printer_ = u"KOVA QZ907R";
  // True once SetUpMachine has succeeded for the name in printer_.
  bool ready_ = false;
  // A script without an access statement runs as an administrator.
  bool administer_ = true;
  std::vector<qztools::DevModeAssignment> devmode_;
  // The answers handed to the host that no box has taken yet, oldest first, in one queue for each
  // kind because the host queues them by kind.
  std::deque<Pending> boxes_;
  std::deque<Pending> files_;
  std::deque<Pending> halftones_;
};

}  // namespace

int RunScript(const Script& script, const RunOptions& options, std::ostream& out, RunFailure& failure) {
  failure = RunFailure();
  if (!options.shotDir.empty()) {
    // The directory is made before the run, so a path that cannot be used fails at once and not at
    // the first picture, with a sheet already open.
    std::error_code ec;
    std::filesystem::create_directories(options.shotDir, ec);
    if (ec || !std::filesystem::is_directory(options.shotDir, ec)) {
      failure.message = "cannot make the shot directory \"" + options.shotDir + "\"";
      return kExitCallFailed;
    }
  }
  Runner runner(script, options, out);
  return runner.Run(failure);
}

}  // namespace qzui
