// Sheet scripts: which property sheet of the printer qzui opens, and what the
// user then does on it.
//
// One statement a line; '#' starts a comment (outside strings); strings are in
// double quotes with the escapes \" \\ and \xNN (a byte of the UTF-8 text).
// ID is a control id: a number (decimal or 0x hex), IDOK, IDCANCEL, IDYES,
// IDNO, or a name given with "name".
//
// Set-up, before a sheet opens:
//   printer "NAME"              the printer (default "KOVA QZ907R"); made on the
//                               root with the package's driver when missing
//   stored FIELD=VALUE ...      the printer's stored settings, as qzjob's "stored"
//                               (any DriverSettings field, Paper[i].FIELD ...)
//   devmode FIELD=VALUE ...     fields of the DEVMODE handed in to the next
//                               document sheet; it starts as the printer's
//                               DocumentPropertiesW(DM_OUT_BUFFER) gives it
//   access administer|use       how the next sheet's printer is opened (default
//                               administer); "use" is a user who may not change
//                               the printer: printing preferences get
//                               DM_NOPERMISSION, printer properties a handle
//                               without PRINTER_ACCESS_ADMINISTER
//   name NAME=ID ...            names for control ids, valid from here on
//
// Opening a sheet; the statements after it run while it is up:
//   open preferences            printing preferences as the printers folder
//                               opens them: DocumentPropertiesW with
//                               DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER |
//                               DM_USER_DEFAULT and the printer's DEVMODE in;
//                               after OK the DEVMODE handed back becomes the
//                               printer's default (SetPrinterW level 8), for a
//                               user who may change the printer
//   open document               document properties as an application opens them
//                               (DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER)
//   open advanced               AdvancedDocumentPropertiesW
//   open printer                printer properties (PrinterPropertiesW)
// A script may open one sheet after another; a sheet still open when the
// script ends is cancelled, as Esc would.
//
// While a sheet or a dialog is up. Statements act on the innermost window: the
// modal dialog that is open, else the sheet's current page (and the sheet's own
// buttons).
//   page N                      selects tab N (0 is the first)
//   click ID                    clicks a button
//   check ID / uncheck ID       clicks a check box or radio button unless it is
//                               so already
//   type ID "TEXT"              replaces an edit's text as typing does
//   pick ID N / pick ID "TEXT"  picks a combo or list box item by index or text
//   spin ID DELTA               presses an up-down arrow DELTA times (+ up)
//   focus ID                    moves the focus to a control
//   ok / apply / cancel         the sheet's OK, Apply and Cancel buttons; in a
//                               dialog, its IDOK button and Esc
//   answer BUTTON               answers the message box the statement before
//                               brings up: ok, cancel, yes, no, abort, retry,
//                               ignore or a number; several answer boxes in turn
//   file "PATH" / file cancel   answers the open or save file dialog the
//                               statement before brings up
//   halftone N                  answers the halftone dialog (N > 0: changed)
//   shot "FILE.png" [ID]        writes the page or dialog (or its control ID) as
//                               a PNG image, as drawn now
//   dump                        prints the page's or dialog's controls now
// A message box nobody answers gets its default button; a file dialog nobody
// answers is cancelled. An action the control cannot take (missing, disabled,
// hidden, another class, an item that is not there) is a script error.
#pragma once

#include "devmode_fields.h"

#include <string>
#include <vector>

namespace qzui {

enum class StatementKind {
  Printer,
  Stored,
  DevMode,
  Access,
  Name,
  Open,
  Page,
  Click,
  Check,
  Uncheck,
  Type,
  Pick,
  Spin,
  Focus,
  Ok,
  Apply,
  Cancel,
  Answer,
  File,
  Halftone,
  Shot,
  Dump
};

enum class SheetKind { Preferences, Document, Advanced, Printer };

struct Statement {
  StatementKind kind = StatementKind::Dump;
  int line = 0;
  std::string source;  // the statement as written, without its comment
  SheetKind sheet = SheetKind::Preferences;
  int control = 0;                                      // the control id; 0 for none
  bool hasControl = false;                              // Shot: an id was given
  long long number = 0;                                 // Page, Pick (by index), Spin, Answer, Halftone
  bool byText = false;                                  // Pick: by the item's text
  bool administer = true;                               // Access
  bool cancelled = false;                               // File: cancel
  std::u16string text;                                  // Printer, Type, Pick by text, File
  std::string path;                                     // Shot: the file, as written
  std::vector<qztools::DevModeAssignment> assignments;  // Stored, DevMode
};

struct Script {
  std::vector<Statement> statements;
};

struct ScriptError {
  int line = 0;  // 0: not about one line
  std::string message;
};

bool ParseScriptText(const std::string& text, Script& out, ScriptError& error);
bool ParseScriptFile(const std::string& path, Script& out, ScriptError& error);

// True for the statements that act on an open sheet or dialog.
bool ActsOnWindow(StatementKind kind);

}  // namespace qzui
