// VERSIONINFO: the fixed file information and the block tree, written in the
// VS_VERSIONINFO layout that VerQueryValue reads.
#include "rc.h"

namespace qzrc {
namespace {

// Parses a VERSIONINFO statement into a tree of VNodes, then serialises the tree depth first into
// one resource. ParseVersionInfo reads the fixed statements up to BEGIN; from there ParseBlockBody
// and ParseValue append nodes to their parent while they consume tokens from the shared Parser.
// Writing starts only when the whole tree is parsed, and a node too large for its length word
// throws before the resource is added.
struct VNode {
  std::u16string key;
  bool text = false;
  std::vector<uint8_t> value;  // text: UTF-16 with its terminator
  uint16_t valueLength = 0;    // characters for text, bytes otherwise
  std::vector<VNode> children;
};

// wLength covers the node up to the end of its last child; each child starts
// on a 32-bit boundary.
void WriteNode(std::vector<uint8_t>* out, const VNode& n) {
  // An offset is kept, not a pointer, because the vector may reallocate as it grows. The zero
  // length word is patched once the children are written.
  size_t start = out->size();
  Put16(out, 0);
  Put16(out, n.valueLength);
  Put16(out, n.text ? 1 : 0);
  for (char16_t c : n.key) Put16(out, c);
  Put16(out, 0);
  Pad4(out);
  out->insert(out->end(), n.value.begin(), n.value.end());
  for (const VNode& child : n.children) {
    // Padding before a child counts in the parent's length but not in the previous sibling's. Pad4
    // aligns to the buffer's start, so the root must be written at offset 0.
    Pad4(out);
    WriteNode(out, child);
  }
  size_t length = out->size() - start;
  if (length > 0xFFFF) throw Error("version block too large");
  (*out)[start] = (uint8_t)length;
  (*out)[start + 1] = (uint8_t)(length >> 8);
}

void ParseBlockBody(Parser& p, VNode* parent);

void ParseValue(Parser& p, VNode* parent) {
  VNode v;
  v.key = p.String();
  // The comma is consumed even when a number follows, so the binary branch starts at the first
  // number. A VALUE with only a key gets length 0.
  if (p.Accept(",") && p.Peek().kind == TokenKind::String) {
    std::u16string text = p.String();
    // An explicit trailing "\0" does not add a second terminator.
    while (!text.empty() && text.back() == 0) text.pop_back();
    v.text = true;
    for (char16_t c : text) Put16(&v.value, c);
    Put16(&v.value, 0);
    // "1.0" gives a length of 4 characters while the value holds 8 bytes.
    v.valueLength = (uint16_t)(text.size() + 1);
  } else {
    // Binary values: 16-bit numbers, 32-bit with an L suffix.
    while (p.Peek().kind == TokenKind::Number || (p.Peek().kind == TokenKind::Punct && p.Peek().text == "(")) {
      // The suffix must be read before Number consumes the token. The values 0x409, 1252 become
      // the bytes 09 04 E4 04.
      bool isLong = p.Peek().isLong;
      uint32_t n = p.Number();
      if (isLong)
        Put32(&v.value, n);
      else
        Put16(&v.value, n);
      if (!p.Accept(",")) break;
    }
    v.valueLength = (uint16_t)v.value.size();
  }
  parent->children.push_back(std::move(v));
}

void ParseBlockBody(Parser& p, VNode* parent) {
  p.ExpectBegin();
  while (!p.AtEnd()) {
    const Token& t = p.Peek();
    if (p.IsWord(t, "BLOCK")) {
      p.Next();
      VNode block;
      block.text = true;
      block.key = p.String();
      ParseBlockBody(p, &block);
      parent->children.push_back(std::move(block));
    } else if (p.IsWord(t, "VALUE")) {
      p.Next();
      ParseValue(p, parent);
    } else {
      p.Fail(t, "expected BLOCK or VALUE");
    }
  }
  p.ExpectEnd();
}

// Parts left out stay 0: "1,2" gives ms 0x00010002 and ls 0.
void ParseQuad(Parser& p, uint32_t* ms, uint32_t* ls) {
  uint32_t part[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    part[i] = p.Number() & 0xFFFF;
    if (!p.Accept(",")) break;
  }
  *ms = (part[0] << 16) | part[1];
  *ls = (part[2] << 16) | part[3];
}

}  // namespace

void ParseVersionInfo(Parser& p, const ResId& name) {
  // The words of VS_FIXEDFILEINFO in their order; a statement overwrites its slot, and slots not
  // named keep these defaults.
  uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0, 0, 0x00040004, 0, 0, 0, 0};
  uint16_t language = p.Language();
  for (;;) {
    const Token& t = p.Peek();
    if (p.AtBegin() || t.kind == TokenKind::End) break;
    if (t.kind != TokenKind::Identifier) p.Fail(t, "expected a VERSIONINFO statement");
    std::string word = Upper(t.text);
    p.Next();
    if (word == "FILEVERSION") {
      ParseQuad(p, &fixed[2], &fixed[3]);
    } else if (word == "PRODUCTVERSION") {
      ParseQuad(p, &fixed[4], &fixed[5]);
    } else if (word == "FILEFLAGSMASK") {
      fixed[6] = p.Number();
    } else if (word == "FILEFLAGS") {
      fixed[7] = p.Number();
    } else if (word == "FILEOS") {
      fixed[8] = p.Number();
    } else if (word == "FILETYPE") {
      fixed[9] = p.Number();
    } else if (word == "FILESUBTYPE") {
      fixed[10] = p.Number();
    } else if (word == "LANGUAGE") {
      uint32_t primary = p.Number();
      p.Expect(",");
      // Primary 9 and sublanguage 1 give 0x0409. This changes only this resource, not the parser's
      // language.
      language = (uint16_t)((p.Number() << 10) | primary);
    } else {
      p.Fail(t, "unknown VERSIONINFO statement");
    }
  }
  VNode root;
  root.key = u"VS_VERSION_INFO";
  for (uint32_t v : fixed) Put32(&root.value, v);
  root.valueLength = (uint16_t)root.value.size();
  ParseBlockBody(p, &root);

  Resource r;
  r.type.id = 16;
  r.name = name;
  r.language = language;
  WriteNode(&r.data, root);
  p.Add(std::move(r));
}

}  // namespace qzrc
