// Loading and calling the printer communication library, one load per call.
#include "ui/comm/library.h"

#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/wide.h"

#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Calls one export of the communication library for each operation on the printer. The public
// functions hand WithExport an export name and a lambda with the arguments; it builds the path,
// loads the library, resolves the export, runs the lambda and turns the outcome into a CommResult.
// The path is built in the context's modulePath, so each call overwrites what that buffer held.
struct FreeLibraryDeleter {
  void operator()(HMODULE module) const {
    if (module != nullptr) FreeLibrary(module);
  }
};
using OwnedLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeLibraryDeleter>;

// Runs call with the export, between one load and one free of the library.
template <typename Proc, typename Call>
CommResult WithExport(SheetContext* context, const char* exportName, Call call) {
  OwnedLibrary library(LoadLibraryW(GetCommLibraryPath(context)));
  if (library == nullptr) return CommResult::NoLibrary;
  auto proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library.get(), exportName)));
  if (proc == nullptr) return CommResult::NoExport;
  // The call finishes before library goes out of scope, so the export's code stays loaded while it
  // runs.
  return call(proc) != 0 ? CommResult::Ok : CommResult::Failed;
}

}  // namespace

const WCHAR* GetCommLibraryPath(SheetContext* context) {
  WCHAR* path = context->modulePath;
  const size_t capacity = std::size(context->modulePath);
  UINT n = GetSystemDirectoryW(path, (UINT)capacity);
  if (n == 0 || n >= capacity) path[0] = 0;
  WideAppend(path, capacity, WSTR("\\"));
  WideAppend(path, capacity, WSTR("QZLIB.DLL"));
  return path;
}

CommResult QueryPrinter(SheetContext* context, const CommQuery& query, void* buffer) {
  // Filled before the load, so the buffer holds the fill byte even when the library or the export
  // is not found.
  std::memset(buffer, query.fill, query.size);
  return WithExport<CommQueryProc>(context, query.exportName, [&](CommQueryProc proc) {
    // The export gets its own copy of the size; what it writes there and in status is dropped, and
    // its return value alone decides the result.
    DWORD size = query.size;
    DWORD status = 0;
    return proc(context->printerName, static_cast<LPBYTE>(buffer), query.size, &size, &status);
  });
}

CommResult ClearPrinterOverlayStore(SheetContext* context) {
  return WithExport<CommClearProc>(context, kClearOverlaysExport,
                                   [&](CommClearProc proc) { return proc(context->printerName); });
}

CommResult SendToPrinter(SheetContext* context, LPCWSTR document, const void* data, DWORD size) {
  return WithExport<CommWriteProc>(context, kWritePrinterExport, [&](CommWriteProc proc) {
    DWORD count = 0;
    return proc(context->printerName, document, static_cast<LPBYTE>(const_cast<void*>(data)), size, &count);
  });
}
