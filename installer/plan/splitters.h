// The splitters of the driver INI's comma-separated values. Each walks the
// value character by character (code page 932), counts the commas seen so
// far and appends the kept characters to the current field's output; commas
// are never kept, and a field the value does not reach stays as it was.
#pragma once

#include "afx/cstring.h"

// "DriverName%d": the list text (everything before the first comma) and the
// section name (everything after it but blanks).
void SplitDriverNameEntry(const char* value, CString& listText, CString& section);
// "LanguageMonitor": the name without double quotes, the DLL without blanks.
void SplitMonitorEntry(const char* value, CString& name, CString& dll);
// "PortMonitor%d": name without double quotes, DLL and kind without blanks;
// later fields are dropped.
void SplitPortMonitorEntry(const char* value, CString& name, CString& dll, CString& kind);
// "WDM%d": .sys file without double quotes, INF, folder and kind without
// blanks; later fields are dropped.
void SplitWdmEntry(const char* value, CString& sys, CString& inf, CString& folder, CString& kind);
// "CopyFiles" / "CopySysFiles": one name per field, every character kept;
// names past the count are ignored.
void SplitFileList(const char* value, CString* names, int count);
// Everything before the first "." (the whole name without one).
void GetNameBeforeDot(const char* name, CString& out);
