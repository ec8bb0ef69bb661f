// Statements of a resource script: LANGUAGE, STRINGTABLE, typed resources
// (dispatched by keyword) and user-defined types from files or inline data.
#include "rc.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qzrc {

// Maps a type keyword to the function that builds it. Statement upper-cases the script's word
// before the lookup, so keys must be upper case. A handler is called with the parser just behind
// the keyword; it reads the rest of the statement and hands its result to Parser::Add. A word
// missing here becomes a user-defined type, unless IsKnownUnsupported rejects it.
const std::map<std::string, TypedHandler>& TypedHandlers() {
  static const std::map<std::string, TypedHandler> handlers = {
      {"VERSIONINFO", ParseVersionInfo}, {"RCDATA", ParseRcData}, {"DIALOGEX", ParseDialogEx},
      {"BITMAP", ParseBitmap},           {"ICON", ParseIcon},
  };
  return handlers;
}

namespace {

// Statements the Windows compiler knows but this one does not build yet.
bool IsKnownUnsupported(const std::string& word) {
  // Without this list such a word would pass as the name of a user-defined type and give a
  // resource of the wrong type.
  static const char* const words[] = {"DIALOG", "CURSOR",       "MENU",    "MENUEX", "ACCELERATORS",
                                      "FONT",   "MESSAGETABLE", "TOOLBAR", "HTML",   "DLGINIT"};
  for (const char* w : words) {
    if (word == w) return true;
  }
  return false;
}

// Options that may follow a resource's type; memory flags mean nothing here.
bool IsMemoryFlag(const std::string& word) {
  static const char* const words[] = {"PRELOAD", "LOADONCALL",  "MOVEABLE", "FIXED",    "PURE",
                                      "IMPURE",  "DISCARDABLE", "SHARED",   "NONSHARED"};
  for (const char* w : words) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace

// The token list must not be empty and must end with an End token, since Peek and Next rely on the
// last token as a stop. filesRead may be null.
Parser::Parser(const std::vector<Token>& tokens, std::vector<std::string> fileDirs, std::vector<std::string>* filesRead)
    : tokens_(tokens), fileDirs_(std::move(fileDirs)), filesRead_(filesRead) {}

// Looking beyond the end gives the last token again, so callers can look ahead without checking a
// length.
const Token& Parser::Peek(size_t ahead) const {
  size_t i = pos_ + ahead;
  return i < tokens_.size() ? tokens_[i] : tokens_.back();
}

// The position stays on the last token, so End can be read repeatedly. Loops must therefore test
// for End themselves or they would not finish.
Token Parser::Next() {
  Token t = Peek();
  if (pos_ < tokens_.size() - 1) ++pos_;
  return t;
}

// Only the token is upper-cased, so word must be given in upper case. A quoted "END" is a String
// token and does not match.
bool Parser::IsWord(const Token& t, const char* word) const {
  return t.kind == TokenKind::Identifier && Upper(t.text) == word;
}

bool Parser::AtBegin() const {
  return IsWord(Peek(), "BEGIN") || (Peek().kind == TokenKind::Punct && Peek().text == "{");
}
bool Parser::AtEnd() const { return IsWord(Peek(), "END") || (Peek().kind == TokenKind::Punct && Peek().text == "}"); }

void Parser::ExpectBegin() {
  if (!AtBegin()) Fail(Peek(), "expected BEGIN");
  Next();
}

void Parser::ExpectEnd() {
  if (!AtEnd()) Fail(Peek(), "expected END");
  Next();
}

void Parser::Expect(const char* punct) {
  if (!Accept(punct)) Fail(Peek(), std::string("expected ") + punct);
}

// Consumes the token only on a match, which lets callers test for optional parts.
bool Parser::Accept(const char* punct) {
  if (Peek().kind == TokenKind::Punct && Peek().text == punct) {
    Next();
    return true;
  }
  return false;
}

// Evaluate moves pos_ past the expression it reads.
uint32_t Parser::Number() { return Evaluate(tokens_, &pos_, false); }

// Adjacent literals are joined, so "ab" "cd" gives abcd. At least one is required.
std::u16string Parser::String() {
  if (Peek().kind != TokenKind::String) Fail(Peek(), "expected a string");
  std::u16string s;
  while (Peek().kind == TokenKind::String) s += Next().wide;
  return s;
}

void Parser::Fail(const Token& at, const std::string& message) const {
  throw Error(at.where + ": " + message + (at.kind == TokenKind::End ? "" : " (at '" + at.text + "')"));
}

void Parser::Add(Resource r) { resources_.push_back(std::move(r)); }

// One above the highest numeric id of this type, whatever the language, or 1 when there is none.
// It sees only resources already added, so each one must be added before the next id is requested.
uint16_t Parser::NextId(uint16_t type) const {
  uint16_t next = 1;
  for (const Resource& r : resources_) {
    if (r.type.isId && r.type.id == type && r.name.isId && r.name.id >= next) next = (uint16_t)(r.name.id + 1);
  }
  return next;
}

// Directories are tried in order and the first regular file wins. Its path is recorded in
// filesRead_, from which the dependency list is written. Backslashes become slashes, so script
// paths work on both hosts.
std::vector<uint8_t> Parser::ReadFile(const std::u16string& name, const Token& at) {
  std::string narrow;
  for (char16_t c : name) {
    if (c >= 0x80) Fail(at, "file names must be ASCII");
    narrow.push_back(c == '\\' ? '/' : (char)c);
  }
  for (const std::string& dir : fileDirs_) {
    std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / narrow;
    if (!std::filesystem::is_regular_file(p)) continue;
    std::ifstream in(p, std::ios::binary);
    if (filesRead_ != nullptr) filesRead_->push_back(p.string());
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  Fail(at, "cannot find resource file " + narrow);
}

// Skips options up to the first token that is not one. The caller sets *language to its default
// beforehand, as it changes only when a LANGUAGE option appears.
void Parser::ResourceOptions(uint16_t* language) {
  for (;;) {
    const Token& t = Peek();
    if (t.kind != TokenKind::Identifier) return;
    std::string word = Upper(t.text);
    if (IsMemoryFlag(word)) {
      Next();
    } else if (word == "LANGUAGE") {
      Next();
      uint32_t primary = Number();
      Expect(",");
      uint32_t sub = Number();
      *language = (uint16_t)((sub << 10) | primary);
    } else if (word == "CHARACTERISTICS" || word == "VERSION") {
      Next();
      Number();
    } else {
      return;
    }
  }
}

ResId Parser::ParseId(const Token& t) const {
  ResId id;
  if (t.kind == TokenKind::Number) {
    id.id = (uint16_t)t.value;
  } else if (t.kind == TokenKind::Identifier || t.kind == TokenKind::String) {
    id.isId = false;
    std::u16string text = t.kind == TokenKind::String ? t.wide : Utf8ToUtf16(t.text);
    // Names are stored with ASCII letters in upper case, so the spellings logo and LOGO give the
    // same resource name.
    for (char16_t& c : text) {
      if (c >= 'a' && c <= 'z') c = (char16_t)(c - 'a' + 'A');
    }
    id.name = text;
  } else {
    Fail(t, "expected a resource name");
  }
  return id;
}

std::vector<Resource> Parser::Run() {
  while (Peek().kind != TokenKind::End) Statement();
  // Each block of 16 strings is one resource.
  for (auto& block : strings_) {
    // Blocks are written only after the last statement, because several STRINGTABLEs can fill the
    // same one.
    Resource r;
    r.type.id = 6;
    r.name.id = (uint16_t)(block.first.second + 1);
    r.language = block.first.first;
    for (uint16_t i = 0; i < 16; ++i) {
      // A missing string is written with length 0. A string is found by counting through the
      // block, so leaving one out would shift those behind it.
      auto it = block.second.find(i);
      std::u16string s = it == block.second.end() ? std::u16string() : it->second;
      Put16(&r.data, (uint32_t)s.size());
      for (char16_t c : s) Put16(&r.data, c);
    }
    resources_.push_back(std::move(r));
  }
  // The list is moved out, so Run is meant to be called once per parser.
  return std::move(resources_);
}

void Parser::Statement() {
  const Token& first = Peek();
  if (IsWord(first, "LANGUAGE")) {
    Next();
    uint32_t primary = Number();
    Expect(",");
    uint32_t sub = Number();
    // Applies to the statements that follow; resources already built keep their language.
    language_ = (uint16_t)((sub << 10) | primary);
    return;
  }
  if (IsWord(first, "STRINGTABLE")) {
    Next();
    StringTable();
    return;
  }
  ResId name;
  if (first.kind == TokenKind::Number || (first.kind == TokenKind::Punct && first.text == "(")) {
    // A numeric name may be an expression of defined numbers.
    Token at = first;
    uint32_t v = Number();
    if (v > 0xFFFF) Fail(at, "resource id out of range");
    name.id = (uint16_t)v;
  } else {
    name = ParseId(Next());
  }
  Token typeTok = Next();
  if (typeTok.kind == TokenKind::Identifier) {
    std::string word = Upper(typeTok.text);
    auto handler = TypedHandlers().find(word);
    if (handler != TypedHandlers().end()) {
      // The handler takes over the token stream and must leave it at the start of the next
      // statement.
      handler->second(*this, name);
      return;
    }
    if (IsKnownUnsupported(word)) Fail(typeTok, "resource type " + word + " is not supported yet");
  }
  if (typeTok.kind == TokenKind::End) Fail(typeTok, "expected a resource type");
  UserResource(name, ParseId(typeTok));
}

void Parser::StringTable() {
  // A LANGUAGE option here applies to this table alone and leaves language_ unchanged.
  uint16_t language = language_;
  ResourceOptions(&language);
  ExpectBegin();
  while (!AtEnd()) {
    const Token& at = Peek();
    if (at.kind == TokenKind::End) Fail(at, "STRINGTABLE without END");
    uint32_t id = Number();
    Accept(",");
    std::u16string text = String();
    if (id > 0xFFFF) Fail(at, "string id out of range");
    // The upper 12 bits pick the block and the lower 4 the place in it. Id 100 goes to block 6,
    // place 4, and Run names that block 7. The language is part of the key, so two languages may
    // use the same id.
    auto& block = strings_[{language, (uint16_t)(id >> 4)}];
    if (block.count((uint16_t)(id & 15))) Fail(at, "duplicate string id " + std::to_string(id));
    block[(uint16_t)(id & 15)] = text;
  }
  ExpectEnd();
}

namespace {

// Inline data: numbers are 16-bit (32-bit with an L suffix), strings are
// their characters without a terminator (narrow strings as UTF-8 bytes).
std::vector<uint8_t> InlineData(Parser& p) {
  std::vector<uint8_t> data;
  p.ExpectBegin();
  while (!p.AtEnd()) {
    const Token& t = p.Peek();
    if (t.kind == TokenKind::End) p.Fail(t, "data without END");
    if (t.kind == TokenKind::String) {
      Token s = p.Next();
      if (s.wideLiteral) {
        for (char16_t c : s.wide) Put16(&data, c);
      } else {
        // Each unit takes one to three bytes by its size: 0x41 stays 41, 0xE9 becomes C3 A9 and
        // 0x20AC becomes E2 82 AC.
        for (char16_t c : s.wide) {
          uint32_t cp = c;
          if (cp < 0x80) {
            data.push_back((uint8_t)cp);
          } else if (cp < 0x800) {
            data.push_back((uint8_t)(0xC0 | (cp >> 6)));
            data.push_back((uint8_t)(0x80 | (cp & 0x3F)));
          } else {
            data.push_back((uint8_t)(0xE0 | (cp >> 12)));
            data.push_back((uint8_t)(0x80 | ((cp >> 6) & 0x3F)));
            data.push_back((uint8_t)(0x80 | (cp & 0x3F)));
          }
        }
      }
    } else {
      bool isLong = false;
      // Number returns only the value, so the L suffix has to be found before the expression is
      // consumed. One suffixed number makes the whole expression 32 bits wide: 0x12345678L is
      // stored as the words 0x5678 and 0x1234.
      for (size_t k = 0; p.Peek(k).kind != TokenKind::End; ++k) {
        const Token& n = p.Peek(k);
        if (n.kind == TokenKind::Punct && n.text == ",") break;
        if (n.kind == TokenKind::Number && n.isLong) isLong = true;
        if (p.IsWord(n, "END") || (n.kind == TokenKind::Punct && n.text == "}")) break;
      }
      uint32_t v = p.Number();
      Put16(&data, v & 0xFFFF);
      if (isLong) Put16(&data, v >> 16);
    }
    // Commas between items are optional.
    p.Accept(",");
  }
  p.ExpectEnd();
  return data;
}

}  // namespace

// The data comes from a file when a string follows and from a BEGIN block otherwise. A copy of the
// file token is kept so that ReadFile can report its position.
void Parser::UserResource(const ResId& name, const ResId& type) {
  Resource r;
  r.type = type;
  r.name = name;
  r.language = language_;
  ResourceOptions(&r.language);
  if (Peek().kind == TokenKind::String) {
    Token file = Peek();
    r.data = ReadFile(String(), file);
  } else if (AtBegin()) {
    r.data = InlineData(*this);
  } else {
    Fail(Peek(), "expected a file name or BEGIN");
  }
  Add(std::move(r));
}

// Works like UserResource with the fixed type 10 (RT_RCDATA); a missing BEGIN is reported by
// InlineData.
void ParseRcData(Parser& p, const ResId& name) {
  Resource r;
  r.type.id = 10;
  r.name = name;
  r.language = p.Language();
  p.ResourceOptions(&r.language);
  if (p.Peek().kind == TokenKind::String) {
    Token file = p.Peek();
    r.data = p.ReadFile(p.String(), file);
  } else {
    r.data = InlineData(p);
  }
  p.Add(std::move(r));
}

std::vector<Resource> Parse(const std::vector<Token>& tokens, const std::vector<std::string>& fileDirs,
                            std::vector<std::string>* filesRead) {
  Parser parser(tokens, fileDirs, filesRead);
  return parser.Run();
}

}  // namespace qzrc
