// The printer's stored settings before a job or a sheet (the "stored"
// statements of qzjob and qzui), written where the printing-preferences sheet
// writes them.
#pragma once

#include "devmode_fields.h"

#include <string>
#include <vector>

namespace qztools {

// "Private DevMode" takes the PrinterDataBlock, the printer's default DEVMODE
// (SetPrinterW level 8, through the user-interface driver's conversion) the
// DriverDevMode. False when a call fails or a field does not keep its value
// (the conversion rebuilds the public part and takes only the private
// options a DEVMODE may carry).
bool StoreSettings(const std::u16string& printer, const std::vector<DevModeAssignment>& stored, std::string& failure);

}  // namespace qztools
