// The installer's texts and message boxes: string-table texts by id, the
// boxes of the install and uninstall steps, and ShowErrorMessage.
#pragma once

#include "afx/afxwin.h"
#include "installer/dialogs/message_ids.h"

// MB_ICONEXCLAMATION | MB_SETFOREGROUND: the style of the steps' boxes.
constexpr UINT kStepBoxStyle = 0x10030;

// The string-table text of the id in the user's language ("" for none).
CString LoadText(UINT id);
// A box owned by owner with the caption 130; the button pressed.
int StepBox(CWnd* owner, const char* text, UINT style = kStepBoxStyle);
// The box of texts built from pieces: first id, the name, second id.
int StepBox(CWnd* owner, UINT before, const char* name, UINT after);
// Text id, formatted with the number when it is not 0, in a step box.
void ShowErrorMessage(CWnd* owner, UINT id, int number);
