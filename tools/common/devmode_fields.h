// The fields of a DriverDevMode that job files and sheet scripts name: the
// public DEVMODEW fields by their DEVMODEW names, the private fields by their
// record names (FreePaper.LabelWidth, ColorAdjust.caContrast, Reserved506[2] ...).
#pragma once

#include "settings/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qztools {

enum class FieldType { Int16, UInt16, Int32, UInt32, Text };

struct DevModeField {
  const char* name;
  uint32_t offset;  // from the start of the DriverDevMode
  FieldType type;
  uint32_t chars;  // Text: capacity in WCHARs, terminator included
  DWORD dmBit;     // the dmFields bit that announces a public field, or 0
};

// NULL when the name is not a field.
const DevModeField* FindDevModeField(const std::string& name);
const std::vector<DevModeField>& DevModeFields();

struct DevModeAssignment {
  const DevModeField* field = nullptr;
  long long number = 0;
  std::u16string text;
};

// Checks that a number fits the field; false with a reason otherwise.
bool CheckDevModeNumber(const DevModeField& field, long long value, std::string& error);
// Checks that a text fits the field.
bool CheckDevModeText(const DevModeField& field, const std::u16string& value, std::string& error);

// The fields of a whole DriverSettings record, for the printer's stored
// settings: the DriverDevMode fields as above, then the PrinterDataBlock ones
// (PaperNum, Paper[i].PaperName .. Paper[i].UserDef for i 0..19, HeadDensity,
// Mecha, OverlayNum, OverlayKeyMax); offsets count from the record's start.
const DevModeField* FindSettingsField(const std::string& name);
// All of them, the DriverDevMode rows first.
const std::vector<DevModeField>& SettingsFields();

// The same for a whole settings record (DevMode bits set as above).
void ApplySettingsAssignments(DriverSettings& settings, const std::vector<DevModeAssignment>& assignments);

// Writes the assignments in order. Setting a public field also sets its
// dmFields bit, as an application does; a dmFields assignment replaces the
// whole word at its place in the order.
void ApplyDevModeAssignments(DriverDevMode& devmode, const std::vector<DevModeAssignment>& assignments);

}  // namespace qztools
