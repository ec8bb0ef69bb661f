// Environment names by processor architecture.
#include "installer/services/environment.h"

#include "platform/system.h"

#include <cstring>

int GetSpoolerEnvironment(char* output) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const char* name = nullptr;
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      name = "Windows NT x86";
      break;
    case PROCESSOR_ARCHITECTURE_IA64:
      name = "Windows IA64";
      break;
    case PROCESSOR_ARCHITECTURE_AMD64:
      name = "Windows x64";
      break;
    default:
      return 0;
  }
  // The terminator is copied along. The longest name, "Windows NT x86", takes 14 + 1 = 15 bytes,
  // exactly kEnvironmentBufferSize; output is not checked, so the caller must provide that much.
  std::memcpy(output, name, std::strlen(name) + 1);
  return 1;
}
