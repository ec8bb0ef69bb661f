// The MinGW-w64 winddi.h includes this header, which the toolchain does not
// ship. winddi.h names these DirectDraw types only through pointers, so
// forward declarations are enough for a printer driver.
#pragma once
typedef struct _DD_CALLBACKS DD_CALLBACKS;
typedef struct _DD_DIRECTDRAW_GLOBAL DD_DIRECTDRAW_GLOBAL;
typedef struct _DD_HALINFO DD_HALINFO;
typedef struct _DD_PALETTECALLBACKS DD_PALETTECALLBACKS;
typedef struct _DD_SURFACECALLBACKS DD_SURFACECALLBACKS;
typedef struct _DD_SURFACE_LOCAL DD_SURFACE_LOCAL;
typedef DD_SURFACE_LOCAL* PDD_SURFACE_LOCAL;
typedef struct _VIDEOMEMORY VIDEOMEMORY;
