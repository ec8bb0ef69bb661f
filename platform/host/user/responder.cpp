// The scripted responder: message boxes, the common file dialogs, the
// shell's ShellExecuteW and the halftone dialog of "htui" are answered from
// queued answers and recorded with what they showed and asked. Without an
// answer the shell starts the file as shell/programs.h describes.
#include "user/user_internal.h"

#include "host_internal.h"
#include "platform/commdlg.h"
#include "platform/compstui.h"
#include "platform/host_modules.h"
#include "platform/kernel.h"
#include "shell/programs.h"

#include <cstring>
#include <deque>

namespace qzhost::user {
namespace {

// Stands in for a user at the dialogs: the UiPush functions queue answers, and each dialog call
// takes the oldest one of its own kind. With an empty queue a message box gives its default
// button, a file dialog counts as cancelled, the halftone dialog answers 0 and ShellExecuteW
// really starts the file. What was shown and answered is appended to one event list, which
// UiEvents exposes. UiReset discards events and unused answers together.
struct Responder {
  std::vector<UiEvent> events;
  std::deque<int> boxAnswers;
  std::deque<std::u16string> fileAnswers;
  std::deque<LONG_PTR> shellAnswers;
  std::deque<LONG> halftoneAnswers;
  DWORD fileError = 0;
};

// Created on first use and never deleted, so no order of static construction or destruction
// matters to callers.
Responder& State() {
  static auto* state = new Responder();
  return *state;
}

// The button a box of this type has in focus when nobody chooses.
int DefaultButton(UINT type) {
  // Rows follow the MB_ type from MB_OK to MB_RETRYCANCEL, columns the default button. Shorter
  // boxes repeat a button, so each column holds a valid one. MB_YESNO with MB_DEFBUTTON2 gives row
  // 4, column 1: IDNO.
  static const int buttons[6][3] = {{IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
                                    {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL}};
  UINT kind = type & MB_TYPEMASK;
  UINT def = (type & MB_DEFMASK) >> 8;
  // Types past the table are treated as MB_OK, and a fourth default button as the first.
  if (kind > 5) kind = 0;
  if (def > 2) def = 0;
  return buttons[kind][def];
}

std::u16string OrEmpty(const WCHAR* s) { return s == nullptr ? std::u16string() : std::u16string(s); }

// lpstrFile is both input and output: its initial name is recorded before the answer overwrites
// it. A missing or empty answer means cancel, which returns FALSE with fileError still 0, so
// CommDlgExtendedError can tell it from a failure.
BOOL FileDialog(LPOPENFILENAMEW ofn, const char* kind) {
  Responder& r = State();
  r.fileError = 0;
  if (ofn == nullptr || ofn->lStructSize < sizeof(OPENFILENAMEW) - 16 || ofn->lpstrFile == nullptr ||
      ofn->nMaxFile == 0) {
    r.fileError = 0x0001;  // CDERR_STRUCTSIZE
    return FALSE;
  }
  UiEvent e;
  e.kind = kind;
  e.text = OrEmpty(ofn->lpstrFile);
  e.caption = OrEmpty(ofn->lpstrTitle);
  e.type = ofn->Flags;
  e.owner = ofn->hwndOwner;
  std::u16string answer;
  if (!r.fileAnswers.empty()) {
    answer = r.fileAnswers.front();
    r.fileAnswers.pop_front();
  }
  if (answer.empty()) {
    e.answer = 0;
    Record(std::move(e));
    return FALSE;
  }
  // The event says the user chose a file even when the buffer check below then fails the call.
  e.answer = 1;
  Record(std::move(e));
  // One more for the terminator: the 8 characters of "C:\a.txt" need a buffer of 9, and with 8 the
  // call fails and stores 9 in the first word.
  if (answer.size() + 1 > ofn->nMaxFile) {
    // The first word of the buffer tells the size the name needs.
    r.fileError = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) *(WORD*)ofn->lpstrFile = (WORD)(answer.size() + 1);
    return FALSE;
  }
  CopyOut(answer, ofn->lpstrFile, (int)ofn->nMaxFile);
  size_t slash = answer.find_last_of(u"\\/:");
  size_t title = slash == std::u16string::npos ? 0 : slash + 1;
  size_t dot = answer.find_last_of(u'.');
  ofn->nFileOffset = (WORD)title;
  // The dot counts only after the first character of the name, so neither a dot in a folder nor a
  // leading one starts an extension. "C:\dir\a.txt" gives file offset 7 and extension offset 9;
  // without an extension the offset is the length of the path.
  ofn->nFileExtension = (WORD)(dot != std::u16string::npos && dot > title ? dot + 1 : answer.size());
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    CopyOut(answer.substr(title), ofn->lpstrFileTitle, (int)ofn->nMaxFileTitle);
  }
  return TRUE;
}

// Called through the pointer that ResolveHtui hands out. The event's type is 1 when adjustable
// data came with the call, 0 otherwise. A positive answer is lowered to 0 without such data, but
// it is still used up; zero and negative answers pass unchanged.
LONG APIENTRY HalftoneDialog(LPWSTR pDeviceName, PDEVHTADJDATA pDevHTAdjData) {
  Responder& r = State();
  UiEvent e;
  e.kind = "HalftoneDialog";
  e.text = OrEmpty(pDeviceName);
  e.type = (pDevHTAdjData != nullptr && pDevHTAdjData->pAdjHTInfo != nullptr) ? 1 : 0;
  LONG answer = 0;
  if (!r.halftoneAnswers.empty()) {
    answer = r.halftoneAnswers.front();
    r.halftoneAnswers.pop_front();
  }
  // A change is possible only when the caller gave adjustable data.
  if (answer > 0 && e.type == 0) answer = 0;
  e.answer = answer;
  Record(std::move(e));
  return answer;
}

// The comparison is case-sensitive, and other names resolve to null.
void* ResolveHtui(const char* name) {
  if (strcmp(name, "HTUI_DeviceColorAdjustmentW") == 0) return (void*)HalftoneDialog;
  return nullptr;
}

// The constructor of this static object registers the module during static initialization, so no
// explicit call is needed.
struct RegisterHtui {
  RegisterHtui() { QzHostRegisterBuiltinModule(u"htui", ResolveHtui); }
} registerHtui;

}  // namespace

void Record(UiEvent event) { State().events.push_back(std::move(event)); }

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

// The scripted answer is returned as it is, without checking that uType offers such a button.
QZHOST_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  Responder& r = State();
  UiEvent e;
  e.kind = "MessageBox";
  e.text = OrEmpty(lpText);
  // A box without a caption is titled "Error", as Windows titles it.
  e.caption = lpCaption == nullptr ? u"Error" : std::u16string(lpCaption);
  e.type = uType;
  e.owner = hWnd;
  int answer = DefaultButton(uType);
  if (!r.boxAnswers.empty()) {
    answer = r.boxAnswers.front();
    r.boxAnswers.pop_front();
  }
  e.answer = answer;
  Record(std::move(e));
  // A real box runs a message loop while it is open; pumping here lets posted messages and pending
  // paints through before the caller goes on.
  Pump();
  return answer;
}

QZHOST_API BOOL WINAPI MessageBeep(UINT uType) {
  UiEvent e;
  e.kind = "MessageBeep";
  e.type = uType;
  Record(std::move(e));
  return TRUE;
}

QZHOST_API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return FileDialog(lpofn, "GetOpenFileName"); }

QZHOST_API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return FileDialog(lpofn, "GetSaveFileName"); }

QZHOST_API DWORD WINAPI CommDlgExtendedError() { return State().fileError; }

// Returns 0 on success, -1 for a name without a title, and otherwise the needed size with the
// terminator: "C:\a.txt" with a buffer of 5 returns 6 and writes nothing.
QZHOST_API short WINAPI GetFileTitleW(LPCWSTR lpszFile, LPWSTR Buf, WORD cchSize) {
  if (lpszFile == nullptr || lpszFile[0] == 0) return -1;
  std::u16string path(lpszFile);
  // A name that ends in a separator, or holds a wildcard, has no title.
  if (path.find_first_of(u"*?<>|\"") != std::u16string::npos) return -1;
  size_t slash = path.find_last_of(u"\\/:");
  std::u16string title = slash == std::u16string::npos ? path : path.substr(slash + 1);
  if (title.empty()) return -1;
  if (Buf == nullptr || cchSize < title.size() + 1) return (short)(title.size() + 1);
  CopyOut(title, Buf, cchSize);
  return 0;
}

QZHOST_API HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd) {
  Responder& r = State();
  UiEvent e;
  e.kind = "ShellExecute";
  e.text = OrEmpty(lpFile);
  e.caption = OrEmpty(lpOperation);
  e.type = (DWORD)nShowCmd;
  e.owner = hwnd;
  // A scripted answer stands for what the shell reported; nothing starts then.
  LONG_PTR answer = 0;
  if (!r.shellAnswers.empty()) {
    answer = r.shellAnswers.front();
    r.shellAnswers.pop_front();
  } else {
    // The operation is only recorded; it has no part in how the file is started.
    answer = StartShellFile(OrEmpty(lpFile), OrEmpty(lpParameters), OrEmpty(lpDirectory));
  }
  e.answer = answer;
  Record(std::move(e));
  return (HINSTANCE)answer;
}

// The converted strings are locals so that their pointers stay valid for the whole call. Null
// arguments stay null instead of becoming empty strings.
QZHOST_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                          LPCSTR lpDirectory, INT nShowCmd) {
  auto wide = [](LPCSTR text) { return text == nullptr ? std::u16string() : AnsiToWide(text); };
  std::u16string operation = wide(lpOperation), file = wide(lpFile), parameters = wide(lpParameters),
                 directory = wide(lpDirectory);
  return ShellExecuteW(hwnd, lpOperation == nullptr ? nullptr : operation.c_str(),
                       lpFile == nullptr ? nullptr : file.c_str(),
                       lpParameters == nullptr ? nullptr : parameters.c_str(),
                       lpDirectory == nullptr ? nullptr : directory.c_str(), nShowCmd);
}

}  // extern "C"

namespace qzhost {

QZHOST_API void UiPushMessageBoxAnswer(int id) { State().boxAnswers.push_back(id); }
QZHOST_API void UiPushFileAnswer(const std::u16string& path) { State().fileAnswers.push_back(path); }
QZHOST_API void UiPushShellAnswer(LONG_PTR result) { State().shellAnswers.push_back(result); }
QZHOST_API void UiPushHalftoneAnswer(LONG result) { State().halftoneAnswers.push_back(result); }
// This is the live list, not a copy: a later event may move its elements, so references into it
// should not be kept across further calls.
QZHOST_API const std::vector<UiEvent>& UiEvents() { return State().events; }

// Run between tests, it keeps unused answers from reaching the next one. The quit flag is per
// thread, so only the calling thread's is cleared.
QZHOST_API void UiReset() {
  State() = Responder();
  ClearTextCalls();
  UiSetActor(nullptr);
  user::ClearQuit();
}

}  // namespace qzhost
