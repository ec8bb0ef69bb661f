// Job-file parser: a tokenizer per line and one handler per statement.
#include "job_file.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qzjob {
namespace {

enum class TokenKind { Word, String, Equals };

struct Token {
  TokenKind kind;
  std::string text;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '=') {
      tokens.push_back({TokenKind::Equals, "="});
      ++i;
    } else if (c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d != '\\') {
          text += d;
          ++i;
          continue;
        }
        if (i + 1 >= line.size()) break;
        char e = line[i + 1];
        if (e == '"' || e == '\\') {
          text += e;
          i += 2;
        } else if (e == 'x' && i + 3 < line.size() && HexValue(line[i + 2]) >= 0 && HexValue(line[i + 3]) >= 0) {
          text += (char)(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
          i += 4;
        } else {
          error = "bad escape \"\\" + std::string(1, e) + "\" in a string (use \\\", \\\\ or \\xNN)";
          return false;
        }
      }
      if (!closed) {
        error = "string without its closing quote";
        return false;
      }
      tokens.push_back({TokenKind::String, text});
    } else {
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
             line[i] != '=' && line[i] != '#') {
        ++i;
      }
      tokens.push_back({TokenKind::Word, line.substr(start, i - start)});
    }
  }
  return true;
}

bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start >= text.size()) return false;
  bool hex = text.size() > start + 2 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X');
  errno = 0;
  char* end = nullptr;
  const char* digits = text.c_str() + start + (hex ? 2 : 0);
  if (*digits == '+' || *digits == '-' || *digits == ' ') return false;
  unsigned long long magnitude = std::strtoull(digits, &end, hex ? 16 : 10);
  if (errno != 0 || end == digits || *end != 0 || magnitude > (unsigned long long)INT64_MAX) return false;
  value = text[0] == '-' ? -(long long)magnitude : (long long)magnitude;
  return true;
}

struct ParseState {
  JobFile* job;
  std::string baseDir;
  bool printerSet = false;
  bool seenDocument = false;
  int documentLine = 0;  // 0: no document open
  int pageLine = 0;      // 0: no page open
};

using Handler = bool (*)(const std::vector<Token>& args, int line, ParseState& st, std::string& error);

bool ExpectArgs(const std::vector<Token>& args, size_t count, const char* usage, std::string& error) {
  if (args.size() != count) {
    error = std::string("usage: ") + usage;
    return false;
  }
  return true;
}

bool TakeName(const Token& token, const char* what, std::u16string& out, std::string& error) {
  if (token.kind != TokenKind::String) {
    error = std::string(what) + " must be a quoted string";
    return false;
  }
  if (!Utf8ToUtf16(token.text, out)) {
    error = std::string(what) + " is not valid UTF-8";
    return false;
  }
  return true;
}

bool TakeInteger(const Token& token, long long lo, long long hi, const char* what, long long& out, std::string& error) {
  if (token.kind != TokenKind::Word || !ParseNumber(token.text, out)) {
    error = std::string(what) + " must be a number";
    return false;
  }
  if (out < lo || out > hi) {
    error = std::string(what) + " " + token.text + " is out of range";
    return false;
  }
  return true;
}

bool BeforeDocuments(const char* statement, const ParseState& st, std::string& error) {
  if (st.seenDocument) {
    error = std::string(statement) + " must come before the first document";
    return false;
  }
  return true;
}

bool OnPrinter(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 1, "printer \"NAME\"", error) || !BeforeDocuments("printer", st, error)) return false;
  if (st.printerSet) {
    error = "the printer is given twice";
    return false;
  }
  std::u16string name;
  if (!TakeName(args[0], "the printer name", name, error)) return false;
  if (name.empty() || name.size() >= 260) {
    error = "the printer name must have 1 to 259 characters";
    return false;
  }
  st.job->printer = name;
  st.printerSet = true;
  return true;
}

bool OnRegistry(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 3, "registry NAME=VALUE", error) || !BeforeDocuments("registry", st, error)) return false;
  if (args[0].kind != TokenKind::Word || args[1].kind != TokenKind::Equals) {
    error = "usage: registry NAME=VALUE";
    return false;
  }
  RegistryValue value;
  if (!Utf8ToUtf16(args[0].text, value.name)) {
    error = "the value name is not valid UTF-8";
    return false;
  }
  long long number = 0;
  if (!TakeInteger(args[2], INT32_MIN, UINT32_MAX, "the registry value", number, error)) return false;
  value.value = (uint32_t)number;
  st.job->registry.push_back(value);
  return true;
}

bool OnDevMode(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!BeforeDocuments("devmode", st, error)) return false;
  if (args.empty() || args.size() % 3 != 0) {
    error = "usage: devmode FIELD=VALUE ...";
    return false;
  }
  for (size_t i = 0; i < args.size(); i += 3) {
    if (args[i].kind != TokenKind::Word || args[i + 1].kind != TokenKind::Equals) {
      error = "usage: devmode FIELD=VALUE ...";
      return false;
    }
    const DevModeField* field = FindDevModeField(args[i].text);
    if (field == nullptr) {
      error = "unknown devmode field \"" + args[i].text + "\"";
      return false;
    }
    DevModeAssignment a;
    a.field = field;
    const Token& v = args[i + 2];
    if (v.kind == TokenKind::String) {
      if (!Utf8ToUtf16(v.text, a.text)) {
        error = std::string(field->name) + " is not valid UTF-8";
        return false;
      }
      if (!CheckDevModeText(*field, a.text, error)) return false;
    } else {
      if (v.kind != TokenKind::Word || !ParseNumber(v.text, a.number)) {
        error = std::string(field->name) + " needs a number or a quoted text";
        return false;
      }
      if (!CheckDevModeNumber(*field, a.number, error)) return false;
    }
    st.job->devmode.push_back(a);
  }
  st.job->hasDevMode = true;
  return true;
}

bool OnDocument(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 1, "document \"NAME\"", error)) return false;
  if (st.documentLine != 0) {
    error = "document inside the document of line " + std::to_string(st.documentLine);
    return false;
  }
  JobAction a;
  a.kind = ActionKind::StartDoc;
  a.line = line;
  if (!TakeName(args[0], "the document name", a.name, error)) return false;
  st.job->actions.push_back(a);
  st.documentLine = line;
  st.seenDocument = true;
  return true;
}

bool OnPage(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 0, "page", error)) return false;
  if (st.documentLine == 0) {
    error = "page outside a document";
    return false;
  }
  if (st.pageLine != 0) {
    error = "page inside the page of line " + std::to_string(st.pageLine);
    return false;
  }
  JobAction a;
  a.kind = ActionKind::StartPage;
  a.line = line;
  st.job->actions.push_back(a);
  st.pageLine = line;
  return true;
}

bool OnEndPage(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 0, "endpage", error)) return false;
  if (st.pageLine == 0) {
    error = "endpage without a page";
    return false;
  }
  JobAction a;
  a.kind = ActionKind::EndPage;
  a.line = line;
  st.job->actions.push_back(a);
  st.pageLine = 0;
  return true;
}

bool OnEnd(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 0, "end", error)) return false;
  if (st.documentLine == 0) {
    error = "end without a document";
    return false;
  }
  if (st.pageLine != 0) {
    error = "end inside the page of line " + std::to_string(st.pageLine) + " (endpage first)";
    return false;
  }
  JobAction a;
  a.kind = ActionKind::EndDoc;
  a.line = line;
  st.job->actions.push_back(a);
  st.documentLine = 0;
  return true;
}

bool OnBitmap(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  const char* usage = "bitmap \"FILE.bmp\" LEFT TOP [RIGHT BOTTOM]";
  if (args.size() != 3 && args.size() != 5) return ExpectArgs(args, 3, usage, error);
  if (st.pageLine == 0) {
    error = "bitmap outside a page";
    return false;
  }
  if (args[0].kind != TokenKind::String) {
    error = "the bitmap file must be a quoted string";
    return false;
  }
  long long v[4] = {0, 0, 0, 0};
  const char* names[4] = {"LEFT", "TOP", "RIGHT", "BOTTOM"};
  for (size_t i = 1; i < args.size(); ++i) {
    if (!TakeInteger(args[i], -1000000, 1000000, names[i - 1], v[i - 1], error)) return false;
  }
  JobAction a;
  a.kind = ActionKind::Bitmap;
  a.line = line;
  std::string path = args[0].text;
  if (!path.empty() && path[0] != '/' && !st.baseDir.empty()) path = st.baseDir + "/" + path;
  if (!ReadBmpFile(path, a.image, error)) return false;
  a.left = (int32_t)v[0];
  a.top = (int32_t)v[1];
  if (args.size() == 5) {
    a.right = (int32_t)v[2];
    a.bottom = (int32_t)v[3];
    if (a.right <= a.left || a.bottom <= a.top) {
      error = "the bitmap rectangle must have RIGHT > LEFT and BOTTOM > TOP";
      return false;
    }
  } else {
    a.right = a.left + a.image.width;
    a.bottom = a.top + a.image.height;
  }
  st.job->actions.push_back(a);
  return true;
}

bool OnEscape(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (args.empty() || args[0].kind != TokenKind::Word) {
    error = "usage: escape passthrough \"BYTES\" | escape setcopycount N";
    return false;
  }
  JobAction a;
  a.line = line;
  if (args[0].text == "passthrough") {
    if (!ExpectArgs(args, 2, "escape passthrough \"BYTES\"", error)) return false;
    if (args[1].kind != TokenKind::String) {
      error = "the passthrough bytes must be a quoted string";
      return false;
    }
    a.kind = ActionKind::Passthrough;
    a.bytes = args[1].text;
  } else if (args[0].text == "setcopycount") {
    if (!ExpectArgs(args, 2, "escape setcopycount N", error)) return false;
    if (!TakeInteger(args[1], INT32_MIN, UINT32_MAX, "the copy count", a.number, error)) return false;
    a.kind = ActionKind::SetCopyCount;
  } else {
    error = "unknown escape \"" + args[0].text + "\" (passthrough or setcopycount)";
    return false;
  }
  st.job->actions.push_back(a);
  return true;
}

struct Statement {
  const char* keyword;
  Handler handler;
};

const Statement kStatements[] = {
    {"printer", OnPrinter},   {"registry", OnRegistry}, {"devmode", OnDevMode},
    {"document", OnDocument}, {"page", OnPage},         {"endpage", OnEndPage},
    {"end", OnEnd},           {"bitmap", OnBitmap},     {"escape", OnEscape},
};

}  // namespace

bool ParseJobText(const std::string& text, const std::string& baseDir, JobFile& out, JobError& error) {
  out = JobFile();
  ParseState st;
  st.job = &out;
  st.baseDir = baseDir;
  std::istringstream in(text);
  std::string lineText;
  int line = 0;
  while (std::getline(in, lineText)) {
    ++line;
    std::vector<Token> tokens;
    std::string message;
    if (!Tokenize(lineText, tokens, message)) {
      error = {line, message};
      return false;
    }
    if (tokens.empty()) continue;
    if (tokens[0].kind != TokenKind::Word) {
      error = {line, "a statement starts with a keyword"};
      return false;
    }
    const Statement* statement = nullptr;
    for (const Statement& s : kStatements) {
      if (tokens[0].text == s.keyword) statement = &s;
    }
    if (statement == nullptr) {
      error = {line, "unknown statement \"" + tokens[0].text + "\""};
      return false;
    }
    std::vector<Token> args(tokens.begin() + 1, tokens.end());
    if (!statement->handler(args, line, st, message)) {
      error = {line, message};
      return false;
    }
  }
  if (st.pageLine != 0) {
    error = {st.pageLine, "page without endpage"};
    return false;
  }
  if (st.documentLine != 0) {
    error = {st.documentLine, "document without end"};
    return false;
  }
  return true;
}

bool ParseJobFile(const std::string& path, JobFile& out, JobError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = {0, "cannot open the job file \"" + path + "\""};
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t slash = path.find_last_of('/');
  std::string baseDir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  return ParseJobText(text, baseDir, out, error);
}

bool Utf8ToUtf16(const std::string& in, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    uint8_t c = (uint8_t)in[i];
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      return false;
    }
    if (i + n > in.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      uint8_t d = (uint8_t)in[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += (char16_t)(0xD800 + (cp >> 10));
      out += (char16_t)(0xDC00 + (cp & 0x3FF));
    } else {
      out += (char16_t)cp;
    }
    i += n;
  }
  return true;
}

std::string Utf16ToUtf8(const std::u16string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace qzjob
