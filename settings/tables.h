// The settings library's constant tables: the model row, resolution row, label
// size limits, default papers, colour adjustment, halftone rows and option tables.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"
#include "settings/records.h"

#include <cstdint>

// The tables are compiled into each DLL; no row is stored or exchanged.
struct DriverModelRow {
  WCHAR Name[64];
  uint16_t HeadDensity;
  uint16_t Reserved1;
  uint16_t OverlayKeyMax;
  uint16_t Reserved2;
};

struct ResolutionRow {
  WCHAR Name[32];
  int32_t XDpi;
  int32_t YDpi;
  int32_t AspectXY;
};

struct LabelSizeLimitsRow {
  int32_t MinWidth;
  int32_t MinLength;
  int32_t MaxWidth;
  int32_t MaxLength;
};

struct ChoiceEntry {
  uint32_t StringId;
  int16_t Value;
  char Code[10];
};

struct NamedChoiceEntry {
  WCHAR Name[64];
  int16_t Value;
  char Code[10];
};

struct HalftoneRow {
  const uint8_t* PatternA;
  int32_t TypeA;
  const uint8_t* PatternB;
  int32_t TypeB;
};

constexpr int16_t kChoiceEnd = -9999;

extern const DriverModelRow DriverModelTable[];
extern const ResolutionRow ResolutionTable[];
extern const LabelSizeLimitsRow LabelSizeLimits;
extern const PaperEntry DefaultPaperTable[];
extern const WCHAR FreeSizePaperName[];
extern const COLORADJUSTMENT DefaultColorAdjustment;
extern const DEVHTINFO DefaultHalftoneInfo;
extern const HalftoneRow HalftoneTable[5];
extern const ChoiceEntry SpeedTable[];
extern const ChoiceEntry DarknessLevelTable[];
extern const NamedChoiceEntry DarknessRangeTable[];
extern const NamedChoiceEntry ProtocolTable[];
extern const WCHAR* const TrueTypeDefaultTable[2];

// Option look-ups by value and the printer codes of the options.
int FindChoice(const ChoiceEntry* table, int value);
void GetChoiceCode(const ChoiceEntry* table, int value, char* out);
int FindNamedChoice(int value);
void GetNamedChoiceCode(const void* ignored, int value, char* out);
int GetPrivateDevModeChunkSize();
