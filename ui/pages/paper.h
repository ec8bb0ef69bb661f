// The paper page (dialog 111): what its dialogs and the extended page share
// with it: the offset limits, the field illustrations and the paper list.
#pragma once

#include "platform/user.h"
#include "settings/records.h"

#include <cstdint>

// The help line's text while no control explains itself.
constexpr UINT kHelpLineDefaultString = 2970;

struct OffsetLimit {
  uint16_t controlId;  // 0 ends the table
  int16_t maximum;
  int16_t minimum;
};

struct IllustrationRow {
  uint32_t dialogId;
  uint32_t controlId;  // 0 ends the table, with the default bitmap
  int16_t bitmapId;
};

const OffsetLimit* OffsetLimitTable();
const IllustrationRow* IllustrationTable();
bool GetOffsetFieldLimits(WORD control, int* maximum, int* minimum);
// The bitmap that illustrates a field of a dialog; the default one otherwise.
WORD FindIllustration(DWORD dialogId, DWORD controlId);
// The paper list 1005: the registered papers, then the free-size paper, with
// the settings' paper selected.
void FillPaperCombo(HWND page, const DriverSettings* settings);
void DeleteRegisteredPaper(DriverSettings* settings, int index);
