// The module instance and the driver lock both DLLs create at load.
#pragma once

#include "platform/base.h"

void SetModuleInstance(HMODULE hModule);
HMODULE GetModuleInstance();
void CreateDriverLock();
void DeleteDriverLock();
