// The spooler's environment name of this machine's processor.
#pragma once

// At least this many bytes for the name ("Windows NT x86" and its terminator).
constexpr int kEnvironmentBufferSize = 15;

// 1 with the name in output; 0 with output untouched for a processor the
// spooler has no environment for.
int GetSpoolerEnvironment(char* output);
