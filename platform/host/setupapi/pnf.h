// The precompiled companion of a package in the INF folder. The host keeps in
// it what the system keeps in its own: the name and the folder the package
// was copied from.
#pragma once

#include "platform/base.h"

#include <cstdint>
#include <cstddef>
#include <string>

namespace qzhost {

struct PnfRecord {
  char magic[4];           // "QPNF"
  uint32_t version;        // 1
  char originalName[260];  // the INF's own file name, e.g. "QZ907R.INF"
  char sourceFolder[260];  // the folder it was copied from, with its drive
};
static_assert(sizeof(PnfRecord) == 528);
static_assert(offsetof(PnfRecord, originalName) == 8);
static_assert(offsetof(PnfRecord, sourceFolder) == 268);

// oem<N>.inf's companion: the INF path up to its first "." and ".PNF".
std::string PnfPathOf(const std::string& infPath);
bool WritePnf(const std::string& pnfPath, const PnfRecord& record);
// False for a missing file or one that is not a companion the host wrote.
bool ReadPnf(const std::string& pnfPath, PnfRecord* record);

}  // namespace qzhost
