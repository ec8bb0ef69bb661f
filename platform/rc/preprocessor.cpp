// Preprocessing of resource scripts: comments, #include, #define, #undef,
// #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma code_page, and tokens.
#include "rc.h"
#include "utf8.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qzrc {
namespace {

// What the system headers of a resource script provide.
const std::map<std::string, std::string>& BuiltinMacros() {
  // Built once, on the first call. The constructor copies the map, so a script's #define or #undef
  // changes its own preprocessor's copy and not this table. Values are source text, tokenized
  // again at each use, which is why strings carry their own quotes and an L suffix still marks a
  // number as long.
  static const std::map<std::string, std::string> macros = {
      {"RC_INVOKED", "1"},
      {"VS_VERSION_INFO", "1"},
      {"VS_FFI_SIGNATURE", "0xFEEF04BDL"},
      {"VS_FFI_STRUCVERSION", "0x00010000L"},
      {"VS_FFI_FILEFLAGSMASK", "0x0000003FL"},
      {"VS_FF_DEBUG", "0x00000001L"},
      {"VS_FF_PRERELEASE", "0x00000002L"},
      {"VS_FF_PATCHED", "0x00000004L"},
      {"VS_FF_PRIVATEBUILD", "0x00000008L"},
      {"VS_FF_INFOINFERRED", "0x00000010L"},
      {"VS_FF_SPECIALBUILD", "0x00000020L"},
      {"VOS_UNKNOWN", "0x00000000L"},
      {"VOS_DOS", "0x00010000L"},
      {"VOS_NT", "0x00040000L"},
      {"VOS__WINDOWS32", "0x00000004L"},
      {"VOS_NT_WINDOWS32", "0x00040004L"},
      {"VOS_DOS_WINDOWS32", "0x00010004L"},
      {"VFT_UNKNOWN", "0x00000000L"},
      {"VFT_APP", "0x00000001L"},
      {"VFT_DLL", "0x00000002L"},
      {"VFT_DRV", "0x00000003L"},
      {"VFT_FONT", "0x00000004L"},
      {"VFT_VXD", "0x00000005L"},
      {"VFT_STATIC_LIB", "0x00000007L"},
      {"VFT2_UNKNOWN", "0x00000000L"},
      {"VFT2_DRV_PRINTER", "0x00000001L"},
      {"VFT2_DRV_KEYBOARD", "0x00000002L"},
      {"VFT2_DRV_LANGUAGE", "0x00000003L"},
      {"VFT2_DRV_DISPLAY", "0x00000004L"},
      {"LANG_NEUTRAL", "0x00"},
      {"LANG_ENGLISH", "0x09"},
      {"LANG_JAPANESE", "0x11"},
      {"SUBLANG_NEUTRAL", "0x00"},
      {"SUBLANG_DEFAULT", "0x01"},
      {"SUBLANG_SYS_DEFAULT", "0x02"},
      {"SUBLANG_ENGLISH_US", "0x01"},
      {"SUBLANG_JAPANESE_JAPAN", "0x01"},
      // Window, dialog and control styles, and the dialog's button ids.
      {"WS_OVERLAPPED", "0x00000000L"},
      {"WS_POPUP", "0x80000000L"},
      {"WS_CHILD", "0x40000000L"},
      {"WS_VISIBLE", "0x10000000L"},
      {"WS_DISABLED", "0x08000000L"},
      {"WS_CLIPSIBLINGS", "0x04000000L"},
      {"WS_CLIPCHILDREN", "0x02000000L"},
      {"WS_CAPTION", "0x00C00000L"},
      {"WS_BORDER", "0x00800000L"},
      {"WS_DLGFRAME", "0x00400000L"},
      {"WS_VSCROLL", "0x00200000L"},
      {"WS_HSCROLL", "0x00100000L"},
      {"WS_SYSMENU", "0x00080000L"},
      {"WS_THICKFRAME", "0x00040000L"},
      {"WS_GROUP", "0x00020000L"},
      {"WS_TABSTOP", "0x00010000L"},
      {"WS_EX_CLIENTEDGE", "0x00000200L"},
      {"WS_EX_STATICEDGE", "0x00020000L"},
      {"WS_EX_CONTROLPARENT", "0x00010000L"},
      {"DS_SETFONT", "0x40L"},
      {"DS_MODALFRAME", "0x80L"},
      {"DS_3DLOOK", "0x0004L"},
      {"DS_FIXEDSYS", "0x0008L"},
      {"DS_CONTROL", "0x0400L"},
      {"DS_CENTER", "0x0800L"},
      {"DS_SHELLFONT", "0x48L"},
      {"DS_SETFOREGROUND", "0x200L"},
      {"BS_PUSHBUTTON", "0x00000000L"},
      {"BS_DEFPUSHBUTTON", "0x00000001L"},
      {"BS_CHECKBOX", "0x00000002L"},
      {"BS_AUTOCHECKBOX", "0x00000003L"},
      {"BS_RADIOBUTTON", "0x00000004L"},
      {"BS_3STATE", "0x00000005L"},
      {"BS_AUTO3STATE", "0x00000006L"},
      {"BS_GROUPBOX", "0x00000007L"},
      {"BS_AUTORADIOBUTTON", "0x00000009L"},
      {"BS_OWNERDRAW", "0x0000000BL"},
      {"BS_LEFTTEXT", "0x00000020L"},
      {"BS_BITMAP", "0x00000080L"},
      {"BS_MULTILINE", "0x00002000L"},
      {"ES_LEFT", "0x0000L"},
      {"ES_CENTER", "0x0001L"},
      {"ES_RIGHT", "0x0002L"},
      {"ES_MULTILINE", "0x0004L"},
      {"ES_UPPERCASE", "0x0008L"},
      {"ES_PASSWORD", "0x0020L"},
      {"ES_AUTOVSCROLL", "0x0040L"},
      {"ES_AUTOHSCROLL", "0x0080L"},
      {"ES_READONLY", "0x0800L"},
      {"ES_WANTRETURN", "0x1000L"},
      {"ES_NUMBER", "0x2000L"},
      {"SS_LEFT", "0x00000000L"},
      {"SS_CENTER", "0x00000001L"},
      {"SS_RIGHT", "0x00000002L"},
      {"SS_ICON", "0x00000003L"},
      {"SS_BLACKRECT", "0x00000004L"},
      {"SS_BLACKFRAME", "0x00000007L"},
      {"SS_LEFTNOWORDWRAP", "0x0000000CL"},
      {"SS_OWNERDRAW", "0x0000000DL"},
      {"SS_BITMAP", "0x0000000EL"},
      {"SS_ETCHEDHORZ", "0x00000010L"},
      {"SS_ETCHEDFRAME", "0x00000012L"},
      {"SS_NOPREFIX", "0x00000080L"},
      {"SS_NOTIFY", "0x00000100L"},
      {"SS_CENTERIMAGE", "0x00000200L"},
      {"SS_SUNKEN", "0x00001000L"},
      {"CBS_SIMPLE", "0x0001L"},
      {"CBS_DROPDOWN", "0x0002L"},
      {"CBS_DROPDOWNLIST", "0x0003L"},
      {"CBS_OWNERDRAWFIXED", "0x0010L"},
      {"CBS_AUTOHSCROLL", "0x0040L"},
      {"CBS_SORT", "0x0100L"},
      {"CBS_HASSTRINGS", "0x0200L"},
      {"CBS_NOINTEGRALHEIGHT", "0x0400L"},
      {"LBS_NOTIFY", "0x0001L"},
      {"LBS_SORT", "0x0002L"},
      {"LBS_MULTIPLESEL", "0x0008L"},
      {"LBS_HASSTRINGS", "0x0040L"},
      {"LBS_USETABSTOPS", "0x0080L"},
      {"LBS_NOINTEGRALHEIGHT", "0x0100L"},
      {"LBS_EXTENDEDSEL", "0x0800L"},
      {"LBS_DISABLENOSCROLL", "0x1000L"},
      {"LBS_NOSEL", "0x4000L"},
      {"UDS_WRAP", "0x0001"},
      {"UDS_SETBUDDYINT", "0x0002"},
      {"UDS_ALIGNRIGHT", "0x0004"},
      {"UDS_ALIGNLEFT", "0x0008"},
      {"UDS_AUTOBUDDY", "0x0010"},
      {"UDS_ARROWKEYS", "0x0020"},
      {"UDS_HORZ", "0x0040"},
      {"UDS_NOTHOUSANDS", "0x0080"},
      {"PBS_SMOOTH", "0x01"},
      {"UPDOWN_CLASS", "\"msctls_updown32\""},
      {"PROGRESS_CLASS", "\"msctls_progress32\""},
      {"IDOK", "1"},
      {"IDCANCEL", "2"},
      {"IDABORT", "3"},
      {"IDRETRY", "4"},
      {"IDIGNORE", "5"},
      {"IDYES", "6"},
      {"IDNO", "7"},
      {"IDHELP", "9"},
      {"IDC_STATIC", "(-1)"},
  };
  return macros;
}

// System headers whose content the built-in macros stand for.
bool IsSystemHeader(const std::string& name) {
  static const char* const names[] = {"windows.h", "winres.h",   "winresrc.h", "winver.h",   "afxres.h",
                                      "winuser.h", "windef.h",   "winnt.h",    "commctrl.h", "dlgs.h",
                                      "prsht.h",   "richedit.h", "ntverp.h"};
  // The whole name is compared after lowering, so "WinRes.h" matches but a name with a directory
  // in front of it does not.
  std::string lower = name;
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  for (const char* n : names) {
    if (lower == n) return true;
  }
  return false;
}

bool IsIdentStart(char c) { return isalpha((unsigned char)c) || c == '_'; }
bool IsIdentChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

// Removes comments, keeping string literals and line structure.
std::string StripComments(const std::string& text, bool* inBlock) {
  // inBlock belongs to the caller and carries an open block comment from one line to the next, so
  // one flag must serve all lines of a file, in order.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (*inBlock) {
      if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
        *inBlock = false;
        ++i;
        out += ' ';
      }
      continue;
    }
    char c = text[i];
    if (c == '"') {
      // Finds the end of the literal so that "a//b" is not cut at the slashes. A backslash takes
      // the next character with it and a doubled quote stays inside, the same rules as in
      // Tokenize, and the two must agree on where a string ends.
      size_t j = i + 1;
      while (j < text.size()) {
        if (text[j] == '\\' && j + 1 < text.size()) {
          j += 2;
          continue;
        }
        if (text[j] == '"') {
          if (j + 1 < text.size() && text[j + 1] == '"') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // With no closing quote j equals the text size; append then copies just what is left and the
      // loop ends. Tokenize reports the missing quote.
      out.append(text, i, j - i + 1);
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') break;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      *inBlock = true;
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

// Decodes the body of a string literal: backslash escapes and doubled quotes,
// the source bytes in the script's code page.
std::u16string DecodeString(const std::string& body, int codePage, const std::string& where) {
  std::string bytes;  // source bytes with escapes of code units kept apart
  std::u16string out;
  // Source bytes are gathered and decoded together, since a UTF-8 character may span several of
  // them. Numeric escapes are UTF-16 code units already and bypass the decoder, so the bytes
  // gathered so far must be flushed before such a unit is pushed, or the order would change.
  auto flush = [&]() {
    if (bytes.empty()) return;
    if (codePage == 65001) {
      out += Utf8ToUtf16(bytes);
    } else {
      for (unsigned char c : bytes) out.push_back((char16_t)c);
    }
    bytes.clear();
  };
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    // Tokenize leaves doubled quotes and backslash escapes in the body as written; they are
    // resolved here.
    if (c == '"' && i + 1 < body.size() && body[i + 1] == '"') {
      bytes += '"';
      ++i;
      continue;
    }
    if (c != '\\' || i + 1 >= body.size()) {
      bytes += c;
      continue;
    }
    char e = body[++i];
    switch (e) {
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'a':
        bytes += '\a';
        break;
      case '\\':
        bytes += '\\';
        break;
      case '"':
        bytes += '"';
        break;
      case 'x':
      case 'X': {
        // Takes at most four hex digits, one UTF-16 code unit: \x00412 gives 0x0041 and then a
        // plain '2'.
        uint32_t v = 0;
        int n = 0;
        while (n < 4 && i + 1 < body.size() && isxdigit((unsigned char)body[i + 1])) {
          char h = body[++i];
          v = v * 16 + (uint32_t)(isdigit((unsigned char)h) ? h - '0' : (tolower((unsigned char)h) - 'a' + 10));
          ++n;
        }
        flush();
        out.push_back((char16_t)v);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // Takes at most three octal digits, the first being e itself: \101 is 1*64 + 0*8 + 1 =
          // 65, the letter A. The largest, \777, is 511 and fits a code unit.
          uint32_t v = (uint32_t)(e - '0');
          int n = 1;
          while (n < 3 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7') {
            v = v * 8 + (uint32_t)(body[++i] - '0');
            ++n;
          }
          flush();
          out.push_back((char16_t)v);
        } else {
          // Backslashes in a quoted path must be doubled: "res\icon.ico" ends up here because of
          // \i.
          throw Error(where + ": unknown escape \\" + std::string(1, e));
        }
    }
  }
  flush();
  return out;
}

std::string ReadText(const std::string& path) {
  // Binary mode leaves line ends as they are in the file; ProcessFile drops the '\r'.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot open " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
      (unsigned char)text[2] == 0xBF) {
    text.erase(0, 3);
  }
  return text;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks gives an empty string, which ProcessFile relies on to skip blank
  // lines.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& s) {
  // The host's decoder, so a script's text reads as Windows' rc reads it.
  std::u16string out;
  qzhost::DecodeUtf8(s, false, &out);
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = (char)toupper((unsigned char)c);
  return s;
}

Preprocessor::Preprocessor(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {
  // A copy of the built-ins, so a script may redefine or undefine them.
  macros_ = BuiltinMacros();
}

// Order matters to a caller that takes the first match: the script's own directory, the working
// directory, then the include directories as given. For a bare name such as "app.rc" the first
// entry is an empty string.
std::vector<std::string> Preprocessor::FileSearchDirs(const std::string& scriptPath) const {
  std::vector<std::string> dirs;
  dirs.push_back(std::filesystem::path(scriptPath).parent_path().string());
  dirs.push_back(".");
  for (const std::string& d : includeDirs_) dirs.push_back(d);
  return dirs;
}

std::vector<Token> Preprocessor::Run(const std::string& path) {
  // Only the tokens start afresh. Macros, the code page and the list of files read carry over from
  // an earlier Run on the same object.
  tokens_.clear();
  ProcessFile(path, false, 0);
  if (!conds_.empty()) throw Error(path + ": #if without #endif");
  // The closing End token lets a parser look at the current token without a bounds check, and
  // gives errors at the end of the script a place to name.
  Token end;
  end.kind = TokenKind::End;
  end.where = path + ": end of file";
  tokens_.push_back(end);
  return tokens_;
}

// The innermost block is enough, because its active flag already includes the state of the block
// around it.
bool Preprocessor::Active() const { return conds_.empty() || conds_.back().active; }

// Turns one file into logical lines, sends those that start with '#' to Directive and appends the
// expanded tokens of the others to tokens_. Included files come back here through Directive, so
// their tokens land at the point of the #include.
void Preprocessor::ProcessFile(const std::string& path, bool directivesOnly, int depth) {
  // Stops a file that includes itself without a guard. The script is at depth 0, so 32 levels of
  // includes below it are accepted.
  if (depth > 32) throw Error(path + ": includes nested too deep");
  std::string text = ReadText(path);
  // Recorded at each reading, so a header included twice is listed twice.
  filesRead_.push_back(path);
  std::istringstream in(text);
  std::string line, pending;
  int lineNo = 0, startLine = 0;
  bool inBlock = false;
  // Conditionals must balance within each file: the depth at the end is checked against this, so
  // an #if opened in a header cannot be closed by the file that includes it.
  size_t condDepth = conds_.size();
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (pending.empty()) startLine = lineNo;
    // Lines are joined before comments are stripped, so a // comment that ends in a backslash
    // swallows the next line too, as in C.
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    pending += line;
    std::string code = StripComments(pending, &inBlock);
    pending.clear();
    std::string where = path + ":" + std::to_string(startLine);
    std::string trimmed = Trim(code);
    // Directives go first, before the Active test, because #else and #endif have to be seen inside
    // skipped text.
    if (!trimmed.empty() && trimmed[0] == '#') {
      Directive(trimmed.substr(1), path, startLine, directivesOnly, depth);
      continue;
    }
    // Skipped text is not tokenized, so an unfinished string or unknown escape in it raises no
    // error.
    if (directivesOnly || !Active() || trimmed.empty()) continue;
    std::vector<Token> raw = Tokenize(code, where);
    // Expansion uses the macros as they stand at this line; a later #define does not change tokens
    // already emitted.
    Expand(raw, &tokens_, 0);
  }
  if (conds_.size() != condDepth) throw Error(path + ": #if without #endif");
}

void Preprocessor::Directive(const std::string& body, const std::string& file, int lineNo, bool directivesOnly,
                             int depth) {
  std::string where = file + ":" + std::to_string(lineNo);
  std::string rest = Trim(body);
  size_t n = 0;
  while (n < rest.size() && IsIdentChar(rest[n])) ++n;
  std::string name = rest.substr(0, n);
  std::string arg = Trim(rest.substr(n));

  auto condition = [&](const std::string& expr) -> bool {
    // defined(X) and defined X are resolved before expansion.
    std::vector<Token> raw = Tokenize(expr, where), resolved, expanded;
    // Expansion would replace the name being asked about: defined(RC_INVOKED) would become
    // defined(1) and be rejected. So each test is turned into a number token, 1 or 0, first.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i].kind == TokenKind::Identifier && raw[i].text == "defined") {
        bool paren = i + 1 < raw.size() && raw[i + 1].text == "(";
        size_t id = i + (paren ? 2 : 1);
        if (id >= raw.size() || raw[id].kind != TokenKind::Identifier) throw Error(where + ": bad defined()");
        Token t;
        t.kind = TokenKind::Number;
        t.value = macros_.count(raw[id].text) ? 1 : 0;
        t.where = where;
        resolved.push_back(t);
        // Leaves i on the last token of the test; the loop steps past it. For defined ( X ) at
        // index 0, id is 2 and i becomes 3.
        i = id + (paren ? 1 : 0);
        continue;
      }
      resolved.push_back(raw[i]);
    }
    Expand(resolved, &expanded, 0);
    // ExprParser reads the current token without a bounds check, so the list needs an End. An #if
    // with no expression meets it at once and throws with this location.
    Token end;
    end.kind = TokenKind::End;
    end.where = where;
    expanded.push_back(end);
    size_t pos = 0;
    return Evaluate(expanded, &pos, true) != 0;
  };

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    // Inside skipped text the condition is not evaluated, so it cannot throw, but the block is
    // still pushed so that its #endif finds its own #if.
    bool parent = Active();
    bool value = false;
    if (parent) {
      if (name == "if") value = condition(arg);
      if (name == "ifdef") value = macros_.count(arg) != 0;
      if (name == "ifndef") value = macros_.count(arg) == 0;
    }
    conds_.push_back({parent && value, value, parent});
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conds_.empty()) throw Error(where + ": #" + name + " without #if");
    // This refers into conds_, so it must not be used once pop_back has run.
    Cond& c = conds_.back();
    if (name == "endif") {
      conds_.pop_back();
    } else if (name == "else") {
      // taken records that a branch of this block was chosen, which keeps at most one active. For
      // #if 0, #elif 1, #else: the #elif sets active and taken, then the #else finds taken set and
      // turns active off.
      c.active = c.parentActive && !c.taken;
      c.taken = true;
    } else {
      // The order of the tests matters: once a branch was taken, or the outer text is skipped, the
      // expression is not evaluated, and an error in it goes unnoticed.
      bool value = c.parentActive && !c.taken && condition(arg);
      c.active = value;
      c.taken = c.taken || value;
    }
    return;
  }
  // Everything below acts only in active text, so an #error, a missing include or an unknown
  // directive in a skipped block does nothing.
  if (!Active()) return;
  if (name == "define") {
    size_t k = 0;
    while (k < arg.size() && IsIdentChar(arg[k])) ++k;
    std::string macro = arg.substr(0, k);
    if (macro.empty()) throw Error(where + ": #define without a name");
    // Only a parenthesis right after the name marks a function-like macro; #define A (1) has a
    // blank there and defines A as "(1)". An earlier definition of the name stays in force.
    if (k < arg.size() && arg[k] == '(') return;  // function-like macros are not used by scripts
    // Stored unexpanded, so the text may name macros defined later, and a second #define simply
    // replaces the first. With no value the macro counts as defined and expands to no tokens.
    macros_[macro] = Trim(arg.substr(k));
    return;
  }
  if (name == "undef") {
    macros_.erase(arg);
    return;
  }
  if (name == "include") {
    if (arg.size() < 2) throw Error(where + ": bad #include");
    bool system = arg[0] == '<';
    // The name lies between the delimiters: in <winres.h> the '>' is at 9, so 8 characters are
    // taken from position 1.
    std::string inc = arg.substr(1, arg.find(system ? '>' : '"', 1) - 1);
    std::vector<std::string> dirs;
    // Only the quoted form looks beside the including file, and it does so before the include
    // directories. The first match wins.
    if (!system) dirs.push_back(std::filesystem::path(file).parent_path().string());
    for (const std::string& d : includeDirs_) dirs.push_back(d);
    for (const std::string& d : dirs) {
      // An including file named without a directory has an empty parent path, which stands for the
      // working directory.
      std::filesystem::path candidate = std::filesystem::path(d.empty() ? "." : d) / inc;
      if (std::filesystem::is_regular_file(candidate)) {
        // The restriction is inherited: a file included from a header gives only its directives,
        // whatever its own extension.
        std::string ext = Upper(candidate.extension().string());
        // Headers contribute their directives only, as with the Windows compiler.
        bool headerOnly = directivesOnly || ext == ".H" || ext == ".HPP" || ext == ".C";
        // Macros and the code page are shared members, so what the included file sets stays in
        // force after it returns.
        ProcessFile(candidate.string(), headerOnly, depth + 1);
        return;
      }
    }
    // Tested after the search, so a real windows.h in an include directory is read in preference
    // to the built-ins.
    if (IsSystemHeader(inc)) return;
    throw Error(where + ": cannot find include file " + inc);
  }
  if (name == "pragma") {
    if (arg.compare(0, 9, "code_page") == 0) {
      size_t open = arg.find('('), close = arg.find(')');
      if (open == std::string::npos || close == std::string::npos) throw Error(where + ": bad #pragma code_page");
      std::string cp = Trim(arg.substr(open + 1, close - open - 1));
      if (cp == "65001") {
        codePage_ = 65001;
      } else if (cp == "1252" || cp == "DEFAULT") {
        codePage_ = 1252;
      } else {
        throw Error(where + ": unsupported code page " + cp);
      }
    }
    return;
  }
  if (name == "error") throw Error(where + ": #error " + arg);
  if (name == "line") return;
  throw Error(where + ": unknown directive #" + name);
}

// Splits one logical line, or one macro body, into tokens that all carry the same location.
// Strings are decoded with the code page in force at the call, so a string in a macro follows the
// code page where it is used, not where it was defined.
std::vector<Token> Preprocessor::Tokenize(const std::string& text, const std::string& where) const {
  std::vector<Token> out;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (isspace((unsigned char)c)) {
      ++i;
      continue;
    }
    Token t;
    t.where = where;
    // L counts as a prefix only with the quote directly after it; otherwise it begins an
    // identifier.
    bool wide = (c == 'L' || c == 'l') && i + 1 < text.size() && text[i + 1] == '"';
    if (c == '"' || wide) {
      size_t j = i + (wide ? 2 : 1);
      std::string body;
      while (j < text.size()) {
        if (text[j] == '\\' && j + 1 < text.size()) {
          // Escapes are copied whole, so \" does not end the literal and DecodeString still sees
          // the backslash. The raw body stays in text, the decoded one in wide.
          body += text[j];
          body += text[j + 1];
          j += 2;
          continue;
        }
        if (text[j] == '"') {
          if (j + 1 < text.size() && text[j + 1] == '"') {
            body += "\"\"";
            j += 2;
            continue;
          }
          break;
        }
        body += text[j++];
      }
      if (j >= text.size()) throw Error(where + ": unterminated string");
      t.kind = TokenKind::String;
      t.wide = DecodeString(body, codePage_, where);
      t.wideLiteral = wide;
      t.text = body;
      out.push_back(t);
      i = j + 1;
      continue;
    }
    if (isdigit((unsigned char)c)) {
      size_t j = i;
      // A leading zero alone does not mean octal: 010 reads as ten. The sign is not part of the
      // number but a separate token that ExprParser applies.
      uint64_t v = 0;
      if (c == '0' && j + 1 < text.size() && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
        j += 2;
        while (j < text.size() && isxdigit((unsigned char)text[j])) {
          char h = text[j++];
          v = v * 16 + (uint64_t)(isdigit((unsigned char)h) ? h - '0' : (tolower((unsigned char)h) - 'a' + 10));
        }
      } else {
        while (j < text.size() && isdigit((unsigned char)text[j])) v = v * 10 + (uint64_t)(text[j++] - '0');
      }
      // Suffix letters may come in any order and number; only L marks the value as long.
      while (j < text.size() && (text[j] == 'L' || text[j] == 'l' || text[j] == 'U' || text[j] == 'u')) {
        if (text[j] == 'L' || text[j] == 'l') t.isLong = true;
        ++j;
      }
      t.kind = TokenKind::Number;
      // Keeps the low 32 bits: 0x100000001 becomes 1.
      t.value = (uint32_t)v;
      t.text = text.substr(i, j - i);
      out.push_back(t);
      i = j;
      continue;
    }
    if (IsIdentStart(c)) {
      // A dot may continue an identifier, so an unquoted file name such as app.ico is one token.
      // Macro lookup then uses the whole name, not the part before the dot.
      size_t j = i;
      while (j < text.size() && (IsIdentChar(text[j]) || text[j] == '.')) ++j;
      t.kind = TokenKind::Identifier;
      t.text = text.substr(i, j - i);
      out.push_back(t);
      i = j;
      continue;
    }
    static const char* const two[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
    t.kind = TokenKind::Punct;
    // Starts with the single character and lets a two-character operator replace it, so << is not
    // read as two < tokens. The step below follows the length chosen.
    t.text = std::string(1, c);
    for (const char* op : two) {
      if (text.compare(i, 2, op) == 0) t.text = op;
    }
    out.push_back(t);
    i += t.text.size();
  }
  return out;
}

void Preprocessor::Expand(const std::vector<Token>& in, std::vector<Token>* out, int depth) const {
  // A macro that leads back to itself, such as #define A A, is not left in place as in C; it
  // recurses until this limit and throws.
  if (depth > 64) throw Error((in.empty() ? std::string("?") : in[0].where) + ": macro expansion too deep");
  for (const Token& t : in) {
    auto it = t.kind == TokenKind::Identifier ? macros_.find(t.text) : macros_.end();
    if (it == macros_.end()) {
      out->push_back(t);
      continue;
    }
    // The body takes the location of the use, so errors name the line that used the macro. No
    // parentheses are added: with A defined as 1+2, A*2 becomes 1+2*2, which is 5.
    std::vector<Token> body = Tokenize(it->second, t.where);
    Expand(body, out, depth + 1);
  }
}

namespace {

// Evaluates by precedence climbing while it reads. pos is the caller's cursor and moves past each
// token consumed; the list must end in a token that is not punctuation, such as End, or Cur would
// run off it. pre selects the rule for unknown names.
struct ExprParser {
  const std::vector<Token>& t;
  size_t* pos;
  bool pre;

  const Token& Cur() const { return t[*pos]; }
  bool Is(const char* p) const { return Cur().kind == TokenKind::Punct && Cur().text == p; }

  // Reads one operand with its prefix operators. These recurse into Primary and so bind tighter
  // than any binary operator: -2+3 is 1, not -5.
  int64_t Primary() {
    const Token& c = Cur();
    if (c.kind == TokenKind::Number) {
      ++*pos;
      return c.value;
    }
    if (Is("(")) {
      ++*pos;
      int64_t v = Binary(0);
      if (!Is(")")) throw Error(Cur().where + ": expected )");
      ++*pos;
      return v;
    }
    if (Is("-")) {
      ++*pos;
      return -Primary();
    }
    if (Is("+")) {
      ++*pos;
      return Primary();
    }
    if (Is("~")) {
      ++*pos;
      return ~Primary();
    }
    if (Is("!")) {
      ++*pos;
      return !Primary();
    }
    // Must come before the next test, which would read NOT as an unknown name with the value 0.
    if (c.kind == TokenKind::Identifier && Upper(c.text) == "NOT") {
      ++*pos;
      return ~Primary();
    }
    // In an #if, a name left after expansion is an undefined macro and counts as 0, as in C.
    // Elsewhere it is an error.
    if (c.kind == TokenKind::Identifier && pre) {
      ++*pos;
      return 0;
    }
    throw Error(c.where + ": expected a number, found '" + c.text + "'");
  }

  static int Precedence(const std::string& op) {
    static const std::map<std::string, int> prec = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4},  {"&", 5},  {"==", 6},
                                                    {"!=", 6}, {"<", 7},  {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8},
                                                    {">>", 8}, {"+", 9},  {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = prec.find(op);
    // The -1 marks punctuation that is no binary operator, such as ')' or ',', and makes Binary
    // stop there without consuming it.
    return it == prec.end() ? -1 : it->second;
  }

  // Takes operators of at least minPrec and leaves looser ones to the caller. For 2+3*4, the + (9)
  // asks for Binary(10), which reads 3, accepts * (10) and returns 12, giving 14.
  int64_t Binary(int minPrec) {
    int64_t lhs = Primary();
    while (Cur().kind == TokenKind::Punct) {
      std::string op = Cur().text;
      int p = Precedence(op);
      if (p < 0 || p <= minPrec - 1 || p < minPrec) break;
      ++*pos;
      // Asking for one level more makes equal operators group to the left: in 10-4-3 the right
      // side stops at 4, so the result is 6-3 = 3, not 9.
      int64_t rhs = Binary(p + 1);
      if ((op == "/" || op == "%") && rhs == 0) throw Error(Cur().where + ": division by zero");
      // Both operands are already evaluated here, so || and && do not skip an error on their
      // right. Shift counts are masked to 0..63, since a larger one is undefined in C++; a count
      // of 64 shifts by 0.
      if (op == "||")
        lhs = lhs || rhs;
      else if (op == "&&")
        lhs = lhs && rhs;
      else if (op == "|")
        lhs |= rhs;
      else if (op == "^")
        lhs ^= rhs;
      else if (op == "&")
        lhs &= rhs;
      else if (op == "==")
        lhs = lhs == rhs;
      else if (op == "!=")
        lhs = lhs != rhs;
      else if (op == "<")
        lhs = lhs < rhs;
      else if (op == ">")
        lhs = lhs > rhs;
      else if (op == "<=")
        lhs = lhs <= rhs;
      else if (op == ">=")
        lhs = lhs >= rhs;
      else if (op == "<<")
        lhs <<= (rhs & 63);
      else if (op == ">>")
        lhs >>= (rhs & 63);
      else if (op == "+")
        lhs += rhs;
      else if (op == "-")
        lhs -= rhs;
      else if (op == "*")
        lhs *= rhs;
      else if (op == "/")
        lhs /= rhs;
      else
        lhs %= rhs;
    }
    return lhs;
  }
};

}  // namespace

uint32_t Evaluate(const std::vector<Token>& tokens, size_t* pos, bool preprocessor) {
  // Arithmetic and comparisons run in signed 64 bits, so -1 < 0 holds, and only the result is cut
  // to 32: -1 comes back as 0xFFFFFFFF. On return *pos is at the first token after the expression,
  // where the caller can read on.
  ExprParser p{tokens, pos, preprocessor};
  return (uint32_t)p.Binary(0);
}

}  // namespace qzrc
