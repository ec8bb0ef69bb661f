// The installer's command line "I|U|N<index>" and "DrvSetup.ini".
#pragma once

// [Printer] "MaxCount" of "DrvSetup.ini" beside the installer; 0 when the
// file, the key or a number is missing.
int ReadMaxCount(const char* appDirectory);

// The model index the command line selects: the number after the mode
// letter when the whole rest is one (strtol rules; an empty rest is 0) and
// lies below maxCount, else this package's index.
int ModelIndexFromCommandLine(const char* commandLine, int maxCount);
