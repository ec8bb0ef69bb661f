// DIALOGEX: the dialog's options and its control statements, written in the
// DLGTEMPLATEEX layout (the one windres writes for the same script), which
// the host's dialog manager reads.
#include "rc.h"

namespace qzrc {
namespace {

// The style bits the control statements and the dialog default to.
constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000, kTabStop = 0x00010000, kGroup = 0x00020000;
constexpr uint32_t kBorder = 0x00800000, kVScroll = 0x00200000, kPopup = 0x80000000, kSysMenu = 0x00080000;
constexpr uint32_t kCaption = 0x00C00000, kSetFont = 0x40;

// Writes the UTF-16 units and a closing zero, so an empty text becomes a single zero word, which
// the template reads as no text.
void PutText(std::vector<uint8_t>* out, const std::u16string& s) {
  for (char16_t c : s) Put16(out, c);
  Put16(out, 0);
}

// A class or a title: a text, or 0xFFFF and a number.
struct TextOrId {
  bool isId = false;
  uint16_t id = 0;
  std::u16string text;
};

// The 0xFFFF marker stands where a first character would, which is how a reader tells a number
// from a text. Class 0x80 becomes the words 0xFFFF, 0x0080, with no terminator.
void PutTextOrId(std::vector<uint8_t>* out, const TextOrId& t) {
  if (t.isId) {
    Put16(out, 0xFFFF);
    Put16(out, t.id);
  } else {
    PutText(out, t.text);
  }
}

// One parsed control. Controls are collected in this form before anything is written, because the
// dialog header holds their count and comes before them.
struct Control {
  uint32_t style = 0, exStyle = 0, helpId = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  TextOrId className;
  TextOrId title;
};

// The predefined classes travel as ordinals.
TextOrId ClassOf(const std::u16string& name) {
  static const struct {
    const char* name;
    uint16_t ordinal;
  } kOrdinals[] = {{"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
                   {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
  std::string upper;
  // A non-ASCII character becomes '?', which occurs in no predefined name, so such a class cannot
  // match one below.
  for (char16_t c : name) upper.push_back(c < 0x80 ? (char)c : '?');
  upper = Upper(upper);
  TextOrId t;
  for (const auto& o : kOrdinals) {
    if (upper == o.name) {
      t.isId = true;
      t.id = o.ordinal;
      return t;
    }
  }
  // Other classes keep the spelling of the script, not the upper-case copy used for the lookup.
  t.text = name;
  return t;
}

// One term of a style: a number, a name or a parenthesised expression.
uint32_t Term(Parser& p) {
  // The term is copied into a token list of its own, closed with an End token, so Evaluate cannot
  // read past it. The "|" between terms is left to Style, which has to look for NOT after each
  // one.
  std::vector<Token> slice;
  int depth = 0;
  // A single token is a whole term unless it opens a parenthesis; then tokens are taken up to the
  // matching ")".
  do {
    const Token& t = p.Peek();
    if (t.kind == TokenKind::End) p.Fail(t, "expected a style");
    if (t.kind == TokenKind::Punct && t.text == "(") ++depth;
    if (t.kind == TokenKind::Punct && t.text == ")") --depth;
    slice.push_back(p.Next());
  } while (depth > 0);
  Token end;
  end.kind = TokenKind::End;
  // The added End token borrows a position, so an error reported on it still points into the
  // script.
  end.where = slice.back().where;
  slice.push_back(end);
  size_t pos = 0;
  return Evaluate(slice, &pos, false);
}

// A style: terms joined by "|"; "NOT term" clears bits, also of the default.
uint32_t Style(Parser& p, uint32_t style) {
  // Terms apply from left to right. Starting from 0x50800000, "NOT 0x00800000 | 0x00200000" first
  // clears a bit, giving 0x50000000, then sets one, giving 0x50200000.
  for (;;) {
    bool clear = false;
    if (p.IsWord(p.Peek(), "NOT")) {
      p.Next();
      clear = true;
    }
    uint32_t bits = Term(p);
    style = clear ? (style & ~bits) : (style | bits);
    if (!p.Accept("|")) return style;
  }
}

// Number returns 32 unsigned bits and the cast keeps the low 16, so 0xFFFFFFFF becomes -1.
int16_t Coordinate(Parser& p) { return (int16_t)p.Number(); }

void Geometry(Parser& p, Control* c) {
  c->x = Coordinate(p);
  p.Expect(",");
  c->y = Coordinate(p);
  p.Expect(",");
  c->cx = Coordinate(p);
  p.Expect(",");
  c->cy = Coordinate(p);
}

// The optional ", style [, exstyle [, help id]]" tail of a statement.
void Tail(Parser& p, Control* c, bool withStyle) {
  // The fields are nested, so a help id needs an extended style before it. The caller must have
  // put the defaults in c->style already, since Style changes that value and NOT can clear bits of
  // it.
  if (withStyle && p.Accept(",")) {
    c->style = Style(p, c->style);
    if (p.Accept(",")) {
      c->exStyle = p.Number();
      if (p.Accept(",")) c->helpId = p.Number();
    }
  }
}

// The number form lets an ICON statement name its image by id; the dialog's MENU and CLASS options
// are read the same way.
TextOrId TitleOf(Parser& p) {
  TextOrId t;
  if (p.Peek().kind == TokenKind::String) {
    t.text = p.String();
  } else {
    t.isId = true;
    t.id = (uint16_t)p.Number();
  }
  return t;
}

struct Keyword {
  const char* word;
  const char* className;
  uint32_t style;       // besides WS_CHILD | WS_VISIBLE, without a style given
  uint32_t givenStyle;  // what stays of it when the statement gives a style
  // When false, the statement starts directly with the control id and the title stays empty.
  bool hasText;
};

// The control statements and what each stands for. A statement that gives a
// style keeps only part of its default, as windres (which builds the same
// script for Windows) keeps it.
const Keyword kKeywords[] = {
    {"LTEXT", "STATIC", 0x0000 | kGroup, 0x0000 | kGroup, true},
    {"RTEXT", "STATIC", 0x0002 | kGroup, 0x0002 | kGroup, true},
    {"CTEXT", "STATIC", 0x0001 | kGroup, 0x0001 | kGroup, true},
    {"PUSHBUTTON", "BUTTON", 0x0000 | kTabStop, 0x0000 | kTabStop, true},
    {"DEFPUSHBUTTON", "BUTTON", 0x0001 | kTabStop, 0x0001 | kTabStop, true},
    {"CHECKBOX", "BUTTON", 0x0002 | kTabStop, 0x0002 | kTabStop, true},
    {"AUTOCHECKBOX", "BUTTON", 0x0003 | kTabStop, 0x0003 | kTabStop, true},
    {"RADIOBUTTON", "BUTTON", 0x0004 | kTabStop, 0x0004, true},
    {"STATE3", "BUTTON", 0x0005 | kTabStop, 0x0005, true},
    {"AUTO3STATE", "BUTTON", 0x0006 | kTabStop, 0x0006, true},
    {"GROUPBOX", "BUTTON", 0x0007, 0x0007, true},
    {"AUTORADIOBUTTON", "BUTTON", 0x0009 | kTabStop, 0x0009, true},
    {"EDITTEXT", "EDIT", 0x0000 | kBorder | kTabStop, 0x0000 | kBorder | kTabStop, false},
    {"COMBOBOX", "COMBOBOX", 0x0001 | kTabStop, 0, false},
    {"LISTBOX", "LISTBOX", 0x0001 | kBorder | kVScroll, 0x0001 | kBorder, false},
};

// Reads one statement, its keyword included. CONTROL spells out class and style itself, ICON has
// an optional size, and the other keywords take class and default style from kKeywords. An unknown
// keyword fails at its own position.
Control ControlStatement(Parser& p) {
  Token at = p.Next();
  std::string word = Upper(at.text);
  Control c;
  c.style = kChild | kVisible;
  if (word == "CONTROL") {
    c.title = TitleOf(p);
    p.Expect(",");
    c.id = p.Number();
    p.Expect(",");
    std::u16string name;
    // The class may be quoted or a bare word; both go through ClassOf, so button and "BUTTON" each
    // give ordinal 0x80.
    if (p.Peek().kind == TokenKind::String) {
      name = p.String();
    } else {
      name = Utf8ToUtf16(p.Next().text);
    }
    c.className = ClassOf(name);
    p.Expect(",");
    // The style is required here and comes before the geometry, which is why Tail is not used. It
    // adds to the child and visible bits: "NOT 0x10000000" turns 0x50000000 into 0x40000000, a
    // hidden control.
    c.style = Style(p, c.style);
    p.Expect(",");
    Geometry(p, &c);
    if (p.Accept(",")) {
      c.exStyle = p.Number();
      if (p.Accept(",")) c.helpId = p.Number();
    }
    return c;
  }
  if (word == "ICON") {
    c.title = TitleOf(p);
    p.Expect(",");
    c.id = p.Number();
    p.Expect(",");
    c.className = ClassOf(u"STATIC");
    c.style |= 0x0003;  // SS_ICON
    c.x = Coordinate(p);
    p.Expect(",");
    c.y = Coordinate(p);
    // Without a size cx and cy stay 0. A style can follow only after the size, as the next comma
    // is taken to start it.
    if (p.Accept(",")) {
      c.cx = Coordinate(p);
      p.Expect(",");
      c.cy = Coordinate(p);
      Tail(p, &c, true);
    }
    return c;
  }
  for (const Keyword& k : kKeywords) {
    if (word != k.word) continue;
    c.className = ClassOf(Utf8ToUtf16(k.className));
    if (k.hasText) {
      c.title = TitleOf(p);
      p.Expect(",");
    }
    c.id = p.Number();
    p.Expect(",");
    Geometry(p, &c);
    // A comma after the geometry means that a style follows, so the default must be chosen before
    // Tail reads it. A plain LISTBOX gets 0x50A00001; with a style it starts from 0x50800001,
    // without the scroll bar bit.
    c.style |= p.Peek().kind == TokenKind::Punct && p.Peek().text == "," ? k.givenStyle : k.style;
    Tail(p, &c, true);
    return c;
  }
  p.Fail(at, "unknown control statement");
}

}  // namespace

// Reads the header, the options and the controls, then writes the whole template in one pass and
// adds it as a type 5 (RT_DIALOG) resource.
void ParseDialogEx(Parser& p, const ResId& name) {
  Resource r;
  r.type.id = 5;
  r.name = name;
  // The script's current language is the default; a LANGUAGE before the coordinates or among the
  // dialog options replaces it for this dialog only.
  r.language = p.Language();
  p.ResourceOptions(&r.language);
  int16_t x = (int16_t)p.Number();
  p.Expect(",");
  int16_t y = (int16_t)p.Number();
  p.Expect(",");
  int16_t cx = (int16_t)p.Number();
  p.Expect(",");
  int16_t cy = (int16_t)p.Number();
  uint32_t helpId = p.Accept(",") ? p.Number() : 0;

  // The default is 0x80880000. A caption makes it 0x80C80000, and a font then 0x80C80040.
  uint32_t style = kPopup | kBorder | kSysMenu;
  bool styleGiven = false;
  uint32_t exStyle = 0;
  std::u16string caption;
  bool hasCaption = false;
  bool hasFont = false;
  uint16_t pointSize = 0, weight = 0;
  uint8_t italic = 0, charset = 1;
  std::u16string face;
  TextOrId menu, windowClass;
  menu.isId = windowClass.isId = false;
  for (;;) {
    const Token& t = p.Peek();
    // End also leaves the loop, so that ExpectBegin below reports the missing BEGIN.
    if (p.AtBegin() || t.kind == TokenKind::End) break;
    std::string word = Upper(t.text);
    Token at = p.Next();
    if (word == "STYLE") {
      // STYLE starts from 0 and so replaces the default altogether.
      style = Style(p, 0);
      styleGiven = true;
    } else if (word == "EXSTYLE") {
      exStyle = Style(p, 0);
    } else if (word == "CAPTION") {
      caption = p.String();
      hasCaption = true;
    } else if (word == "FONT") {
      hasFont = true;
      pointSize = (uint16_t)p.Number();
      p.Expect(",");
      face = p.String();
      if (p.Accept(",")) {
        weight = (uint16_t)p.Number();
        if (p.Accept(",")) {
          italic = (uint8_t)p.Number();
          if (p.Accept(",")) charset = (uint8_t)p.Number();
        }
      }
    } else if (word == "MENU") {
      menu = TitleOf(p);
    } else if (word == "CLASS") {
      windowClass = TitleOf(p);
    } else if (word == "LANGUAGE") {
      uint32_t primary = p.Number();
      p.Expect(",");
      uint32_t sub = p.Number();
      // The sublanguage sits above the ten bits of the primary language: 9 and 1 give 0x0409.
      r.language = (uint16_t)((sub << 10) | primary);
    } else if (word == "CHARACTERISTICS" || word == "VERSION") {
      p.Number();
    } else {
      p.Fail(at, "unknown dialog option");
    }
  }
  // A caption brings its title bar; a font sets DS_SETFONT.
  if (hasCaption && !styleGiven) style |= kCaption;
  // This holds for a given STYLE too, because the bit tells the reader that the font fields follow
  // the caption.
  if (hasFont) style |= kSetFont;

  std::vector<Control> controls;
  p.ExpectBegin();
  while (!p.AtEnd()) {
    if (p.Peek().kind == TokenKind::End) p.Fail(p.Peek(), "DIALOGEX without END");
    controls.push_back(ControlStatement(p));
  }
  p.ExpectEnd();
  if (controls.size() > 0xFFFF) p.Fail(p.Peek(), "too many controls");

  std::vector<uint8_t>& out = r.data;
  Put16(&out, 1);       // dlgVer
  Put16(&out, 0xFFFF);  // signature
  Put32(&out, helpId);
  Put32(&out, exStyle);
  Put32(&out, style);
  Put16(&out, (uint32_t)controls.size());
  Put16(&out, (uint16_t)x);
  Put16(&out, (uint16_t)y);
  Put16(&out, (uint16_t)cx);
  Put16(&out, (uint16_t)cy);
  // A zero word says that there is no menu; for the class below it selects the standard dialog
  // class.
  if (menu.isId || !menu.text.empty()) {
    PutTextOrId(&out, menu);
  } else {
    Put16(&out, 0);
  }
  if (windowClass.isId || !windowClass.text.empty()) {
    PutTextOrId(&out, windowClass);
  } else {
    Put16(&out, 0);
  }
  PutText(&out, caption);
  // These fields exist only with DS_SETFONT. Written without the bit, they would be read as the
  // start of the first control.
  if (hasFont) {
    Put16(&out, pointSize);
    Put16(&out, weight);
    out.push_back(italic);
    out.push_back(charset);
    PutText(&out, face);
  }
  for (const Control& c : controls) {
    // Each item starts on a 4-byte boundary, and the texts before it can end off one. The padding
    // comes before the item, so none follows the last.
    Pad4(&out);
    Put32(&out, c.helpId);
    Put32(&out, c.exStyle);
    Put32(&out, c.style);
    Put16(&out, (uint16_t)c.x);
    Put16(&out, (uint16_t)c.y);
    Put16(&out, (uint16_t)c.cx);
    Put16(&out, (uint16_t)c.cy);
    Put32(&out, c.id);
    PutTextOrId(&out, c.className);
    PutTextOrId(&out, c.title);
    Put16(&out, 0);  // no creation data
  }
  p.Add(std::move(r));
}

}  // namespace qzrc
