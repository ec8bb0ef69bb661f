// A small module for the loader tests: DllMain writes each attach and detach
// to C:\dllmain.log of the host root, and one function is exported.
#include "platform/kernel.h"
#include "platform/module.h"

namespace {

void Record(const char* what) {
  HANDLE h =
      CreateFileW(WSTR("C:\\dllmain.log"), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetFilePointer(h, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(h, what, 2, &written, nullptr);
  CloseHandle(h);
}

HMODULE g_self = nullptr;

}  // namespace

extern "C" QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = hModule;
    Record("A\n");
  } else if (reason == DLL_PROCESS_DETACH) {
    Record("D\n");
  }
  return TRUE;
}

// The module handle DllMain was given.
extern "C" QZ_EXPORT HMODULE WINAPI TestModuleSelf() { return g_self; }
