// Text as GDI hands it to a printer driver, for the GDI front end of the Linux
// host: TextOut of a string in a LOGFONT on the printer's page. A face of the
// printer is realised from the driver's device fonts; any other face becomes
// an engine font (a scalable stand-in of the family's name, drawn by the
// engine's built-in glyphs). Either way the string goes to DrvTextOut when
// the surface hooks text, else to EngTextOut, as a STROBJ whose glyph
// positions follow the realised font's advances. Not part of the Win32
// surface; used by tests and tools only.
#pragma once

#ifndef _WIN32

#include "platform/host_frontend.h"

#include <string>
#include <vector>

namespace qzhost {

struct TextRequest {
  std::u16string face;  // lfFaceName
  POINTL at = {0, 0};   // the first character cell's top left (TA_TOP | TA_LEFT)
  std::u16string text;
  LONG height = 0;  // em in dots (lfHeight = -height); 0: the face's nominal size
  LONG width = 0;   // average character width in dots (lfWidth); 0: as the height makes it
  LONG angle = 0;   // lfEscapement and lfOrientation, tenths of a degree counterclockwise
  bool bold = false;
  bool italic = false;
  // The glyph positions in this many STROBJ_bEnum batches (pgp NULL); 0 or 1:
  // the STROBJ carries its GLYPHPOS array.
  ULONG pieces = 1;
  COLORREF color = 0;
};

// What the driver was handed, for tests.
struct TextDelivery {
  bool deviceFace = false;  // realised from the driver's faces
  ULONG iFace = 0;
  FLONG flFontType = 0;
  FLONG flAccel = 0;
  ULONG ulCharInc = 0;
  RECTL rclBkGround = {0, 0, 0, 0};
  std::vector<GLYPHPOS> glyphs;  // hg and ptl (pgdf not kept)
  std::string call;              // "DrvTextOut" or "EngTextOut"; empty when nothing was called
};

// Plays TextOut on the enabled device's page. Text that lies wholly off the
// page, and an empty string, reach no driver call. False with *failure naming
// the failed step or call.
QZHOST_API bool PlayTextOut(const GdiFrontEnd& frontEnd, const TextRequest& request, std::string* failure,
                            TextDelivery* delivered = nullptr);

}  // namespace qzhost

#endif  // !_WIN32
