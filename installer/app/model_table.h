// Per-model constants of the installer, as rows keyed by the model index.
// This package is the row of index 17, which is also the default.
#pragma once

constexpr int kDefaultModelIndex = 17;

enum SetupModeValue { kSetupModeNone = -1, kSetupModeInstall = 0, kSetupModeUninstall = 1 };

// The per-model driver INI below the installer's directory: the install
// variant unless the mode is uninstall; NULL for an index without a row.
const char* DriverIniName(int modelIndex, int setupMode);
