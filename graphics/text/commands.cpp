// The text writer: at page end every captured run is sent in the printer's own
// fonts, ahead of the page image. Runs of printer fonts without decoration go
// out in segments of equal spacing, decorated and numbered runs as one command.
#include "graphics/output/append.h"
#include "graphics/text/commands.h"

#include "graphics/barcode/barcode.h"
#include "graphics/output/blocks.h"
#include "graphics/output/encoder.h"
#include "graphics/output/packets.h"
#include "settings/text.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kMaxMagnification = 12;
// The command code fields are read up to this many characters; EmitCharacterRun and SendFontSelect
// size their buffers by it.
constexpr int kMaxCodeChars = 7;
// This code gets the maximum character width in CharacterAdvanceDots, yet IsCharacterAvailable
// refuses it, so it leaves a gap in segments and becomes a space in SendOneCommand.
constexpr uint32_t kUnitSeparator = 31;
constexpr int kMaxSegmentSpacing = 99;
// A selection is at most the code, its suffix and the run's text.
constexpr size_t kSelectBufferBytes = 64 + 2 * kRunTextBytes;
constexpr uint8_t kLogoGlyph[2] = {0x82, 0x6B};

// Rounded-up a * b / c for a positive c.
int32_t ScaleUp(int32_t a, int32_t b, int32_t c) {
  // The product is taken in 64 bits so that it cannot overflow. For example 25 * 16 / 24 gives
  // (400 + 23) / 24 = 17. A negative product needs no correction, because division toward zero
  // already rounds it up.
  const int64_t p = (int64_t)a * b;
  return (int32_t)(p >= 0 ? (p + c - 1) / c : p / c);
}

int NormalizeAngle(int r) {
  // The remainder keeps the sign of r, so -900 stays -900 here and the next line makes it 2700;
  // 3600 becomes 0. The rotation switches compare with exact values and depend on this range of 0
  // to 3599.
  r %= 3600;
  return r < 0 ? r + 3600 : r;
}

bool IsDeviceClass(uint16_t cls) { return (cls & (kFaceBuiltin | kFaceDownload)) != 0; }
bool IsDownloadClass(uint16_t cls) { return (cls & kFaceDownload) != 0; }
bool HasVerticalForm(uint16_t cls) { return (cls & kFaceDownload) != 0 && (cls & kFaceDownloadVertical) != 0; }

// Faces whose horizontal code begins with "k" or "y" are the printer's vertical
// faces: their cell is laid across, so width and height magnifications swap.
bool IsVerticalFace(const TextFace* face) {
  const char c = face->Record.HorizontalCode[0];
  return c == 'k' || c == 'y';
}

// h3 or h4 of a damaged download font can be 0; a scale of 1 keeps the
// divisions defined.
int32_t HeightDivisor(const TextFace* face) { return face->Metrics.Height > 0 ? face->Metrics.Height : 1; }
int32_t AverageWidthDivisor(const TextFace* face) {
  return face->Metrics.AverageWidth > 0 ? face->Metrics.AverageWidth : 1;
}

bool IsProportional(const TextFace* face) { return face->Metrics.Pitch == 2; }

// The run's text bytes; a damaged length never reaches past the run.
uint32_t RunLength(const TextRun* run) { return run->Length < kRunTextBytes ? run->Length : kRunTextBytes; }

// One character of a run.
struct RunChar {
  uint32_t Offset;
  uint32_t Bytes;    // 1 or 2
  uint32_t Code;     // first byte x 256 + second byte
  int32_t Advance;   // both slots of a double-byte character
  uint16_t Unicode;  // as captured
};

// Callers step through a run by adding Bytes to the offset, which must be below RunLength. The
// bytes 0x82 0x6B in a Shift-JIS face give Code 0x826B and Bytes 2, while in a face of another
// character set they are two characters.
RunChar CharAt(const TextRun* run, const TextFace* face, uint32_t offset) {
  RunChar ch = {};
  ch.Offset = offset;
  const uint8_t first = run->Text[offset];
  // A lead byte in the last position has no trail byte: it counts alone.
  const bool wide = face->Metrics.CharSet == SHIFTJIS_CHARSET && IsDoubleByteLead(first) && offset + 1 < RunLength(run);
  ch.Bytes = wide ? 2 : 1;
  ch.Code = wide ? (uint32_t)first * 256 + run->Text[offset + 1] : first;
  ch.Advance = run->Advances[offset] + (wide ? run->Advances[offset + 1] : 0);
  // Characters is indexed by byte offset like Advances, so the slot of the first byte holds the
  // whole character.
  ch.Unicode = run->Characters[offset];
  return ch;
}

// The code list entry of a character's bytes; FALSE when the face has none.
bool FindCodeEntry(const FontManager* fm, const TextFace* face, uint32_t code, CodeListEntry* out) {
  // The list stores a double-byte code with the first byte in the low half, so 0x826B is searched
  // as 0x6B82. Codes below 256 are compared unchanged.
  const uint16_t device = code < 256 ? (uint16_t)code : (uint16_t)((code >> 8) | ((code & 0xFF) << 8));
  // The search is linear and runs for each character measured or tested. An entry that cannot be
  // read ends it as not found.
  for (uint32_t i = 0; i < face->Record.CodeCount; ++i) {
    CodeListEntry entry;
    if (!GetFaceCodePointer(fm, &entry, face->Index, i)) return false;
    if (entry.DeviceCode == device) {
      *out = entry;
      return true;
    }
  }
  return false;
}

// What one run is printed with.
struct RunParams {
  int BaseRotation;  // tenths of a degree
  int Pitch;
  int Outline;
  int ColorRevolution;
  int Smoothing;
  int Bold;
  int ExpandAcross;  // magnification of the width
  int ExpandDown;    // magnification of the height
  int CellWidth;     // dots
  int CellHeight;    // dots
};

// Fills p from the face's option record when there is one, else from the captured run. It returns
// false for a class that is not printed as text here, and EmitDeviceFontText then sends nothing.
bool MakeRunParams(const TextRun* run, const TextFace* face, RunParams* p) {
  const uint16_t cls = face->Record.Class;
  *p = {};
  if (face->HasOptions) {
    p->BaseRotation = face->Options.Rotate * 10;
    p->Pitch = face->Options.Pitch;
    p->Outline = face->Options.OutlineStyle;
    p->ColorRevolution = face->Options.ColorRevolution;
    p->Smoothing = face->Options.Smoothing;
    p->Bold = face->Options.Bold;
  } else {
    p->BaseRotation = run->GlyphRotation;
    // A download font without options gets pitch code 1, so SendProportionalPitch sends "PR" for
    // it even when its metrics say proportional. Its characters are positioned one by one anyway.
    p->Pitch = IsDownloadClass(cls) ? 1 : face->Metrics.Pitch;
  }
  // The low byte of the class is the kind of face; the bits above it are flags and must be masked
  // off before comparing.
  switch (cls & 0xFF) {
    case kFaceBuiltin:
    case kFaceDownload: {
      if (face->HasOptions) {
        p->ExpandAcross = face->Options.ExpandX;
        p->ExpandDown = face->Options.ExpandY;
      } else {
        // Whole magnification steps are derived from the captured size. With an average width of
        // 24, 49 to 72 dots give 2, and 48 dots give 47 / 24 = 1.
        p->ExpandAcross = ((int)run->CharWidth - 1) / AverageWidthDivisor(face);
        p->ExpandDown = ((int)run->CharHeight - 1) / HeightDivisor(face);
      }
      // The lower bound also covers sizes under one cell, which divide to 0, and keeps the
      // division by ExpandAcross in SendSegment defined.
      p->ExpandAcross = ClampToRange(p->ExpandAcross, 1, kMaxMagnification);
      p->ExpandDown = ClampToRange(p->ExpandDown, 1, kMaxMagnification);
      const int h3 = face->Metrics.Height;
      const int h4 = face->Metrics.AverageWidth;
      p->CellWidth = IsVerticalFace(face) ? h4 * p->ExpandDown : h4 * p->ExpandAcross;
      p->CellHeight = IsVerticalFace(face) ? h3 * p->ExpandAcross : h3 * p->ExpandDown;
      return true;
    }
    case kFaceOutline:
      p->CellWidth = face->HasOptions ? face->Options.SizeX : run->CharWidth;
      p->CellHeight = face->HasOptions ? face->Options.SizeY : run->CharHeight;
      // These limits fit the conversion in SendOutlineStyle, where a width of 550 becomes 999 and
      // a width of 27 becomes 49, raised there to 50.
      p->CellWidth = ClampToRange(p->CellWidth, 27, 550);
      p->CellHeight = ClampToRange(p->CellHeight, 50, 999);
      return true;
    case kFaceTrueType:
      // The magnifications stay 0 from the initialisation above, so SendFontSelect never treats
      // such text as large.
      p->CellWidth = run->CharWidth;
      p->CellHeight = run->CharHeight;
      return true;
    default:
      return false;
  }
}

// Sends the settings that hold for the whole run, before any position or text. TrueType runs need
// no size command here, since EmitTextItems has already sent the proportional setting and the size
// goes into the font selection.
void SendHeader(PDEV* pdev, const TextFace* face, const RunParams& p) {
  const uint16_t cls = face->Record.Class;
  switch (cls & 0xFF) {
    case kFaceBuiltin:
    case kFaceDownload:
      SendEnlargement(pdev, p.ExpandAcross, p.ExpandDown);
      SendProportionalPitch(pdev, p.Pitch);
      break;
    case kFaceOutline:
      SendOutlineStyle(pdev, p.Pitch, p.CellWidth, p.CellHeight, p.Outline);
      break;
    default:
      break;
  }
  if ((cls & kFaceHasSerial) != 0 && face->HasSerial) SendSerialNumber(pdev, &face->Serial);
}

// The text of one segment and what its last characters were.
struct Segment {
  // Two bytes per text byte, because a download font stores a UTF-16 unit even for a single-byte
  // character.
  uint8_t Text[2 * kRunTextBytes];
  uint32_t Length;
  uint32_t Count;
  bool Vertical;
  int32_t StartAlong;  // dots from the run's start to the segment's first character
  // Spacing after the last character but one, which is the pitch the segment is sent with. It has
  // a meaning only when Count is above 1.
  int32_t PreviousSpacing;
  int32_t LastSpacing;
  RunChar First;
  RunChar Last;
};

// The reference advance by which a double-byte character of a vertical-form
// download font is moved back: the cell of a full-width character, measured
// on the run's first character (twice a half-width one, less one dot); a run
// of one character falls back to the character's printed width.
int32_t VerticalFormReference(const TextRun* run, const TextFace* face, int32_t printedWidth) {
  const RunChar first = CharAt(run, face, 0);
  // A lone character whose advance is 0 gives 0 or -1 here, which is what leads to the fallback. A
  // half-width advance of 13 gives 25.
  const int32_t reference = first.Bytes == 2 ? first.Advance : 2 * first.Advance - 1;
  return reference > 0 ? reference : printedWidth;
}

// Sends position, pitch and font selection with text, in that order, for the characters collected
// by SendSegments. Count must be at least 1, since First and Last are read.
void SendSegment(PDEV* pdev, const FontManager* fm, const TextRun* run, const TextFace* face, const RunParams& p,
                 const Segment& seg) {
  const uint16_t cls = face->Record.Class;
  int32_t x = run->StartX;
  int32_t y = run->StartY;
  AdvancePosition(&x, &y, seg.StartAlong, run->Direction);
  int rotation = p.BaseRotation;
  if (IsDownloadClass(cls)) {
    // Download fonts turn with the writing direction, not with the glyph rotation used for the
    // other faces.
    rotation = run->Direction;
    if ((cls & kFaceDownloadVertical) != 0) {
      if (seg.First.Bytes == 2) {
        // A double-byte character is turned a further quarter and its point moved back along the
        // line by the full-width reference. A single-byte one keeps the direction and moves back
        // by its own stored advance, which is 0 in a fixed-pitch face.
        rotation += 900;
        const int32_t width = CharacterAdvanceDots(fm, p.CellWidth, face, seg.First.Code);
        AdvancePosition(&x, &y, -VerticalFormReference(run, face, width), run->Direction);
      } else {
        AdvancePosition(&x, &y, -StoredFontAdvance(fm, face, seg.First.Code, p.CellWidth), run->Direction);
      }
    }
  }
  SendPosition(pdev, x, y, rotation, p.CellWidth, p.CellHeight, seg.Vertical ? Writing::Vertical : Writing::Horizontal,
               cls, seg.Last.Bytes == 2 ? VerticalFormShift::ByCellHeight : VerticalFormShift::None);
  // The last character's spacing lies behind the segment, where the next position command takes
  // care of it, so the one before it counts. A single character has no inner spacing.
  int spacing = seg.Count > 1 ? seg.PreviousSpacing : 0;
  if (IsDownloadClass(cls)) {
    spacing = 0;
  } else if (IsDeviceClass(cls)) {
    // Spacing is measured in printed dots but sent in units of the width magnification: 6 dots at
    // magnification 3 go out as 2. The remainder is dropped, so 7 dots also give 2.
    spacing /= p.ExpandAcross;
  }
  SendPitch(pdev, spacing);
  SendFontSelect(pdev, &face->Record, seg.Vertical ? FaceCode::Vertical : FaceCode::Horizontal, p.Smoothing, p.Bold,
                 seg.Text, seg.Length, run, p.ExpandAcross, p.ExpandDown);
}

// Walks the run once, collecting characters until something forces a new position command. The
// variable along counts the captured advances, so a segment starts where GDI put its first
// character, whatever the printer's widths add up to.
void SendSegments(PDEV* pdev, const FontManager* fm, const TextRun* run, const TextFace* face, const RunParams& p) {
  const uint16_t cls = face->Record.Class;
  const bool download = IsDownloadClass(cls);
  // When the glyphs do not stand along the writing direction, a printed string would run the wrong
  // way, so each character gets its own position.
  const bool turned = run->Direction != run->GlyphRotation;
  // About 4 KB: kept off the stack of a driver thread.
  std::unique_ptr<Segment> seg(new (std::nothrow) Segment);
  // Without memory the run is left out and the rest of the page goes on.
  if (seg == nullptr) return;
  seg->Length = seg->Count = 0;
  int32_t along = 0;
  for (uint32_t i = 0; i < RunLength(run);) {
    const RunChar ch = CharAt(run, face, i);
    const bool vertical =
        (run->VerticalName != 0 && face->Metrics.DoubleByte != 0 && ch.Bytes == 2) || HasVerticalForm(cls);
    const int32_t printed = CharacterAdvanceDots(fm, p.CellWidth, face, ch.Code);
    // Dots that the captured layout leaves beyond the printer's own width: an advance of 30 for a
    // character printed 24 wide gives 6. It is negative when the characters are set closer than
    // the printer would.
    const int32_t spacing = ch.Advance - printed;
    const bool last = i + ch.Bytes >= RunLength(run);
    // A segment has one writing mode and one face code, so the collected text must go out before a
    // character of the other mode is added.
    if (seg->Count > 0 && vertical != seg->Vertical) {
      SendSegment(pdev, fm, run, face, p, *seg);
      seg->Length = seg->Count = 0;
    }
    if (IsCharacterAvailable(fm, face, run->Text + i, ch.Bytes)) {
      if (seg->Count == 0) {
        seg->Vertical = vertical;
        seg->StartAlong = along;
        seg->First = ch;
      }
      if (download) {
        // Low byte first, so U+3042 is stored as 0x42 0x30.
        seg->Text[seg->Length++] = (uint8_t)(ch.Unicode & 0xFF);
        seg->Text[seg->Length++] = (uint8_t)(ch.Unicode >> 8);
      } else {
        std::memcpy(seg->Text + seg->Length, run->Text + i, ch.Bytes);
        seg->Length += ch.Bytes;
      }
      seg->PreviousSpacing = seg->LastSpacing;
      seg->LastSpacing = spacing;
      seg->Last = ch;
      ++seg->Count;
      // The character whose spacing differs still belongs to this segment, because its spacing
      // follows it. Spacings 2, 2, 5 are sent as three characters at pitch 2, and the next
      // character starts a new segment.
      const bool spacingChanged = seg->Count > 1 && spacing != seg->PreviousSpacing;
      // A spacing outside 0 to 99 closes the segment at once, so it never becomes PreviousSpacing
      // of a longer one and the pitch sent stays within that range.
      if (last || spacing > kMaxSegmentSpacing || spacingChanged || spacing < 0 || download || turned) {
        SendSegment(pdev, fm, run, face, p, *seg);
        seg->Length = seg->Count = 0;
      }
    } else if (seg->Count > 0) {
      SendSegment(pdev, fm, run, face, p, *seg);
      seg->Length = seg->Count = 0;
    }
    // Characters the face lacks are counted too, so their place stays empty and the text after
    // them does not move up.
    along += ch.Advance;
    i += ch.Bytes;
  }
  if (seg->Count > 0) SendSegment(pdev, fm, run, face, p, *seg);
}

// Prints the run as a single string with the printer's own spacing, ignoring the captured
// advances. While building the text it adds up the printed width, which the reverse area needs
// afterwards.
void SendOneCommand(PDEV* pdev, const FontManager* fm, const TextRun* run, const TextFace* face, const RunParams& p) {
  const uint16_t cls = face->Record.Class;
  const bool device = IsDeviceClass(cls);
  const bool verticalFace = IsVerticalFace(face);
  // Matches the pitch of 2 sent below, enlarged by the magnification that applies along the line.
  // At magnification 2 a character 48 dots wide counts 48 + 4 = 52.
  const int32_t e = device ? 2 * (verticalFace ? p.ExpandDown : p.ExpandAcross) : 0;
  std::unique_ptr<uint8_t[]> owner(new (std::nothrow) uint8_t[kRunTextBytes]);
  if (owner == nullptr) return;
  uint8_t* text = owner.get();
  uint32_t length = 0;
  int32_t total = 0;
  for (uint32_t i = 0; i < RunLength(run);) {
    const RunChar ch = CharAt(run, face, i);
    if (IsCharacterAvailable(fm, face, run->Text + i, ch.Bytes)) {
      std::memcpy(text + length, run->Text + i, ch.Bytes);
    } else {
      // Spaces of the same byte length hold the place, since a single command cannot skip a
      // position.
      std::memset(text + length, ' ', ch.Bytes);
    }
    length += ch.Bytes;
    const int32_t c = CharacterAdvanceDots(fm, p.CellWidth, face, ch.Code);
    total += (verticalFace && ch.Bytes == 1) ? 2 * c + 2 * e : c + e;
    i += ch.Bytes;
  }
  // For a vertical face SendPosition adds 900 again in its vertical branch, so a base rotation of
  // 0 goes 2700, then 3600, and is sent as 0 with the point moved by the cell height.
  SendPosition(pdev, run->StartX, run->StartY, verticalFace ? p.BaseRotation + 2700 : p.BaseRotation, p.CellWidth,
               p.CellHeight, verticalFace ? Writing::Vertical : Writing::Horizontal, cls, VerticalFormShift::None);
  SendPitch(pdev, device ? 2 : 0);
  SendFontSelect(pdev, &face->Record, FaceCode::Horizontal, p.Smoothing, p.Bold, text, length, run, p.ExpandAcross,
                 p.ExpandDown);
  owner.reset();

  if (p.ColorRevolution == 0) return;
  // Normalised because the cases below need an exact quarter turn; a base rotation of 900 would
  // otherwise give 3600 and match none of them.
  const int s = verticalFace ? NormalizeAngle(p.BaseRotation + 2700) : p.BaseRotation;
  int32_t x = run->StartX;
  int32_t y = run->StartY;
  if (verticalFace) {
    switch (s) {
      case 0:
        y -= p.CellHeight;
        break;
      case 900:
        x -= p.CellHeight;
        break;
      case 1800:
        y += p.CellHeight;
        break;
      case 2700:
        x += p.CellHeight;
        break;
      default:
        break;
    }
  }
  // The area gets its own position command. Horizontal writing is passed because the turn and the
  // move were already made above.
  SendPosition(pdev, x, y, s, p.CellWidth, p.CellHeight, Writing::Horizontal, cls, VerticalFormShift::None);
  // Outline styles 8 and 9 widen the area by 26.8 percent of the cell height, rounded up: a height
  // of 100 adds 27 dots.
  if (p.Outline == 8 || p.Outline == 9) total += (p.CellHeight * 268 + 999) / 1000;
  SendCharacterSpacing(pdev, total, p.CellHeight);
}

}  // namespace

bool LoadTextFace(const FontManager* fm, uint16_t faceIndex, TextFace* out) {
  // Cleared first, so a table that is absent or cannot be read leaves zeros behind its false flag.
  // The record and the metrics are required; widths, options and serial data are optional.
  std::memset(out, 0, sizeof(*out));
  out->Index = faceIndex;
  if (!GetFaceRecord(fm, &out->Record, faceIndex) || !GetFaceMetrics(fm, &out->Metrics, faceIndex)) return false;
  out->HasWidths = GetFaceWidths(fm, &out->Widths, faceIndex) != FALSE;
  out->HasOptions = (out->Record.Class & kFaceHasOptions) != 0 && GetFaceOptionRecord(fm, &out->Options, faceIndex);
  out->HasSerial = (out->Record.Class & kFaceHasSerial) != 0 && GetFaceSerialRecord(fm, &out->Serial, faceIndex);
  return true;
}

void EmitTextItems(PDEV* pdev) {
  FontManager* fm = &pdev->Fonts;
  for (int b = 0; b < kRunBlockCount; ++b) {
    const TextRunBlock* block = fm->RunBlocks[b];
    if (block == nullptr) continue;
    for (int s = 0; s < kRunsPerBlock; ++s) {
      const TextRun* run = &block->Runs[s];
      if (run->Length == 0) continue;
      FaceRecord face;
      // A run whose face cannot be read is skipped without stopping the others.
      if (!GetFaceRecord(fm, &face, run->FaceIndex)) continue;
      switch (face.Class & 0xFF) {
        case kFaceBuiltin:
        case kFaceOutline:
        case kFaceDownload:
          EmitDeviceFontText(pdev, run);
          break;
        case kFaceTrueType:
          // Repeated for each TrueType run, because a device font run in between may have switched
          // to "PR".
          SendProportionalOn(pdev);
          EmitDeviceFontText(pdev, run);
          break;
        case kFaceBarcode:
          EmitBarcodeRun(pdev, run);
          break;
        case kFaceControl:
          EmitControlRun(pdev, run);
          break;
        case kFacePerCharacter:
          EmitCharacterRun(pdev, run);
          break;
        default:
          break;
      }
    }
  }
}

void EmitDeviceFontText(PDEV* pdev, const TextRun* run) {
  const FontManager* fm = &pdev->Fonts;
  // The face records are 4 KB together: kept off the stack of a driver thread.
  std::unique_ptr<TextFace> owner(new (std::nothrow) TextFace);
  if (owner == nullptr) return;
  TextFace* face = owner.get();
  RunParams p;
  if (LoadTextFace(fm, run->FaceIndex, face) && MakeRunParams(run, face, &p)) {
    SendHeader(pdev, face, p);
    // The class bits decide, not HasOptions or HasSerial. A face whose option record could not be
    // read still goes out as one command, with the values MakeRunParams took from the run.
    if ((face->Record.Class & (kFaceHasOptions | kFaceHasSerial)) == 0) {
      SendSegments(pdev, fm, run, face, p);
    } else {
      SendOneCommand(pdev, fm, run, face, p);
    }
  }
}

// Sends the same fixed glyph at the place of each character. The run's text matters only for how
// its bytes group into characters and how far each one advances.
void EmitCharacterRun(PDEV* pdev, const TextRun* run) {
  const FontManager* fm = &pdev->Fonts;
  std::unique_ptr<TextFace> owner(new (std::nothrow) TextFace);
  if (owner == nullptr) return;
  TextFace* face = owner.get();
  if (LoadTextFace(fm, run->FaceIndex, face)) {
    char command[16];
    // At most 1 + 7 + 5 = 13 bytes, so the two glyph bytes appended next still fit in the 16. They
    // overwrite the terminator, which is not needed because the length is passed on.
    int length = FormatStringA(command, ESC "%.*s0002,", kMaxCodeChars, face->Record.HorizontalCode);
    std::memcpy(command + length, kLogoGlyph, sizeof kLogoGlyph);
    length += (int)sizeof kLogoGlyph;
    int32_t x = run->StartX;
    int32_t y = run->StartY;
    for (uint32_t i = 0; i < RunLength(run);) {
      const RunChar ch = CharAt(run, face, i);
      SendPosition(pdev, x, y, run->GlyphRotation, run->CharWidth, run->CharHeight, Writing::Horizontal,
                   face->Record.Class, VerticalFormShift::None);
      AppendCommand(pdev, command, length);
      AdvancePosition(&x, &y, ch.Advance, run->Direction);
      i += ch.Bytes;
    }
  }
}

void SendEnlargement(PDEV* pdev, int across, int height) {
  char command[16];
  AppendCommand(pdev, command,
                FormatStringA(command, ESC "L%02d%02d", ClampToRange(across, 1, kMaxMagnification),
                              ClampToRange(height, 1, kMaxMagnification)));
}

void SendProportionalPitch(PDEV* pdev, int pitch) { AppendCommand(pdev, pitch == 2 ? ESC "PS" : ESC "PR", 3); }

void SendProportionalOn(PDEV* pdev) { AppendCommand(pdev, ESC "PS", 3); }

void SendOutlineStyle(PDEV* pdev, int pitch, int width, int height, int style) {
  if (style < 0 || style > 9) return;
  char command[32];
  // The width is rescaled from a range ending at 550 to one ending at 999, rounding down: 275
  // becomes 499. Pitch code 2 selects 'A'.
  AppendCommand(pdev, command,
                FormatStringA(command, ESC "$%c,%d,%d,%d", pitch == 2 ? 'A' : 'B',
                              ClampToRange(width * 999 / 550, 50, 999), ClampToRange(height, 50, 999), style));
}

void SendSerialNumber(PDEV* pdev, const SerialNumberRecord* serial) {
  // Widened to int before the sign is removed. The sign is sent as a separate character, so a step
  // of -5 goes out as "-0005"; a step of 0 sends no command.
  const int step = serial->Incriment;
  const int magnitude = step < 0 ? -step : step;
  if (magnitude < 1 || magnitude > 9999) return;
  if (serial->ActivateData < 1 || serial->ActivateData > 99 || serial->NegativeData > 99) return;
  char command[48];
  AppendCommand(pdev, command,
                FormatStringA(command, ESC "F%04d%c%04d,%02d,%02d,%1d", serial->PrintNum, step < 0 ? '-' : '+',
                              magnitude, serial->ActivateData, serial->NegativeData, serial->Mode));
}

void SendPitch(PDEV* pdev, int dots) {
  char command[16];
  AppendCommand(pdev, command, FormatStringA(command, ESC "P%d", dots));
}

void SendRotationCode(PDEV* pdev, int rotation) {
  char digit = '0';
  switch (rotation) {
    case 900:
      digit = '1';
      break;
    case 1800:
      digit = '2';
      break;
    case 2700:
      digit = '3';
      break;
    default:
      break;
  }
  const char command[3] = {ESC[0], '%', digit};
  AppendCommand(pdev, command, 3);
}

void SendPositionCommands(PDEV* pdev, int32_t x, int32_t y) {
  char command[32];
  AppendCommand(pdev, command, FormatStringA(command, ESC "H%d", (x < 0 ? 0 : x) + 1));
  AppendCommand(pdev, command, FormatStringA(command, ESC "V%d", (y < 0 ? 0 : y) + 1));
}

void SendCharacterSpacing(PDEV* pdev, int width, int height) {
  char command[32];
  AppendCommand(pdev, command, FormatStringA(command, ESC "(%d,%d", width, height));
}

void SendFontSelect(PDEV* pdev, const FaceRecord* face, FaceCode faceCode, int smoothing, int bold, const uint8_t* text,
                    uint32_t length, const TextRun* run, int across, int height) {
  // Longer text is dropped whole, not cut. The limit is what the buffer holds besides the 64 bytes
  // kept for the code and its suffix.
  if (length > 2 * kRunTextBytes) return;
  std::unique_ptr<char[]> owner(new (std::nothrow) char[kSelectBufferBytes]);
  if (owner == nullptr) return;
  char* command = owner.get();
  const char* code = faceCode == FaceCode::Vertical ? face->VerticalCode : face->HorizontalCode;
  char name[kMaxCodeChars + 1] = {};
  // The copy into a zeroed array one byte longer ends the code even when it fills all seven
  // characters of its field.
  std::memcpy(name, code, kMaxCodeChars);
  int n = FormatStringA(command, ESC "%s", name);
  const bool large = across >= 3 && height >= 3;
  if (name[0] == 'X') {
    n += FormatStringA(command + n, ",");
    if (std::strcmp(name, "X23") == 0 || std::strcmp(name, "X24") == 0) {
      // Smoothing is sent for these two faces only from magnification 3 in both directions; below
      // that the digit is 0.
      if (!large) smoothing = 0;
      n += FormatStringA(command + n, "%1d", smoothing);
    }
  } else if (name[0] == 'K' || name[0] == 'k' || name[0] == 'Y' || name[0] == 'y') {
    const bool smooth = smoothing != 0 && large;
    char letter = smooth ? 'C' : 'B';
    // Bold applies up to magnification 5 both ways. With smoothing, 4 x 4 bold gives 'E' and 6 x 6
    // bold falls back to 'C'; without smoothing they give 'D' and 'B'.
    if (bold != 0 && across <= 5 && height <= 5) letter = smooth ? 'E' : 'D';
    command[n++] = letter;
  } else if (std::strncmp(name, "RD", 2) == 0) {
    n += FormatStringA(command + n, "0%d,%03d,%03d,", run->Simulation, run->CharHeight, run->CharHeight);
  } else if (std::strncmp(name, "RF", 2) == 0) {
    // The count is in bytes, so one UTF-16 unit is announced as 0002.
    n += FormatStringA(command + n, "%04d,", (int)length);
  }
  // Copied by length and not formatted as a string, since UTF-16 text contains zero bytes, as in
  // 0x41 0x00 for "A".
  std::memcpy(command + n, text, length);
  AppendCommand(pdev, command, n + (int)length);
}

void SendPosition(PDEV* pdev, int32_t x, int32_t y, int rotation, int cellWidth, int cellHeight, Writing writing,
                  uint16_t faceClass, VerticalFormShift shift) {
  const bool vertical = writing == Writing::Vertical;
  const bool adjust = shift == VerticalFormShift::ByCellHeight;
  int r = NormalizeAngle(rotation);
  const bool verticalForm = (faceClass & kFaceDownload) != 0 && (faceClass & kFaceDownloadVertical) != 0;
  if (!verticalForm) {
    if (vertical) {
      // The turn comes first and the move follows the new angle: rotation 0 with a cell height of
      // 40 becomes 900 and y grows by 40.
      r = NormalizeAngle(r + 900);
      switch (r) {
        case 0:
          x -= cellHeight;
          break;
        case 900:
          y += cellHeight;
          break;
        case 1800:
          x += cellHeight;
          break;
        case 2700:
          y -= cellHeight;
          break;
        default:
          break;
      }
    }
  } else if (!vertical && adjust) {
    switch (r) {
      case 0:
        x += cellHeight;
        break;
      case 900:
        y -= cellHeight;
        break;
      case 1800:
        x -= cellHeight;
        break;
      case 2700:
        y += cellHeight;
        break;
      default:
        break;
    }
    r = NormalizeAngle(r + 2700);
  }
  // The page rotation counts quarter turns: code 1 turns 2700 into 3600, which is sent as 0. It
  // comes after the moves above, which are in surface coordinates and must be finished before
  // ComputeImagePosition changes the point.
  r = NormalizeAngle(r + 900 * pdev->Fonts.RotationCode);
  SendRotationCode(pdev, r);
  ComputeImagePosition(pdev, &x, &y);
  SendPositionCommands(pdev, x, y);
}

// The scale is the printed width of an average character, and other widths are taken in proportion
// to it, rounded up. With scale 48 and average 24, a stored width of 13 gives 26.
int32_t CharacterAdvanceDots(const FontManager* fm, int32_t scale, const TextFace* face, uint32_t code) {
  const int32_t h4 = AverageWidthDivisor(face);
  const int32_t h5 = face->Metrics.MaxWidth;
  if (code == kUnitSeparator) return ScaleUp(scale, h5, h4);
  const bool single = code < 256;
  if (IsProportional(face)) {
    if (single) {
      if (!face->HasWidths) return scale;
      uint32_t w = face->Widths.Widths[code];
      // A character without a width of its own is measured as a space.
      if (w == 0) w = face->Widths.Widths[' '];
      return ScaleUp(scale, (int32_t)w, h4);
    }
    CodeListEntry entry;
    // A missing entry or a stored advance of 0 falls through to the maximum width.
    if (FindCodeEntry(fm, face, code, &entry) && entry.Advance != 0) return ScaleUp(scale, entry.Advance, h4);
    return ScaleUp(scale, h5, h4);
  }
  // In a fixed-pitch face a single-byte character fills the scale and a double-byte one takes the
  // maximum width: average 12, maximum 24 and scale 24 give 24 and 48.
  return single ? scale : ScaleUp(scale, h5, h4);
}

bool IsCharacterAvailable(const FontManager* fm, const TextFace* face, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return false;
  const uint32_t code = count == 2 ? (uint32_t)bytes[0] * 256 + bytes[1] : bytes[0];
  if (code == kUnitSeparator) return false;
  if (count == 2 && face->Metrics.DoubleByte == 0) return false;
  // A face without a code list is taken to print each character that passed the tests above.
  if (face->Record.CodeListOffset != 0 && face->Record.CodeCount > 0) {
    CodeListEntry entry;
    return FindCodeEntry(fm, face, code, &entry) ? TRUE : FALSE;
  }
  return true;
}

// Surface y grows downward, so writing upward at 900 lowers y. A negative distance moves back
// along the line, as SendSegment uses it; an angle other than the four leaves the point where it
// is.
void AdvancePosition(int32_t* x, int32_t* y, int32_t distance, int direction) {
  switch (direction) {
    case 0:
      *x += distance;
      break;
    case 900:
      *y -= distance;
      break;
    case 1800:
      *x -= distance;
      break;
    case 2700:
      *y += distance;
      break;
    default:
      break;
  }
}

int32_t StoredFontAdvance(const FontManager* fm, const TextFace* face, uint32_t code, int32_t scale) {
  if (!IsProportional(face)) return 0;
  CodeListEntry entry;
  if (!FindCodeEntry(fm, face, code, &entry)) return 0;
  // Rounds down, unlike CharacterAdvanceDots: an advance of 13 at scale 25 and average 24 gives
  // 325 / 24 = 13, not 14.
  return (int32_t)((int64_t)entry.Advance * scale / AverageWidthDivisor(face));
}
