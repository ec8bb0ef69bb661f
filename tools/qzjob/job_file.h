// Job files: what qzjob plays through the driver.
//
// One statement a line; '#' starts a comment (outside strings); strings are in
// double quotes with the escapes \" \\ and \xNN.
//   printer "NAME"                     the printer (default "KOVA QZ907R")
//   registry NAME=VALUE                a REG_DWORD printer-data value (PRO, SyncPrint)
//   stored FIELD=VALUE ...             the printer's stored settings before the job, as the
//                                      printing-preferences sheet stores them: any
//                                      DriverSettings field by its name, registered papers
//                                      as Paper[i].FIELD (devmode_fields.h)
//   devmode FIELD=VALUE ...            fields of the job's DEVMODE, which starts as the
//                                      printer's DocumentPropertiesW(DM_OUT_BUFFER) gives it
//   font decoration "NAME" FIELD=VALUE ...
//                                      a registered decoration font (font_job.h)
//   font barcode "NAME" BarcodeKind=N FIELD=VALUE ...
//                                      a registered barcode font (barcode_job.h)
//   document "NAME" ... end            one document
//   page ... endpage                   one page of a document
//   bitmap "FILE.bmp" LEFT TOP [RIGHT BOTTOM] [rop=ROP] [mode=MODE]
//                                      ROP: SRCCOPY (default), SRCAND, SRCPAINT,
//                                      SRCINVERT, NOTSRCCOPY; MODE: COLORONCOLOR
//                                      (default) or HALFTONE, for a stretch
//   fill LEFT TOP RIGHT BOTTOM 0xRRGGBB [clip LEFT TOP RIGHT BOTTOM ...]
//   line X1 Y1 X2 Y2 [width=N] [color=0xRRGGBB]    (default width 1, black)
//   polygon X,Y X,Y X,Y ... [color=0xRRGGBB]        (default black)
//   gradient LEFT TOP RIGHT BOTTOM 0xRRGGBB 0xRRGGBB [horizontal|vertical]
//                                      from the first colour at the left (top)
//                                      to the second at the right (bottom)
//   alpha "FILE.bmp" LEFT TOP [RIGHT BOTTOM] [alpha=N]
//   alpha 0xRRGGBB LEFT TOP RIGHT BOTTOM [alpha=N]   N: constant alpha 0..255
//                                      (default 255)
//   text "FACE" X Y "TEXT" [height=H] [width=W] [angle=A] [bold] [italic] [pieces=N]
//                                      TextOut in a LOGFONT of the face: X Y the first
//                                      character cell's top left; H the em in dots
//                                      (default: the face's 10 points); W the average
//                                      character width; A tenths of a degree
//                                      counterclockwise; N the STROBJ_bEnum batches
//                                      the glyphs come in (default: all at once)
//   barcode-bitmap WIDTH HEIGHT LEFT TOP RIGHT BOTTOM BarcodeID=N FIELD=VALUE ... data="DATA" [x=N] [y=N]
//                                      a bitmap whose bits carry an embedded barcode
//                                      (barcode_job.h), drawn into the rectangle
//   escape passthrough "BYTES"
//   escape setcopycount N
// Coordinates are page dots (-1000000 .. 1000000), rectangles exclusive at the
// right and bottom. The corners of a fill, its clips, a gradient and a solid
// alpha may come in either order, as GDI takes them.
// printer, registry, stored and devmode come before the first document; drawing only
// inside a page; escapes anywhere.
#pragma once

#include "bmp.h"
#include "devmode_fields.h"
#include "settings/records.h"
#include "text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qzjob {

// The field table and the texts are shared with qzui.
using qztools::ApplyDevModeAssignments;
using qztools::ApplySettingsAssignments;
using qztools::CheckDevModeNumber;
using qztools::CheckDevModeText;
using qztools::DevModeAssignment;
using qztools::DevModeField;
using qztools::DevModeFields;
using qztools::FieldType;
using qztools::FindDevModeField;
using qztools::FindSettingsField;

struct JobError {
  int line = 0;  // 0: not about one line
  std::string message;
};

enum class ActionKind {
  StartDoc,
  StartPage,
  Bitmap,
  Fill,
  Line,
  Polygon,
  Gradient,
  Alpha,
  EndPage,
  EndDoc,
  Passthrough,
  SetCopyCount,
  Text
};

struct JobPoint {
  int32_t x = 0, y = 0;
};

struct JobRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct JobAction {
  ActionKind kind = ActionKind::StartDoc;
  int line = 0;
  std::u16string name;   // StartDoc: the document name
  std::string bytes;     // Passthrough: the bytes to send
  long long number = 0;  // SetCopyCount
  BmpImage image;        // a barcode bitmap, made for the action
  // Bitmap, Alpha with a file: the file's image, shared by every action that
  // draws the same file, so a long job holds each picture once.
  std::shared_ptr<const BmpImage> file;
  const BmpImage& Image() const { return file ? *file : image; }
  int32_t left = 0, top = 0;  // Bitmap, Fill, Gradient, Alpha: the rectangle on the page, in dots
  int32_t right = 0, bottom = 0;
  uint32_t rop = 0xCC;           // Bitmap: ROP3 (SRCCOPY)
  uint32_t mode = 3;             // Bitmap: stretch mode (COLORONCOLOR)
  uint32_t color = 0;            // Fill, Line, Polygon, Gradient (from), Alpha (solid): 0xRRGGBB
  uint32_t color2 = 0;           // Gradient: the colour it ends with
  bool vertical = false;         // Gradient: top to bottom
  bool hasImage = false;         // Alpha: a file, not a solid colour
  uint32_t alpha = 255;          // Alpha: constant alpha
  uint32_t width = 1;            // Line: pen width in dots
  std::vector<JobPoint> points;  // Line: its two ends; Polygon: the corners
  bool hasClip = false;          // Fill: clip rectangles given
  std::vector<JobRect> clips;    // Fill
  std::u16string face;           // Text: the LOGFONT's face name
  std::u16string text;           // Text
  JobPoint at;                   // Text: the first character cell's top left
  int32_t height = 0;            // Text: em in dots, 0 for the face's nominal size
  int32_t textWidth = 0;         // Text: average character width in dots, 0 from the height
  int32_t angle = 0;             // Text: escapement, tenths of a degree counterclockwise
  bool bold = false;             // Text
  bool italic = false;           // Text
  uint32_t pieces = 1;           // Text: STROBJ_bEnum batches
};

struct RegistryValue {
  std::u16string name;
  uint32_t value = 0;
};

struct JobFile {
  std::u16string printer = u"KOVA QZ907R";
  std::vector<RegistryValue> registry;
  bool hasDevMode = false;
  std::vector<DevModeAssignment> devmode;
  std::vector<DevModeAssignment> stored;  // the printer's settings, before the job
  std::vector<JobAction> actions;
  std::vector<FontRecord> fonts;  // "CreateFont Data" before the job, in statement order
};

// Parses a job file's text; relative bitmap paths are taken from baseDir.
bool ParseJobText(const std::string& text, const std::string& baseDir, JobFile& out, JobError& error);
bool ParseJobFile(const std::string& path, JobFile& out, JobError& error);

using qztools::Utf16ToUtf8;
using qztools::Utf8ToUtf16;

}  // namespace qzjob
