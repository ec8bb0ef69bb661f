// Included by the MinGW-w64 winddi.h and not shipped with the toolchain; a
// printer driver needs none of its Direct3D declarations.
#pragma once
