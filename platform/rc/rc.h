// qzrc: the resource compiler of the Linux host. It reads a module's .rc
// script and writes a C++ file holding the module's resource table.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qzrc {

// A compile error with its place in the script.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;     // identifier, punctuation, or the raw number text
  uint32_t value = 0;   // numbers
  bool isLong = false;  // numbers with an L suffix
  std::u16string wide;  // strings, decoded
  bool wideLiteral = false;
  std::string where;  // "file:line"
};

// Preprocesses a script (includes, defines, conditionals, code page) into
// tokens with macros expanded.
class Preprocessor {
 public:
  explicit Preprocessor(std::vector<std::string> includeDirs);
  std::vector<Token> Run(const std::string& path);
  // The directories a file named by the script is searched in, in order.
  std::vector<std::string> FileSearchDirs(const std::string& scriptPath) const;
  // Every file the script read, for the build's dependency tracking.
  const std::vector<std::string>& FilesRead() const { return filesRead_; }

 private:
  void ProcessFile(const std::string& path, bool directivesOnly, int depth);
  void Directive(const std::string& line, const std::string& file, int lineNo, bool directivesOnly, int depth);
  std::vector<Token> Tokenize(const std::string& text, const std::string& where) const;
  void Expand(const std::vector<Token>& in, std::vector<Token>* out, int depth) const;
  bool Active() const;

  std::vector<std::string> includeDirs_;
  std::map<std::string, std::string> macros_;
  std::vector<Token> tokens_;
  struct Cond {
    bool active;
    bool taken;
    bool parentActive;
  };
  std::vector<Cond> conds_;
  int codePage_ = 65001;
  std::vector<std::string> filesRead_;
};

// Evaluates an integer expression of tokens (C operators; "NOT" as ~).
// Identifiers left unexpanded are 0 in #if and an error elsewhere.
uint32_t Evaluate(const std::vector<Token>& tokens, size_t* pos, bool preprocessor);

// A resource type or name: a number or an upper-case name.
struct ResId {
  bool isId = true;
  uint16_t id = 0;
  std::u16string name;
};

struct Resource {
  ResId type;
  ResId name;
  uint16_t language = 0x0409;
  std::vector<uint8_t> data;
};

// Parses the tokens of a script into resources; files it reads are added to
// filesRead.
std::vector<Resource> Parse(const std::vector<Token>& tokens, const std::vector<std::string>& fileDirs,
                            std::vector<std::string>* filesRead);

// The statement parser, shared with the per-type handlers.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::vector<std::string> fileDirs, std::vector<std::string>* filesRead);
  std::vector<Resource> Run();

  const Token& Peek(size_t ahead = 0) const;
  Token Next();
  bool IsWord(const Token& t, const char* word) const;
  bool AtBegin() const;
  bool AtEnd() const;
  void ExpectBegin();
  void ExpectEnd();
  void Expect(const char* punct);
  bool Accept(const char* punct);
  uint32_t Number();
  std::u16string String();  // one or more adjacent string literals
  std::vector<uint8_t> ReadFile(const std::u16string& name, const Token& at);
  void ResourceOptions(uint16_t* language);
  uint16_t Language() const { return language_; }
  [[noreturn]] void Fail(const Token& at, const std::string& message) const;
  void Add(Resource r);
  // The next free numeric name of a type (icon images are numbered in order).
  uint16_t NextId(uint16_t type) const;

 private:
  void Statement();
  ResId ParseId(const Token& t) const;
  void UserResource(const ResId& name, const ResId& type);
  void StringTable();

  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  std::vector<std::string> fileDirs_;
  std::vector<std::string>* filesRead_;
  uint16_t language_ = 0x0409;
  std::vector<Resource> resources_;
  std::map<std::pair<uint16_t, uint16_t>, std::map<uint16_t, std::u16string>> strings_;
};

// Handlers of the typed resource statements ("name KEYWORD ..."): each parses
// its body and adds its resources. New types register here.
typedef void (*TypedHandler)(Parser& p, const ResId& name);
const std::map<std::string, TypedHandler>& TypedHandlers();

void ParseVersionInfo(Parser& p, const ResId& name);
void ParseRcData(Parser& p, const ResId& name);
void ParseDialogEx(Parser& p, const ResId& name);
void ParseBitmap(Parser& p, const ResId& name);
void ParseIcon(Parser& p, const ResId& name);

// Little-endian words of the resource formats, and the 32-bit alignment
// their records keep.
inline void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back((uint8_t)v);
  out->push_back((uint8_t)(v >> 8));
}
inline void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Pad4(std::vector<uint8_t>* out) {
  while (out->size() % 4 != 0) out->push_back(0);
}

// Text helpers.
std::u16string Utf8ToUtf16(const std::string& s);
std::string Upper(std::string s);

// Writes the C++ resource table.
std::string EmitTable(const std::vector<Resource>& resources, const std::string& source);

}  // namespace qzrc
