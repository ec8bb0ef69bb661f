// The printer's device capabilities, as DeviceCapabilitiesW answers them, in
// a form a person reads (qzjob --caps).
#pragma once

#include <string>

namespace qzjob {

// One line per DC_ query that answers (not -1): its name, the count or value
// and what the output holds (paper names, sizes in mm, resolutions, bins,
// media types).
std::string ListDeviceCapabilities(const std::u16string& printer);

}  // namespace qzjob
