// The printer's stored settings before a job (the job file's "stored" lines),
// written where the printing-preferences sheet writes them.
#pragma once

#include "job_file.h"

#include <string>

namespace qzjob {

// "Private DevMode" takes the PrinterDataBlock, the printer's default DEVMODE
// (SetPrinterW level 8, through the user-interface driver's conversion) the
// DriverDevMode. False when a call fails or a field does not keep its value
// (the conversion rebuilds the public part and takes only the private
// options a DEVMODE may carry).
bool StoreSettings(const JobFile& job, std::string& failure);

}  // namespace qzjob
