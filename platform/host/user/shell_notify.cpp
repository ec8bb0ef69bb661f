// The shell's change notifications: nothing listens on the host, so each one
// is recorded for the tests with what it said.
#include "user/user_internal.h"

#include "host_internal.h"
#include "platform/shell.h"

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API void WINAPI SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2) {
  UiEvent e;
  e.kind = "ShellNotify";
  e.type = (DWORD)wEventId;
  e.answer = (LONG_PTR)uFlags;
  if ((uFlags & 0xFF) == SHCNF_PATHA && dwItem1 != nullptr) e.text = AnsiToWide(static_cast<const char*>(dwItem1));
  Record(std::move(e));
}

}  // extern "C"
