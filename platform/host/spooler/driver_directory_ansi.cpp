// GetPrinterDriverDirectoryA: the W query, its path given in code page 932
// with the sizes counted in bytes of that text.
#include "spooler/record_array.h"

#include "platform/spool_ports.h"

extern "C" {

QZHOST_API BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                                  DWORD cbBuf, LPDWORD pcbNeeded) {
  using namespace qzspool;
  if (pcbNeeded == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
  WString server = FromAnsi(pName), environment = FromAnsi(pEnvironment);
  WCHAR wide[MAX_PATH];
  DWORD wideNeeded = 0;
  if (!GetPrinterDriverDirectoryW(pName == nullptr ? nullptr : server.data(),
                                  pEnvironment == nullptr ? nullptr : environment.data(), Level, (LPBYTE)wide,
                                  sizeof(wide), &wideNeeded)) {
    return FALSE;
  }
  std::string path = qzhost::WideToAnsi(wide);
  *pcbNeeded = (DWORD)path.size() + 1;
  if (pDriverDirectory == nullptr || cbBuf < path.size() + 1) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pDriverDirectory, path.c_str(), path.size() + 1);
  return TRUE;
}

}  // extern "C"
