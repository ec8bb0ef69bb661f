// The start-up's check for another version of this model's driver package.
#pragma once

// 1 when an installed driver package of the model carries another version
// than the one given, else 0.
int IsOtherDriverVersionInstalled(int modelIndex, const char* version);
