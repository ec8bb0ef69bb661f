// Registered papers: counts, paper ids and sizes, unit conversion.
#pragma once

#include "settings/records.h"

#include <cstdint>

struct PaperSize {
  int32_t Width;
  int32_t Height;
};

int GetPaperCount(const DriverSettings* settings);
int PaperIndexFromPaperSize(const DriverSettings* settings, int paperId);
void GetPaperSize(const DriverSettings* settings, int index, PaperSize* out);
void GetCurrentPaperEntry(PaperEntry* out, const DriverSettings* settings);
void ConvertPaperUnits(PaperEntry* entry, const DriverSettings* settings, int targetUnit);
