// The installer's message boxes.
#include "installer/dialogs/messages.h"

// Loads string-table texts and shows them in message boxes under one shared caption. The overloads
// and ShowErrorMessage all end in the first StepBox, which also accepts a null owner.
CString LoadText(UINT id) {
  CString text;
  text.LoadString(id, AfxGetResourceHandle());
  return text;
}

int StepBox(CWnd* owner, const char* text, UINT style) {
  CString caption = LoadText(IDS_BOX_CAPTION);
  return MessageBoxA(owner != nullptr ? owner->GetSafeHwnd() : nullptr, text, caption, style);
}

int StepBox(CWnd* owner, UINT before, const char* name, UINT after) {
  CString text = LoadText(before);
  text += name;
  text += LoadText(after);
  return StepBox(owner, text);
}

// The loaded text is itself the format string; with 0 it is shown unformatted.
void ShowErrorMessage(CWnd* owner, UINT id, int number) {
  CString text = LoadText(id);
  if (number != 0) {
    CString formatted;
    formatted.Format(text, number);
    text = formatted;
  }
  StepBox(owner, text, kStepBoxStyle | MB_OK);
}
