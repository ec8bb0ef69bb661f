// The model's driver packages among the system's copied INF files.
#pragma once

// Delete every matching oem<N>.inf with its PNF file (before Windows 8); 1.
int RemoveOldOemInfs(int modelIndex);
// Have the system remove every matching package (Windows 8 and later); 0
// when the system's package tool cannot be started at all.
int UninstallOldOemInfs(int modelIndex);
