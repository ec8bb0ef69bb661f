// Registered papers: counts, paper ids and sizes, unit conversion.
#pragma once

#include "settings/records.h"

#include <cstdint>

// PaperEntry.Unit: the unit of the paper's lengths.
constexpr int16_t kUnitTenthMm = 0;
constexpr int16_t kUnitThousandthInch = 1;
constexpr int16_t kUnitDots = 2;  // dots at HeadDensity
// PaperKind and PaperKind2: the printer's own density range.
constexpr int16_t kPaperKindPrinterSetting = 255;

struct PaperSize {
  int32_t Width;
  int32_t Height;
};

int GetPaperCount(const DriverSettings* settings);
int PaperIndexFromPaperSize(const DriverSettings* settings, int paperId);
void GetPaperSize(const DriverSettings* settings, int index, PaperSize* out);
void GetCurrentPaperEntry(PaperEntry* out, const DriverSettings* settings);
void ConvertPaperUnits(PaperEntry* entry, const DriverSettings* settings, int targetUnit);
