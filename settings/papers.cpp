// Paper lookups and length-unit conversion over the registered papers and the
// free-size paper of a settings record.
#include "settings/papers.h"

namespace {

// The stored count comes from printer data, so it is bounded by the array
// before it is used as an index.
int RegisteredPaperLimit(const DriverSettings* settings) {
  int count = settings->Printer.PaperNum;
  if (count < 0) return 0;
  return count < kMaxPapers ? count : kMaxPapers;
}

// The registered paper at index, or the free-size paper for every index that
// names no registered paper.
const PaperEntry& PaperAt(const DriverSettings* settings, int index) {
  if (index >= 0 && index < RegisteredPaperLimit(settings)) return settings->Printer.Papers[index];
  return settings->DevMode.FreePaper;
}

// The callers pass half the divisor as bias, which rounds to the nearest unit: 100 tenths of a
// millimetre become (100 * 1000 + 127) / 254 = 394 thousandths of an inch.
int16_t Scale(int16_t value, uint32_t multiplier, uint32_t bias, uint32_t divisor) {
  return (int16_t)(((uint32_t)(int32_t)value * multiplier + bias) / divisor);
}

// All the lengths change together because they share one Unit. The caller must update Unit
// afterwards, or the next conversion would scale them again.
void ScaleLengths(PaperEntry* entry, uint32_t multiplier, uint32_t bias, uint32_t divisor) {
  int16_t* fields[] = {&entry->LabelWidth,    &entry->LabelHeight,  &entry->GapSize,        &entry->EyeMarkSize,
                       &entry->PrintableLeft, &entry->PrintableTop, &entry->PrintableWidth, &entry->PrintableHeight};
  for (int16_t* field : fields) *field = Scale(*field, multiplier, bias, divisor);
}

}  // namespace

// The extra one is the free-size paper, which sits behind the registered ones: with 3 registered
// papers the count is 4 and index 3 is the free size.
int GetPaperCount(const DriverSettings* settings) {
  if (settings == nullptr) return 0;
  return settings->Printer.PaperNum + 1;
}

// Returns -1 for an id outside the range; PaperAt answers such an index with the free-size paper.
int PaperIndexFromPaperSize(const DriverSettings* settings, int paperId) {
  if (settings == nullptr) return -1;
  if (paperId == kFreeSizePaperId) return settings->Printer.PaperNum;
  if (paperId >= kFirstPaperId && paperId <= kFirstPaperId + GetPaperCount(settings)) return paperId - kFirstPaperId;
  return -1;
}

void GetPaperSize(const DriverSettings* settings, int index, PaperSize* out) {
  if (settings == nullptr || out == nullptr) return;
  const PaperEntry& entry = PaperAt(settings, index);
  out->Width = entry.LabelWidth;
  out->Height = entry.LabelHeight;
  if (entry.Unit == kUnitThousandthInch) {
    // Thousandths of an inch become rounded tenths of a millimetre: 4000 gives (4000 * 254 + 500)
    // / 1000 = 1016.
    out->Width = (entry.LabelWidth * 254 + 500) / 1000;
    out->Height = (entry.LabelHeight * 254 + 500) / 1000;
  }
}

// The entry is copied, so converting its units later does not alter the settings.
void GetCurrentPaperEntry(PaperEntry* out, const DriverSettings* settings) {
  if (out == nullptr || settings == nullptr) return;
  *out = PaperAt(settings, PaperIndexFromPaperSize(settings, settings->DevMode.PaperID));
}

// There is no conversion out of dots: such an entry keeps its lengths and its Unit.
void ConvertPaperUnits(PaperEntry* entry, const DriverSettings* settings, int targetUnit) {
  if (entry == nullptr || settings == nullptr || entry->Unit == targetUnit) return;
  const uint32_t density = (uint32_t)(int32_t)settings->Printer.HeadDensity;
  if (entry->Unit == kUnitTenthMm) {
    if (targetUnit == kUnitThousandthInch) {
      ScaleLengths(entry, 1000, 127, 254);
      entry->Unit = kUnitThousandthInch;
    } else if (targetUnit == kUnitDots) {
      // An inch is 254 tenths of a millimetre, so at a density of 203 a length of 1000 becomes
      // (1000 * 203 + 127) / 254 = 799 dots.
      ScaleLengths(entry, density, 127, 254);
      entry->Unit = kUnitDots;
    }
    return;
  }
  if (entry->Unit == kUnitThousandthInch) {
    if (targetUnit == kUnitDots) {
      ScaleLengths(entry, density, 500, 1000);
      entry->Unit = kUnitDots;
    } else if (targetUnit == kUnitTenthMm) {
      ScaleLengths(entry, 254, 500, 1000);
      entry->Unit = kUnitTenthMm;
    }
  }
}
