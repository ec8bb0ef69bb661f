// The sheet-script reader: a line at a time into tokens, then a statement.
#include "script.h"

#include "text.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace qzui {
namespace {

// The unit passed from Tokenize to Parser. For FIELD="a b" there is one token whose text is
// FIELD=a b, quotes gone, so the parser finds the name by searching for the equals sign.
struct Token {
  std::string text;  // a string's text with its escapes resolved
  // Also set for NAME="...". This is how the parser tells a quoted 5 from a bare one: number and
  // control arguments refuse a token with this flag.
  bool isString = false;
};

bool Fail(ScriptError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into words and strings; a word may end in =" and go on
// with a string (FIELD="TEXT").
bool Tokenize(const std::string& line, int number, std::vector<Token>& tokens, std::string& source,
              ScriptError& error) {
  size_t i = 0;
  // Position just past the last complete token. Cutting the source there drops trailing blanks and
  // any comment.
  size_t end = 0;
  while (i < line.size()) {
    char c = line[i];
    // A carriage return counts as a blank, so files with CRLF line ends read the same as those
    // with LF.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A comment starts at a # outside a string, even directly after a word: ok#done gives the word
    // ok. Inside quotes # is ordinary text.
    if (c == '#') break;
    Token t;
    if (c != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
             line[i] != '#') {
        t.text += line[i++];
      }
      if (i < line.size() && line[i] == '"') {
        // Only a word that ends in an equals sign may run into a quote. So abc"d" is refused,
        // while F="d" goes on below with F= already in t.text.
        if (t.text.empty() || t.text.back() != '=') return Fail(error, number, "a string must stand apart");
        t.isString = true;
      } else {
        tokens.push_back(t);
        end = i;
        continue;
      }
    }
    // A string, on its own or as the value of NAME=.
    size_t prefix = t.text.size();
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char s = line[i++];
      if (s == '"') {
        closed = true;
        break;
      }
      if (s != '\\') {
        t.text += s;
        continue;
      }
      // A backslash as the last character of the line leaves closed false, so it is reported as an
      // unclosed string. Strings cannot run over a line end.
      if (i >= line.size()) break;
      char e = line[i++];
      if (e == '"' || e == '\\') {
        // The index already points past the x here, so the test needs two more characters, both
        // hex digits. For example \x41 adds the byte 0x41, the letter A. The escape makes one
        // byte, not one character: a non-ASCII character needs its whole UTF-8 sequence, such as
        // \xC3\xA9, and Text or Assignment checks the result later.
        t.text += e;
      } else if (e == 'x' && i + 1 < line.size() && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
        t.text += (char)(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
        i += 2;
      } else {
        return Fail(error, number, std::string("unknown escape \\") + e);
      }
    }
    if (!closed) return Fail(error, number, "a string is not closed");
    if (prefix == 0) t.isString = true;
    tokens.push_back(t);
    end = i;
  }
  source = line.substr(0, end);
  size_t first = source.find_first_not_of(" \t");
  source = first == std::string::npos ? std::string() : source.substr(first);
  return true;
}

bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  // strtoll reports overflow only through errno and leaves it alone on success, so it has to be
  // cleared first.
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the radix from the prefix: 0x10 is 16 and 010 is 8, not 10. The output is written
  // even when the check below fails, so callers must not use it after a false return.
  value = std::strtoll(text.c_str(), &end, 0);
  // The whole text has to be consumed, which refuses 12a and also a word without digits, where end
  // stays at the start. strtoll would skip a leading space, hence the last test.
  return errno == 0 && end != nullptr && *end == 0 && text[0] != ' ';
}

bool Text(const Token& t, int line, std::u16string& out, ScriptError& error) {
  if (!qztools::Utf8ToUtf16(t.text, out)) return Fail(error, line, "a string is not valid UTF-8");
  return true;
}

// One parser serves a whole script, so names defined on one line stay known on the lines after it.
struct Parser {
  Script& script;
  ScriptError& error;
  // The standard Windows button ids are known from the start. Lookup is case-sensitive, and a name
  // statement may replace any of these entries.
  std::map<std::string, int> names = {{"IDOK", 1}, {"IDCANCEL", 2}, {"IDYES", 6}, {"IDNO", 7}};

  // Numbers are tried before names and must fit 16 bits. A quoted token is refused even when its
  // text is a valid number or a known name.
  bool Control(const Token& t, int line, int& id) {
    long long n = 0;
    if (!t.isString && ParseNumber(t.text, n)) {
      if (n < 0 || n > 0xFFFF) return Fail(error, line, "control id " + t.text + " is out of range");
      id = (int)n;
      return true;
    }
    auto it = names.find(t.text);
    if (t.isString || it == names.end()) return Fail(error, line, "\"" + t.text + "\" is not a control id or name");
    id = it->second;
    return true;
  }

  // FIELD=VALUE: a number, or a text for a text field.
  bool Assignment(const Token& t, int line, bool settings, qztools::DevModeAssignment& a) {
    // The first equals sign splits the token, so a text value may contain more of them: F="a=b"
    // gives the field F and the value a=b.
    size_t eq = t.text.find('=');
    if (eq == std::string::npos || eq == 0) return Fail(error, line, "expected FIELD=VALUE, not \"" + t.text + "\"");
    std::string name = t.text.substr(0, eq);
    std::string value = t.text.substr(eq + 1);
    // The stored statement and the devmode statement look up their fields in separate tables, so a
    // name is judged by the statement it stands in.
    a.field = settings ? qztools::FindSettingsField(name) : qztools::FindDevModeField(name);
    if (a.field == nullptr) return Fail(error, line, "no field " + name);
    std::string why;
    if (a.field->type == qztools::FieldType::Text) {
      if (!t.isString) return Fail(error, line, name + " takes a string");
      if (!qztools::Utf8ToUtf16(value, a.text)) return Fail(error, line, "a string is not valid UTF-8");
      if (!qztools::CheckDevModeText(*a.field, a.text, why)) return Fail(error, line, why);
      return true;
    }
    if (t.isString || !ParseNumber(value, a.number)) return Fail(error, line, name + " takes a number");
    if (!qztools::CheckDevModeNumber(*a.field, a.number, why)) return Fail(error, line, why);
    return true;
  }

  // The type is written qzui::Statement because this method's own name hides it inside Parser. The
  // tokens must not be empty; ParseScriptText skips blank lines before calling.
  bool Statement(const std::vector<Token>& tokens, int line, qzui::Statement& s) {
    const std::string& word = tokens[0].text;
    size_t n = tokens.size();
    // Checks the count of values after the statement word, limits included. It must run before
    // tokens[1] or tokens[2] is read, since nothing else guards those indexes.
    auto args = [&](size_t lo, size_t hi) {
      if (n - 1 >= lo && n - 1 <= hi) return true;
      return Fail(error, line,
                  word +
                      (lo == hi ? " takes " + std::to_string(lo)
                                : " takes " + std::to_string(lo) + " to " + std::to_string(hi)) +
                      (hi == 1 ? " value" : " values"));
    };
    if (tokens[0].isString) return Fail(error, line, "a statement starts with a word");
    static const std::map<std::string, StatementKind> kinds = {
        {"printer", StatementKind::Printer}, {"stored", StatementKind::Stored},     {"devmode", StatementKind::DevMode},
        {"access", StatementKind::Access},   {"name", StatementKind::Name},         {"open", StatementKind::Open},
        {"page", StatementKind::Page},       {"click", StatementKind::Click},       {"check", StatementKind::Check},
        {"uncheck", StatementKind::Uncheck}, {"type", StatementKind::Type},         {"pick", StatementKind::Pick},
        {"spin", StatementKind::Spin},       {"focus", StatementKind::Focus},       {"ok", StatementKind::Ok},
        {"apply", StatementKind::Apply},     {"cancel", StatementKind::Cancel},     {"answer", StatementKind::Answer},
        {"file", StatementKind::File},       {"halftone", StatementKind::Halftone}, {"shot", StatementKind::Shot},
        {"dump", StatementKind::Dump}};
    auto kind = kinds.find(word);
    if (kind == kinds.end()) return Fail(error, line, "unknown statement " + word);
    s.kind = kind->second;
    switch (s.kind) {
      case StatementKind::Printer:
        if (!args(1, 1)) return false;
        if (!tokens[1].isString) return Fail(error, line, "printer takes a string");
        if (!Text(tokens[1], line, s.text, error)) return false;
        if (s.text.empty()) return Fail(error, line, "the printer name is empty");
        return true;
      case StatementKind::Stored:
      case StatementKind::DevMode:
        // These statements take an open-ended list, so there is only a lower limit. The first bad
        // assignment fails the whole script.
        if (n < 2) return Fail(error, line, word + " takes FIELD=VALUE ...");
        for (size_t i = 1; i < n; ++i) {
          qztools::DevModeAssignment a;
          if (!Assignment(tokens[i], line, s.kind == StatementKind::Stored, a)) return false;
          s.assignments.push_back(a);
        }
        return true;
      case StatementKind::Access:
        if (!args(1, 1)) return false;
        if (tokens[1].text != "administer" && tokens[1].text != "use") {
          return Fail(error, line, "access is administer or use");
        }
        s.administer = tokens[1].text == "administer";
        return true;
      case StatementKind::Name:
        if (n < 2) return Fail(error, line, "name takes NAME=ID ...");
        for (size_t i = 1; i < n; ++i) {
          const std::string& t = tokens[i].text;
          size_t eq = t.find('=');
          long long id = 0;
          if (tokens[i].isString || eq == std::string::npos || eq == 0 || !ParseNumber(t.substr(eq + 1), id) ||
              id < 0 || id > 0xFFFF) {
            return Fail(error, line, "expected NAME=ID, not \"" + t + "\"");
          }
          std::string name = t.substr(0, eq);
          long long ignored = 0;
          // Control tries a number first, so a name such as 12 could never be reached.
          if (ParseNumber(name, ignored)) return Fail(error, line, "a name cannot be a number");
          // Takes effect at once and only for later lines, because control ids are resolved as
          // each line is parsed. Defining a name again replaces its id.
          names[name] = (int)id;
        }
        return true;
      case StatementKind::Open: {
        if (!args(1, 1)) return false;
        static const std::map<std::string, SheetKind> sheets = {{"preferences", SheetKind::Preferences},
                                                                {"document", SheetKind::Document},
                                                                {"advanced", SheetKind::Advanced},
                                                                {"printer", SheetKind::Printer}};
        auto sheet = sheets.find(tokens[1].text);
        if (tokens[1].isString || sheet == sheets.end()) {
          return Fail(error, line, "open takes preferences, document, advanced or printer");
        }
        s.sheet = sheet->second;
        return true;
      }
      case StatementKind::Page:
        if (!args(1, 1)) return false;
        if (tokens[1].isString || !ParseNumber(tokens[1].text, s.number) || s.number < 0 || s.number > 99) {
          return Fail(error, line, "page takes a tab number from 0");
        }
        return true;
      case StatementKind::Click:
      case StatementKind::Check:
      case StatementKind::Uncheck:
      case StatementKind::Focus:
        // The order matters: args proves that tokens[1] exists before Control reads it.
        return args(1, 1) && Control(tokens[1], line, s.control);
      case StatementKind::Type:
        if (!args(2, 2) || !Control(tokens[1], line, s.control)) return false;
        if (!tokens[2].isString) return Fail(error, line, "type takes an id and a string");
        // An empty string is accepted here, unlike for printer and file.
        return Text(tokens[2], line, s.text, error);
      case StatementKind::Pick:
        if (!args(2, 2) || !Control(tokens[1], line, s.control)) return false;
        // The quotes choose the meaning: pick 5 "2" looks for an item with the text 2, while pick
        // 5 2 means index 2, the third item.
        if (tokens[2].isString) {
          s.byText = true;
          return Text(tokens[2], line, s.text, error);
        }
        // The upper limit is the largest 32-bit signed value.
        if (!ParseNumber(tokens[2].text, s.number) || s.number < 0 || s.number > 0x7FFFFFFF) {
          return Fail(error, line, "pick takes an item index from 0 or an item's text");
        }
        return true;
      case StatementKind::Spin:
        if (!args(2, 2) || !Control(tokens[1], line, s.control)) return false;
        if (tokens[2].isString || !ParseNumber(tokens[2].text, s.number) || s.number < -10000 || s.number > 10000) {
          return Fail(error, line, "spin takes an id and a count of presses (-10000 .. 10000)");
        }
        return true;
      case StatementKind::Ok:
      case StatementKind::Apply:
      case StatementKind::Cancel:
      case StatementKind::Dump:
        return args(0, 0);
      case StatementKind::Answer: {
        if (!args(1, 1)) return false;
        // These are the Windows message box button ids, so answer yes and answer 6 give the same
        // statement.
        static const std::map<std::string, int> buttons = {{"ok", 1},     {"cancel", 2}, {"abort", 3}, {"retry", 4},
                                                           {"ignore", 5}, {"yes", 6},    {"no", 7}};
        auto b = buttons.find(tokens[1].text);
        if (!tokens[1].isString && b != buttons.end()) {
          s.number = b->second;
        } else if (tokens[1].isString || !ParseNumber(tokens[1].text, s.number) || s.number < 0 || s.number > 0xFFFF) {
          return Fail(error, line, "answer takes ok, cancel, yes, no, abort, retry, ignore or a number");
        }
        return true;
      }
      case StatementKind::File:
        if (!args(1, 1)) return false;
        // Bare cancel sets the cancelled flag, whereas "cancel" in quotes is a file of that name.
        if (!tokens[1].isString) {
          if (tokens[1].text != "cancel") return Fail(error, line, "file takes a string or cancel");
          s.cancelled = true;
          return true;
        }
        if (!Text(tokens[1], line, s.text, error)) return false;
        if (s.text.empty()) return Fail(error, line, "an empty file name; write file cancel");
        return true;
      case StatementKind::Halftone:
        if (!args(1, 1)) return false;
        if (tokens[1].isString || !ParseNumber(tokens[1].text, s.number) || s.number < -1 || s.number > 0x7FFFFFFF) {
          return Fail(error, line, "halftone takes a number");
        }
        return true;
      case StatementKind::Shot:
        if (!args(1, 2)) return false;
        if (!tokens[1].isString || tokens[1].text.empty()) return Fail(error, line, "shot takes a file name string");
        // The path keeps the token's bytes as they are; unlike the other strings it is not
        // converted to UTF-16 or checked as UTF-8 here.
        s.path = tokens[1].text;
        // The optional third token names a control, by number or by name.
        if (n == 3) {
          s.hasControl = true;
          return Control(tokens[2], line, s.control);
        }
        return true;
    }
    // Each word in the table has a case above that returns, so this is reached only if a kind is
    // added to the table without a case.
    return Fail(error, line, "unknown statement " + word);
  }
};

}  // namespace

// Lists the statements allowed before a sheet is open. A new kind falls to the default and needs
// an open sheet unless it is added here.
bool ActsOnWindow(StatementKind kind) {
  switch (kind) {
    case StatementKind::Printer:
    case StatementKind::Stored:
    case StatementKind::DevMode:
    case StatementKind::Access:
    case StatementKind::Name:
    case StatementKind::Open:
      return false;
    default:
      return true;
  }
}

// Stops at the first error. The output then still holds the statements read so far, so callers
// should use it only after a true return.
bool ParseScriptText(const std::string& text, Script& out, ScriptError& error) {
  out = Script();
  Parser parser{out, error};
  bool opened = false;
  size_t start = 0;
  // The test allows start to equal the size, so a last line without a newline is read and an empty
  // text still makes one pass. The increment past the final newline position ends the loop.
  for (int line = 1; start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<Token> tokens;
    std::string source;
    if (!Tokenize(text.substr(start, end - start), line, tokens, source, error)) return false;
    start = end + 1;
    if (tokens.empty()) continue;
    Statement s;
    s.line = line;
    s.source = source;
    if (!parser.Statement(tokens, line, s)) return false;
    if (s.kind == StatementKind::Open) opened = true;
    // The flag is never cleared, so this checks only against the first open; a statement placed
    // after ok or cancel still passes.
    if (ActsOnWindow(s.kind) && !opened) return Fail(error, line, tokens[0].text + " before a sheet is open");
    // A name statement has done its work in the parser and is not stored. Positions in the list
    // therefore do not match line numbers; use the statement's line.
    if (s.kind == StatementKind::Name) continue;
    out.statements.push_back(std::move(s));
  }
  if (!opened) return Fail(error, 0, "the script opens no sheet");
  return true;
}

bool ParseScriptFile(const std::string& path, Script& out, ScriptError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, 0, "cannot read the script");
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseScriptText(text, out, error);
}

}  // namespace qzui
