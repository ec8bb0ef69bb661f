// The paper registration dialog (114): a new registered paper, an edited one
// or the free-size paper; and the reference-paper dialog (121) it opens.
#pragma once

#include "platform/user.h"
#include "settings/records.h"
#include "ui/sheet/context.h"

#include <cstdint>

constexpr WORD kReferencePaperDialog = 121;
// The own index of a paper that is not registered yet.
constexpr int kNewPaperIndex = 65535;

// Words of PaperLimits: minimum, then maximum, of each length.
enum PaperLimitWord {
  kLimitLabelWidth = 0,
  kLimitLabelLength = 2,
  kLimitGap = 4,
  kLimitEyeMark = 6,
  kLimitPrintableLeft = 8,
  kLimitPrintableTop = 10,
  kLimitPrintableWidth = 12,
  kLimitPrintableHeight = 14,
};
constexpr int kPaperLimitWords = 16;

// Directions of ConvertPaperLimits.
constexpr int kLimitsToInch = 0;
constexpr int kLimitsToMm = 1;

void GetPaperLimits(const DriverSettings* settings, int16_t limits[kPaperLimitWords]);
void ConvertPaperLimits(int16_t limits[kPaperLimitWords], int direction);
// (maximum, minimum) of a length field; (0, 0) for another control.
void GetPaperFieldLimits(const int16_t limits[kPaperLimitWords], DWORD control, int* maximum, int* minimum);
void SetNewPaperDefaults(PaperEntry* entry);

void InitPaperRegistrationDialog(SheetContext* context, HWND dialog, bool first);
void ReadPaperFieldsCentered(HWND dialog, PaperEntry* paper);
void ReadPaperFieldsExplicit(HWND dialog, PaperEntry* paper);
bool CheckPaperSizeLimits(HWND dialog, const int16_t limits[kPaperLimitWords], WORD unit, int position);
bool CheckPrintableArea(HWND dialog, const DriverSettings* settings, const PaperEntry* paper);
// The name of field 1115 when it may be a paper's; name holds 64 characters.
bool ValidatePaperName(HWND dialog, const DriverSettings* settings, WCHAR* name, int ownIndex);
void ConvertPaperFieldsUnit(HWND dialog, WORD oldUnit, WORD newUnit, int density);

INT_PTR CALLBACK PaperRegistrationDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ReferencePaperDlgProc(HWND, UINT, WPARAM, LPARAM);
// Dialog 114 over the paper page for context->paperEditMode; its result.
INT_PTR RunPaperRegistration(HWND page, SheetContext* context);
