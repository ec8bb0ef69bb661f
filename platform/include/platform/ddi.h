// The printer-driver DDI: the records GDI and a graphics driver exchange, the
// driver-side entry points and the engine (Eng*, *OBJ_*) services.
//
// On Windows this is the SDK's winddi.h (through gdi.h). On Linux these are our
// own declarations with the x64 layouts; the engine services are implemented by
// the host library libqzhost.
#pragma once

#include "platform/gdi.h"

#ifndef _WIN32

extern "C" {

// Two owners are involved. DHPDEV and DHSURF carry values the driver picks and the engine hands
// back as they are; HDEV and HSURF belong to the engine.
DECLARE_HANDLE(HBM);
DECLARE_HANDLE(HDEV);
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDRVOBJ);
DECLARE_HANDLE(HSEMAPHORE);

// Fixed point with four fraction bits, so one pixel is 16 units: 2.5 pixels is 40. Shift right by
// 4 for the floor, and add 8 first to round to the nearest pixel.
typedef LONG FIX;
typedef FIX* PFIX;
// Two ROP3 codes in the low 16 bits. The mask picks between them pixel by pixel; when both bytes
// are equal the mask has no influence.
typedef ULONG ROP4;
// Two R2_ codes: the low byte applies to foreground pixels and the next byte to background ones.
typedef ULONG MIX;
typedef ULONG HGLYPH;
typedef HGLYPH* PHGLYPH;
typedef ULONG IDENT;
// Stays 32 bits wide on x64, unlike ptrdiff_t. The dp* offsets in the font records depend on that
// for their positions.
typedef LONG PTRDIFF;
typedef PTRDIFF* PPTRDIFF;
typedef SHORT FWORD;
typedef SHORT FSHORT;
typedef USHORT COLOR16;
// On x64 the engine passes floating-point values as plain floats.
typedef FLOAT FLOATL;
// Being a plain float, it can be used with ordinary arithmetic.
typedef FLOAT FLOATOBJ;
typedef FLOATOBJ* PFLOATOBJ;

// The cast gives 0xFFFFFFFF, the same bits as FD_ERROR and DDI_ERROR, so which of the three is
// meant follows from the call that returned it.
#define HGLYPH_INVALID ((HGLYPH)-1)
#define FD_ERROR 0xFFFFFFFF
#define DDI_ERROR 0xFFFFFFFF

// In C++ the empty parameter list means no arguments. Entry points therefore need a cast when
// stored in a DRVFN, and a cast back to their real signature before they are called.
typedef LONG_PTR(APIENTRY* PFN)();

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;

typedef struct _POINTE {
  FLOATL x;
  FLOATL y;
} POINTE, *PPOINTE;

// 64-bit fixed-point coordinates. LARGE_INTEGER also brings 8-byte alignment, which GLYPHDATA
// meets by having ptqD at offset 48.
typedef struct _POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
} POINTQF, *PPOINTQF;

// The bits do not tell which member is valid. For line attributes LA_GEOMETRIC decides: with it
// set the value is the float e, without it the integer l.
typedef union _FLOAT_LONG {
  FLOATL e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

// Points are row vectors: x' = x*eM11 + y*eM21 + eDx and y' = x*eM12 + y*eM22 + eDy. With eM11 =
// 2, eM21 = 0 and eDx = 5, x = 10 gives 25.
typedef struct _XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
} XFORML, *PXFORML;

typedef struct tagXFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

// Just the 2x2 part of a transform; it has no translation members.
typedef struct _FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
} FD_XFORM, *PFD_XFORM;

// ---------------------------------------------------------------- driver table

typedef struct _DRVFN {
  // Each entry names its own function by INDEX_ number, so the order of a driver's table does not
  // matter. Four bytes of padding follow, making the entry 16 bytes.
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;

// DrvEnableDriver fills this in: c is the number of entries at pdrvfn, not a byte size. The table
// is referenced by pointer, so it must outlive the call; a static array does.
typedef struct tagDRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

// The major version is in the high word and the minor in the low one, so plain numeric comparison
// orders them: 0x00030100 is later than 0x00030000.
#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_SP3 0x00020003
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100
#define DDI_DRIVER_VERSION_NT5_01_SP1 0x00030101

#define DRVQUERY_USERMODE 1

// These numbers are a binary contract between driver and engine. The sequence has gaps, for
// example from 8 to 10, so a position in a table cannot stand in for the index.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvAssertMode 5L
#define INDEX_DrvOffset 6L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvDisableDriver 8L
#define INDEX_DrvCreateDeviceBitmap 10L
#define INDEX_DrvDeleteDeviceBitmap 11L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvDitherColor 13L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvPaint 17L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvSetPalette 22L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvDrawEscape 25L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvSetPointerShape 29L
#define INDEX_DrvMovePointer 30L
#define INDEX_DrvLineTo 31L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvSynchronize 38L
#define INDEX_DrvSaveScreenBits 40L
#define INDEX_DrvGetModes 41L
#define INDEX_DrvFree 42L
#define INDEX_DrvDestroyFont 43L
#define INDEX_DrvQueryFontCaps 44L
#define INDEX_DrvLoadFontFile 45L
#define INDEX_DrvUnloadFontFile 46L
#define INDEX_DrvFontManagement 47L
#define INDEX_DrvQueryTrueTypeTable 48L
#define INDEX_DrvQueryTrueTypeOutline 49L
#define INDEX_DrvGetTrueTypeFile 50L
#define INDEX_DrvQueryFontFile 51L
#define INDEX_DrvMovePanning 52L
#define INDEX_DrvQueryAdvanceWidths 53L
#define INDEX_DrvSetPixelFormat 54L
#define INDEX_DrvDescribePixelFormat 55L
#define INDEX_DrvSwapBuffers 56L
#define INDEX_DrvStartBanding 57L
#define INDEX_DrvNextBand 58L
#define INDEX_DrvGetDirectDrawInfo 59L
#define INDEX_DrvEnableDirectDraw 60L
#define INDEX_DrvDisableDirectDraw 61L
#define INDEX_DrvQuerySpoolType 62L
#define INDEX_DrvIcmCreateColorTransform 64L
#define INDEX_DrvIcmDeleteColorTransform 65L
#define INDEX_DrvIcmCheckBitmapBits 66L
#define INDEX_DrvIcmSetDeviceGammaRamp 67L
#define INDEX_DrvGradientFill 68L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_DrvPlgBlt 70L
#define INDEX_DrvAlphaBlend 71L
#define INDEX_DrvSynthesizeFont 72L
#define INDEX_DrvGetSynthesizedFontFiles 73L
#define INDEX_DrvTransparentBlt 74L
#define INDEX_DrvQueryPerBandInfo 75L
#define INDEX_DrvQueryDeviceSupport 76L
#define INDEX_DrvDeriveSurface 85L
#define INDEX_DrvQueryGlyphAttrs 86L
#define INDEX_DrvNotify 87L
#define INDEX_DrvSynchronizeSurface 88L

// ------------------------------------------------------------ device answers

typedef struct _GDIINFO {
  // The driver's device description, filled in during DrvEnablePDEV. That call passes it as a
  // plain ULONG pointer with a byte count, cjCaps, which limits how much may be written.
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  // ulAspectXY is the diagonal of the other two: with 3 and 4 it would be 5.
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  // Scale for styled cosmetic lines: moving one pixel in x advances the style by xStyleStep /
  // denStyleStep, and likewise for y, so dashes can look alike on devices with unequal
  // resolutions.
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  // The user pattern's width and height, which go with HT_PATSIZE_USER. The three pointers after
  // them lead to one threshold table per primary, each cxHTPat * cyHTPat bytes long.
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;

// Three LOGFONTW records of 92 bytes after the first 4 put cFonts at 280. Four bytes of padding
// after cyDither then bring hpalDefault to 296.
typedef struct tagDEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  // An engine palette handle, as returned by EngCreatePalette. The driver that creates the palette
  // also deletes it with EngDeletePalette.
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;

#define GDI_DRIVER_VERSION 0x4000

// Bits of DEVINFO.flGraphicsCaps. Each is a promise about what the driver handles, and the engine
// chooses its calls accordingly, so set a bit together with the code behind it.
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_ASYNCCHANGE 0x00000800
#define GCAPS_ASYNCMOVE 0x00001000
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_DIRECTDRAW 0x00004000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_PANNING 0x00010000
#define GCAPS_HIGHRESTEXT 0x00040000
#define GCAPS_PALMANAGED 0x00080000
#define GCAPS_DITHERONREALIZE 0x00200000
#define GCAPS_NO64BITMEMACCESS 0x00400000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_GRAY16 0x01000000
#define GCAPS_ICM 0x02000000
#define GCAPS_CMYKCOLOR 0x04000000
#define GCAPS_LAYERED 0x08000000
#define GCAPS_ARBRUSHTEXT 0x10000000
#define GCAPS_SCREENPRECISION 0x20000000
#define GCAPS_FONT_RASTERIZER 0x40000000
#define GCAPS_NUP 0x80000000

// These belong in flGraphicsCaps2. Their values overlap the GCAPS_ ones, so in the wrong field
// they would announce something else: 0x00000001 there is GCAPS_BEZIERS.
#define GCAPS2_JPEGSRC 0x00000001
#define GCAPS2_PNGSRC 0x00000008
#define GCAPS2_CHANGEGAMMARAMP 0x00000010
#define GCAPS2_ALPHACURSOR 0x00000020
#define GCAPS2_SYNCFLUSH 0x00000040
#define GCAPS2_SYNCTIMER 0x00000080
#define GCAPS2_ICD_MULTIMON 0x00000100
#define GCAPS2_MOUSETRAILS 0x00000200

// Not the BMF_ numbering: 8 bits per pixel is 4 here but 3 as BMF_8BPP, and 1 bit is 0 against 1.
// Convert between the two by name.
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7

#define HT_FLAG_SQUARE_DEVICE_PEL 0x00000001
#define HT_FLAG_HAS_BLACK_DYE 0x00000002
#define HT_FLAG_ADDITIVE_PRIMS 0x00000004
#define HT_FLAG_USE_8BPP_BITMASK 0x00000008
#define HT_FLAG_INK_HIGH_ABSORPTION 0x00000010
// A mask over two bits, not a single flag; the field inside it holds a value from 0 to 3.
#define HT_FLAG_INK_ABSORPTION_INDICES 0x00000060
#define HT_FLAG_DO_DEVCLR_XFORM 0x00000080
#define HT_FLAG_OUTPUT_CMY 0x00000100
#define HT_FLAG_PRINT_DRAFT_MODE 0x00000200
#define HT_FLAG_INVERT_8BPP_BITMASK_IDX 0x00000400

// An n by n cell has the code n - 2, and its _M variant is one higher: 8x8 is 6 and 8x8_M is 7.
// The rule ends at 16x16.
#define HT_PATSIZE_2x2 0
#define HT_PATSIZE_2x2_M 1
#define HT_PATSIZE_4x4 2
#define HT_PATSIZE_4x4_M 3
#define HT_PATSIZE_6x6 4
#define HT_PATSIZE_6x6_M 5
#define HT_PATSIZE_8x8 6
#define HT_PATSIZE_8x8_M 7
#define HT_PATSIZE_10x10 8
#define HT_PATSIZE_10x10_M 9
#define HT_PATSIZE_12x12 10
#define HT_PATSIZE_12x12_M 11
#define HT_PATSIZE_14x14 12
#define HT_PATSIZE_14x14_M 13
#define HT_PATSIZE_16x16 14
#define HT_PATSIZE_16x16_M 15
#define HT_PATSIZE_SUPERCELL 16
#define HT_PATSIZE_SUPERCELL_M 17
#define HT_PATSIZE_USER 18
#define HT_PATSIZE_DEFAULT HT_PATSIZE_SUPERCELL_M

// The letters stand for the device's primaries in GDIINFO.ulPrimaryOrder, so a wrong choice swaps
// colour channels in halftoned output.
#define PRIMARY_ORDER_ABC 0
#define PRIMARY_ORDER_ACB 1
#define PRIMARY_ORDER_BAC 2
#define PRIMARY_ORDER_BCA 3
#define PRIMARY_ORDER_CBA 4
#define PRIMARY_ORDER_CAB 5

// Text capabilities of GDIINFO.flTextCaps.
#define TC_OP_CHARACTER 0x00000001
#define TC_OP_STROKE 0x00000002
#define TC_CP_STROKE 0x00000004
#define TC_CR_90 0x00000008
#define TC_CR_ANY 0x00000010
#define TC_SF_X_YINDEP 0x00000020
#define TC_SA_DOUBLE 0x00000040
#define TC_SA_INTEGER 0x00000080
#define TC_SA_CONTIN 0x00000100
#define TC_EA_DOUBLE 0x00000200
#define TC_IA_ABLE 0x00000400
#define TC_UA_ABLE 0x00000800
#define TC_SO_ABLE 0x00001000
#define TC_RA_ABLE 0x00002000
#define TC_VA_ABLE 0x00004000
#define TC_RESERVED 0x00008000
#define TC_SCROLLBLT 0x00010000

// ------------------------------------------------------------------ surfaces

typedef struct _SURFOBJ {
  // Bitmap access starts at pvScan0 and steps by lDelta, which is negative for a bottom-up bitmap.
  // With three rows of 8 bytes stored bottom-up, lDelta is -8, pvScan0 is pvBits + 16, and row 2
  // is at pvBits itself.
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  // STYPE_BITMAP means the pixels can be reached through pvScan0. For STYPE_DEVICE the drawing has
  // to go through the driver, so check this before touching the bits.
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;

// Values of SURFOBJ.iBitmapFormat. They are codes, not depths: BMF_24BPP is 5. The RLE, JPEG and
// PNG formats have no fixed row size, so addressing rows by lDelta does not apply to them.
#define BMF_1BPP 1L
#define BMF_4BPP 2L
#define BMF_8BPP 3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L
#define BMF_4RLE 7L
#define BMF_8RLE 8L
#define BMF_JPEG 9L
#define BMF_PNG 10L

// Flag bits of fjBitmap, also passed to EngCreateBitmap. Without BMF_TOPDOWN the first row in
// memory is the bottom one.
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020
#define BMF_WINDOW_BLT 0x0040
#define BMF_UMPDMEM 0x0080
#define BMF_RESERVED 0xFF00

#define STYPE_BITMAP 0L
#define STYPE_DEVICE 1L
#define STYPE_DEVBITMAP 3L

// Passed to EngAssociateSurface to say which drawing calls on the surface go to the driver. A
// hooked call needs its matching entry in the DRVFN table.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_MOVEPANNING 0x00000800
#define HOOK_SYNCHRONIZE 0x00001000
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_SYNCHRONIZEACCESS 0x00004000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000
// A mask of the hook bits except HOOK_MOVEPANNING (0x800) and HOOK_SYNCHRONIZEACCESS (0x4000),
// which it leaves out.
#define HOOK_FLAGS 0x0003B5FF

// ------------------------------------------------------------------ palettes

typedef struct _PALOBJ {
  ULONG ulReserved;
} PALOBJ, *PPALOBJ;

// Modes for EngCreatePalette. PAL_INDEXED uses the cColors and pulColors arguments, whereas
// PAL_BITFIELDS uses the three colour masks.
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008
#define PAL_CMYK 0x00000010

typedef struct _XLATEOBJ {
  // Describes how source colours become target colours. With XO_TRIVIAL no translation is needed;
  // with XO_TABLE pulXlate holds cEntries results indexed by the source value; otherwise translate
  // through XLATEOBJ_iXlate.
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
} XLATEOBJ, *PXLATEOBJ;

#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020

// Selectors for the iPal argument of XLATEOBJ_cGetPalette. They are plain numbers, not bits to
// combine.
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

// ------------------------------------------------------------------ clipping

typedef struct _CLIPOBJ {
  // rclBounds encloses the clip area, and iDComplexity says how far it suffices: for DC_RECT the
  // rectangle is the whole clip, for DC_COMPLEX the pieces must be fetched with CLIPOBJ_cEnumStart
  // and CLIPOBJ_bEnum.
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ, *PCLIPOBJ;

// A header with a variable tail. arcl is declared with one element, but the buffer decides how
// many fit: room for 10 rectangles takes 4 + 10 * 16 = 164 bytes.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS, *PENUMRECTS;

// DC_COMPLEX is 3 and no value 2 is defined here, so compare by name instead of treating the codes
// as a dense range.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3

#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3

// These two describe a clip's iMode. They share the TC_ prefix with the text capability bits above
// but have nothing to do with them.
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2

#define OC_BANK_CLIP 1

#define CT_RECTANGLES 0L

// Bit 0 means leftwards and bit 1 upwards, so CD_LEFTUP is 1 | 2 = 3. The order matters when
// source and target overlap: rectangles must be visited so that no pixel is overwritten before it
// is read.
#define CD_RIGHTDOWN 0x00000000
#define CD_LEFTDOWN 0x00000001
#define CD_LEFTWARDS 0x00000001
#define CD_RIGHTUP 0x00000002
#define CD_UPWARDS 0x00000002
#define CD_LEFTUP 0x00000003
#define CD_ANY 0x00000004

// ------------------------------------------------------------------ brushes

typedef struct _BRUSHOBJ {
  // Holds the device colour of a solid brush; 0xFFFFFFFF says the brush is a pattern. In that case
  // the driver works from its realized form, which BRUSHOBJ_pvGetRbrush supplies.
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08

// Return values of DrvDitherColor. They tell the engine whether the colour was settled as a solid,
// dithered by the driver into the buffer, or left for the engine to halftone.
#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

// One past the last hatch style, HS_DIAGCROSS = 5, so an iHatch below this value is a standard
// hatch and can index a table of six patterns.
#define HS_DDI_MAX 6

// DrvRealizeBrush: iHatch of a dithered solid colour (colour in the low 24 bits).
#ifndef RB_DITHERCOLOR
#define RB_DITHERCOLOR 0x80000000L
#endif

// DrvDitherColor modes.
#ifndef DM_MONOCHROME
#define DM_DEFAULT 0x00000001
#define DM_MONOCHROME 0x00000002
#endif

// Hatch styles of hatch brushes.
#ifndef HS_HORIZONTAL
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#endif

// ------------------------------------------------------------------ paths and lines

typedef struct _PATHOBJ {
  // PO_ bits. PO_BEZIERS warns that the path has curves, so a driver without curve support has to
  // flatten it or decline before it starts to enumerate.
  FLONG fl;
  ULONG cCurves;
} PATHOBJ, *PPATHOBJ;

// One batch of points from PATHOBJ_bEnum. A subpath can span several batches, so the last point
// must be remembered until PD_ENDSUBPATH.
typedef struct _PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;

#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008

#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
// The points then come in threes, each set continuing from the current point. If PD_BEGINSUBPATH
// is set too, a starting point precedes them: a count of 7 is one start and two curves.
#define PD_BEZIERS 0x00000010
// The OR of the five flags above: 1 + 2 + 4 + 8 + 16 = 0x1F.
#define PD_ALL 0x0000001F

#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE 2L

// LA_GEOMETRIC in fl settles how elWidth, the pstyle array and elStyleState are read. Join, cap
// and miter limit matter for geometric lines; cosmetic ones are drawn without them.
typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  // Points to cstyle dash and gap lengths. LA_STARTGAP says that the first entry is a gap instead
  // of a dash.
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L

#define ENDCAP_ROUND 0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT 2L

// ------------------------------------------------------------------ transforms

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

// Modes of XFORMOBJ_bApplyXform, which also fix the point types: XF_LTOFX reads integer points and
// writes FIX ones, so integer (1, 1) under an identity transform becomes (16, 16).
#define XF_LTOL 0L
#define XF_INV_LTOL 1L
#define XF_LTOFX 2L
#define XF_INV_FXTOL 3L

// Results of XFORMOBJ_iGetXform, from simplest to most general. Up to GX_SCALE an upright
// rectangle stays upright, so a driver can use cheaper code for those cases.
#define GX_IDENTITY 0L
#define GX_OFFSET 1L
#define GX_SCALE 2L
#define GX_GENERAL 3L

// ------------------------------------------------------------------ blending and gradients

typedef struct _BLENDFUNCTION {
  // SourceConstantAlpha scales the whole source, with 255 meaning no scaling. When AlphaFormat is
  // AC_SRC_ALPHA the source also has alpha per pixel, and its colours are expected to be already
  // multiplied by it.
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

typedef struct _BLENDOBJ {
  BLENDFUNCTION BlendFunction;
} BLENDOBJ, *PBLENDOBJ;

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

// Colour channels are 16 bits wide, so an 8-bit value belongs in the high byte: 0x80 is stored as
// 0x8000.
typedef struct _TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;

// The members are indexes into the vertex array passed beside the mesh, not coordinates. Check
// each against nVertex before using it.
typedef struct _GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;

typedef struct _GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;

// ulMode decides the type behind the untyped pMesh: GRADIENT_RECT for the first two modes,
// GRADIENT_TRIANGLE for the third. nMesh counts those elements.
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002

// ------------------------------------------------------------------ fonts

typedef struct _PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
} PANOSE;

// dp* fields are byte offsets from the start of the record.
typedef struct _IFIMETRICS {
  // Covers the record and the data behind it, such as the name strings, so a copy must take cjThis
  // bytes, not sizeof. The offsets stay valid after such a copy because they are relative.
  ULONG cjThis;
  // When nonzero, an IFIEXTRA of this many bytes follows the fixed record.
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  // The design units of the em square. The other fwd* measures are in these units: with 2048
  // units, an ascender of 1536 at 100 pixels per em is 1536 * 100 / 2048 = 75 pixels.
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  // PANOSE ends at 182. This pointer forces 8-byte alignment, so it lands at 184 and the record
  // ends at 192.
  PVOID Align;
} IFIMETRICS, *PIFIMETRICS;

typedef struct _IFIEXTRA {
  ULONG ulIdentifier;
  PTRDIFF dpFontSig;
  ULONG cig;
  PTRDIFF dpDesignVector;
  PTRDIFF dpAxesInfoW;
  ULONG aulReserved[1];
} IFIEXTRA, *PIFIEXTRA;

// Unlike the offsets in IFIMETRICS, these count from the start of the FONTSIM itself. Each leads
// to a FONTDIFF with the metrics that change in that simulated style.
typedef struct _FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
} FONTSIM, *PFONTSIM;

typedef struct _FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  FSHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
} FONTDIFF, *PFONTDIFF;

// IFIMETRICS.flInfo.
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_4BPP 0x00000040
#define FM_INFO_8BPP 0x00000080
#define FM_INFO_16BPP 0x00000100
#define FM_INFO_24BPP 0x00000200
#define FM_INFO_32BPP 0x00000400
#define FM_INFO_INTEGER_WIDTH 0x00000800
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_TECH_MM 0x00004000
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_STROKES 0x00010000
#define FM_INFO_RETURNS_BITMAPS 0x00020000
#define FM_INFO_DSIG 0x00040000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_INTEGRAL_SCALING 0x00100000
#define FM_INFO_90DEGREE_ROTATIONS 0x00200000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000
#define FM_INFO_ISOTROPIC_SCALING_ONLY 0x01000000
#define FM_INFO_ANISOTROPIC_SCALING_ONLY 0x02000000
#define FM_INFO_TECH_CFF 0x04000000
#define FM_INFO_FAMILY_EQUIV 0x08000000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000
#define FM_INFO_NONNEGATIVE_AC 0x20000000
#define FM_INFO_IGNORE_TC_RA_ABLE 0x40000000
// The top bit of the word. The literal is unsigned, so keep flInfo in an unsigned type when
// testing it.
#define FM_INFO_TECH_TYPE1 0x80000000

// IFIMETRICS.fsSelection.
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

// IFIMETRICS.fsType.
#define FM_TYPE_LICENSED 0x0002
#define FM_READONLY_EMBED 0x0004
#define FM_EDITABLE_EMBED 0x0008
#define FM_NO_EMBEDDING FM_TYPE_LICENSED

// A run of consecutive characters, with phg parallel to it: with wcLow 0x41 and cGlyphs 26 the run
// covers 0x41 to 0x5A, and 0x43 uses phg[2].
typedef struct _WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
} WCRUN, *PWCRUN;

// awcrun extends to cRuns entries, so the header and runs take 16 + 16 * cRuns bytes: three runs
// need 64. Since sizeof already contains one run, adding cRuns more to it would count one too
// many.
typedef struct _FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
} FD_GLYPHSET, *PFD_GLYPHSET;

#define GS_UNICODE_HANDLES 0x00000001
#define GS_8BIT_HANDLES 0x00000002
#define GS_16BIT_HANDLES 0x00000004

typedef struct _FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
} FD_KERNINGPAIR;

// The pixels start at aj, offset 16, while sizeof is 20 because of tail padding. Compute sizes
// from the offset: a 1-bit glyph 10 wide and 4 high has 2 bytes per row, so 16 + 8 = 24 bytes.
typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
} GLYPHBITS;

// Nothing in the union says which pointer is valid; it follows from the glyph mode in use,
// FO_GLYPHBITS for pgb and FO_PATHOBJ for ppo.
typedef union _GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
} GLYPHDEF;

// One placed glyph of a string: hg identifies it, pgdf leads to its bitmap or outline, and ptl is
// the position of its origin on the surface.
typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;

// fxD is the advance, fxA the distance to the ink's left edge and fxAB to its right, all in FIX.
// The ink is thus fxAB - fxA wide: 160 - 16 = 144, or 9 pixels.
typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
} GLYPHDATA, *PGLYPHDATA;

typedef struct _FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeout;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  // The largest glyph record in bytes, header included. It is what a buffer must hold to take any
  // single glyph bitmap of the realized font.
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
} FD_DEVICEMETRICS, *PFD_DEVICEMETRICS;

#define FDM_TYPE_BM_SIDE_CONST 0x00000001
#define FDM_TYPE_MAXEXT_EQUAL_BM_SIDE 0x00000002
#define FDM_TYPE_CHAR_INC_EQUAL_BM_BASE 0x00000004
#define FDM_TYPE_ZERO_BEARINGS 0x00000008
#define FDM_TYPE_CONST_BEARINGS 0x00000010

// DrvQueryFontTree modes.
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L

// DrvQueryFontData modes.
#define QFD_GLYPHANDBITMAP 1L
// The mode decides what DrvQueryFontData writes to pv: glyph bits, an outline, or an
// FD_DEVICEMETRICS for QFD_MAXEXTENTS. The value 7 is not defined here.
#define QFD_GLYPHANDOUTLINE 2L
#define QFD_MAXEXTENTS 3L
#define QFD_TT_GLYPHANDBITMAP 4L
#define QFD_TT_GRAY1_BITMAP 5L
#define QFD_TT_GRAY2_BITMAP 6L
#define QFD_TT_GRAY4_BITMAP 8L
#define QFD_TT_GRAY8_BITMAP 9L
#define QFD_TT_MONO_BITMAP QFD_TT_GRAY1_BITMAP

typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  // When nonzero, glyphs advance by this fixed number of pixels and positions are derived from the
  // first one: with 12, the third glyph of a horizontal string starts 24 pixels after the first.
  ULONG ulCharInc;
  RECTL rclBkGround;
  // Can be used directly when the whole string is available at once. Otherwise the glyphs come in
  // batches from STROBJ_vEnumStart and STROBJ_bEnum.
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;

#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000

typedef struct _FONTOBJ {
  // Identifies the font realization, which makes it a key for cached glyph data; iFace identifies
  // the face and does not distinguish sizes.
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  // Storage for the driver that draws with the font, while pvProducer is for the one that supplies
  // it. What a driver attaches here it releases in DrvDestroyFont.
  PVOID pvConsumer;
  PVOID pvProducer;
} FONTOBJ, *PFONTOBJ;

// Bits of FONTOBJ.flFontType, which mixes the kind of font with the simulations wanted.
// FO_SIM_BOLD and FO_SIM_ITALIC ask the driver to imitate a style the face lacks.
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
#define FO_NOHINTS 0x00040000
#define FO_NO_CHOICE 0x00080000
#define FO_CFF 0x00100000
#define FO_POSTSCRIPT 0x00200000
#define FO_MULTIPLEMASTER 0x00400000
#define FO_VERT_FACE 0x00800000
#define FO_DBCS_FONT 0x01000000
#define FO_NOCLEARTYPE 0x02000000
#define FO_CLEARTYPE_X 0x10000000
#define FO_CLEARTYPE_Y 0x20000000

// DrvGetGlyphMode answers and FONTOBJ_cGetGlyphs modes.
#define FO_HGLYPHS 0L
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ 2L

// ------------------------------------------------------------------ raster operations and modes

#include "platform/rops.h"

#ifndef R2_BLACK
// Each code is a truth table plus one, with bit 2*pen + target holding the result. R2_COPYPEN is
// 13, so the table is 12, binary 1100: the result is 1 exactly where the pen is 1.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#endif

// COLORADJUSTMENT.caFlags.
#ifndef CA_NEGATIVE
#define CA_NEGATIVE 0x0001
#define CA_LOG_FILTER 0x0002
#endif

// EngAllocMem flags.
#define FL_ZERO_MEMORY 0x00000001
#define FL_NONPAGED_MEMORY 0x00000002

// DrvEndDoc flags.
#define ED_ABORTDOC 0x00000001

// ------------------------------------------------------------------ driver entry points

BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
// Takes no argument, so whatever it releases has to be reachable from the driver's global state.
// It comes last, after the PDEVs are gone.
VOID APIENTRY DrvDisableDriver(VOID);
// pcbNeeded reports the required size, so the caller can learn it from a call whose cbBuf is too
// small and then try again.
BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
// Starts a device instance. The returned DHPDEV is the driver's own context and comes back in
// later calls. The two output buffers have byte sizes, cjCaps and cjDevInfo, that limit what may
// be written.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver);
// Delivers the engine's final HDEV for the instance. The driver stores it here because
// EngAssociateSurface asks for it when the surface is made.
VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
// Carries state from the old instance to the new one when the device mode changes within a
// document. Both exist during the call, and the old one is disabled afterwards.
BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
// Follows DrvCompletePDEV. The surface it returns is undone by DrvDisableSurface, which in turn
// comes before DrvDisablePDEV.
HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev);
// The general transfer. rop4 decides which inputs matter: a code that ignores the source, such as
// PATCOPY, can come with no psoSrc, so examine the operation before using the pointers.
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
// The source rectangle is scaled to the target one. A target with left greater than right, or top
// greater than bottom, asks for a mirrored image.
BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode);
BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc);
ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL APIENTRY DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            RECTL* prclSrc, BLENDOBJ* pBlendObj);
BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
// Three corners in pptfx define the target parallelogram, and the fourth follows as B + C - A:
// (0,0), (10,0) and (2,5) give (12,5).
BOOL APIENTRY DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
                        ULONG iMode);
BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                               POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL APIENTRY DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                                RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
// Waits for pending device drawing so that the pixels in memory are current before someone else
// reads or writes them.
VOID APIENTRY DrvSynchronize(DHPDEV dhpdev, RECTL* prcl);
VOID APIENTRY DrvSynchronizeSurface(SURFOBJ* pso, RECTL* prcl, FLONG fl);
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
// The answer is one of the FO_ glyph modes and determines whether later strings carry handles,
// bitmaps or paths.
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
// Turns a pattern into the driver's own format, in memory from BRUSHOBJ_pvAllocRbrush. It is
// reached through BRUSHOBJ_pvGetRbrush, when a drawing routine first needs a brush that has no
// realization.
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                              ULONG iHatch);
BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// flOptions is FP_ALTERNATEMODE or FP_WINDINGMODE. The two differ where outlines overlap: a region
// enclosed twice in the same direction is left empty by the first and filled by the second.
BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions);
BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix);
// Job order is DrvStartDoc, then DrvStartPage and DrvSendPage for each page, then DrvEndDoc.
// ED_ABORTDOC in the last call's fl means the job was cancelled.
BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL APIENTRY DrvStartPage(SURFOBJ* pso);
BOOL APIENTRY DrvSendPage(SURFOBJ* pso);
BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
// Ends the current band and reports where the next begins through pptl; a position of (-1, -1)
// says the page has no more bands. The page is drawn again for each band.
BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl);
// Returns driver memory and an identifier through pid. The engine later gives both to DrvFree, so
// pid must tell that function how, or whether, to release the block.
PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
// With no output buffer the call serves to learn the size: it returns the bytes needed, and a
// second call fetches the data. Failure is FD_ERROR.
LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize);
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
VOID APIENTRY DrvFree(PVOID pv, ULONG_PTR id);
VOID APIENTRY DrvDestroyFont(FONTOBJ* pfo);

// ------------------------------------------------------------------ engine services

QZHOST_API HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Binds a surface to its device and fixes the set of hooked calls. It belongs after creation and
// before the surface is handed out for drawing.
QZHOST_API BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
QZHOST_API BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
QZHOST_API BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
// Turns a handle into the SURFOBJ the drawing calls take. Pair each successful lock with
// EngUnlockSurface, and drop the pointer before the surface is deleted.
QZHOST_API SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
QZHOST_API VOID APIENTRY EngUnlockSurface(SURFOBJ* pso);
QZHOST_API BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf);
QZHOST_API HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                              FLONG flBlue);
QZHOST_API BOOL APIENTRY EngDeletePalette(HPALETTE hpal);
QZHOST_API HANDLE APIENTRY EngLoadModule(LPWSTR pwsz);
QZHOST_API VOID APIENTRY EngFreeModule(HANDLE h);
QZHOST_API PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);
// Check the result before use; the memory has undefined contents unless FL_ZERO_MEMORY is given.
// Release it with EngFreeMem, not with the C++ heap.
QZHOST_API PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag);
QZHOST_API VOID APIENTRY EngFreeMem(PVOID Mem);

// Has the same parameters as DrvBitBlt, as the other drawing services have with their Drv
// counterparts. A driver can therefore pass a call it does not want to handle straight on to the
// engine.
QZHOST_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                   ROP4 rop4);
QZHOST_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                     POINTL* pptlSrc);
QZHOST_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                       RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
QZHOST_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                          RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
QZHOST_API BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
                                   POINTL* pptl, ULONG iMode);
QZHOST_API BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                       RECTL* prclSrc, BLENDOBJ* pBlendObj);
QZHOST_API BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                         ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                         POINTL* pptlDitherOrg, ULONG ulMode);
QZHOST_API BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                           RECTL* prclDst, RECTL* prclSrc, ULONG TransColor, ULONG bCalledFromBitBlt);
QZHOST_API BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                    MIX mix);
QZHOST_API BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
QZHOST_API BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                     MIX mix, FLONG flOptions);
QZHOST_API BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
QZHOST_API BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
QZHOST_API BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                   RECTL* prclBounds, MIX mix);

// Fixes the kind, order and limit of the rectangles to come, so call it before the first
// CLIPOBJ_bEnum. The return value is a count, or 0xFFFFFFFF when cLimit was exceeded.
QZHOST_API ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// cj is the buffer's size in bytes. TRUE means more rectangles remain, so process the batch first
// and test the result after; stopping at FALSE beforehand loses the last batch. A batch can have a
// count of zero.
QZHOST_API BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);

// The memory belongs to the brush object and is released by the engine, so the driver must not
// free it. Called from DrvRealizeBrush.
QZHOST_API PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
QZHOST_API PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
QZHOST_API ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Translates one colour at a time. For palette images it is cheaper to run it once per palette
// index and look up the pixels in the result.
QZHOST_API ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
QZHOST_API ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

QZHOST_API IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo);
QZHOST_API XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// cGlyph handles go in at phg and the same number of pointers comes out at ppvGlyph, with iMode
// choosing bitmaps or paths. Compare the returned count with cGlyph.
QZHOST_API ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
QZHOST_API PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
QZHOST_API FD_GLYPHSET* APIENTRY FONTOBJ_pfdg(FONTOBJ* pfo);

QZHOST_API VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro);
// Works in batches like CLIPOBJ_bEnum: the glyphs just returned are to be drawn even when the
// result is FALSE. Call STROBJ_vEnumStart to go through a string a second time.
QZHOST_API BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
QZHOST_API DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro);

QZHOST_API ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// pvIn and pvOut are untyped because iMode sets their point formats. Both arrays must have room
// for cPoints points.
QZHOST_API BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

QZHOST_API VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The final batch comes with a FALSE result, so a do-while loop fits. Copy points that are needed
// later, since the next call may reuse the storage behind pptfx.
QZHOST_API BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The rectangle is in FIX units. To cover each touched pixel, round left and top down and the
// other two up: 24 to 40 is 1.5 to 2.5, so pixels 1 up to but not including 3.
QZHOST_API VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);

}  // extern "C"

#endif  // !_WIN32

#include <cstddef>

// The ROP4 codes of the engine's transfers (background ROP3 in the high byte,
// foreground in the low one); the SDK names only the 32-bit ROP3 values.
constexpr ROP4 kRop4SrcCopy = 0xCCCC;     // SRCCOPY
// Equal bytes in these codes make the operation independent of a mask: the same ROP3 applies
// whether a mask bit is set or not.
constexpr ROP4 kRop4SrcAnd = 0x8888;      // SRCAND
constexpr ROP4 kRop4SrcPaint = 0xEEEE;    // SRCPAINT
constexpr ROP4 kRop4PatCopy = 0xF0F0;     // PATCOPY
constexpr ROP4 kRop4MaskedCopy = 0xAACC;  // SRCCOPY where the mask is set, the target elsewhere

// The x64 layouts the driver and the engine agree on; on Windows these check
// the SDK, on Linux our declarations.
static_assert(sizeof(DRVFN) == 16, "DRVFN is 16 bytes");
static_assert(sizeof(DRVENABLEDATA) == 16, "DRVENABLEDATA is 16 bytes");
// The last member ends at 316; the pointers inside give the record 8-byte alignment, which rounds
// it up to 320.
static_assert(sizeof(GDIINFO) == 320, "GDIINFO is 320 bytes");
static_assert(offsetof(GDIINFO, ciDevice) == 108, "GDIINFO.ciDevice");
static_assert(offsetof(GDIINFO, ulHTOutputFormat) == 240, "GDIINFO.ulHTOutputFormat");
static_assert(offsetof(GDIINFO, pHTPatA) == 280, "GDIINFO.pHTPatA");
static_assert(sizeof(DEVINFO) == 312, "DEVINFO is 312 bytes");
static_assert(offsetof(DEVINFO, cFonts) == 280, "DEVINFO.cFonts");
static_assert(offsetof(DEVINFO, hpalDefault) == 296, "DEVINFO.hpalDefault");
static_assert(sizeof(SURFOBJ) == 80, "SURFOBJ is 80 bytes");
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32, "SURFOBJ.sizlBitmap");
static_assert(offsetof(SURFOBJ, pvBits) == 48, "SURFOBJ.pvBits");
static_assert(offsetof(SURFOBJ, lDelta) == 64, "SURFOBJ.lDelta");
static_assert(offsetof(SURFOBJ, iType) == 76, "SURFOBJ.iType");
static_assert(sizeof(CLIPOBJ) == 24, "CLIPOBJ is 24 bytes");
static_assert(offsetof(CLIPOBJ, iDComplexity) == 20, "CLIPOBJ.iDComplexity");
static_assert(sizeof(BRUSHOBJ) == 24, "BRUSHOBJ is 24 bytes");
static_assert(sizeof(XLATEOBJ) == 24, "XLATEOBJ is 24 bytes");
static_assert(sizeof(STROBJ) == 48, "STROBJ is 48 bytes");
static_assert(offsetof(STROBJ, pgp) == 32, "STROBJ.pgp");
static_assert(sizeof(FONTOBJ) == 64, "FONTOBJ is 64 bytes");
static_assert(offsetof(FONTOBJ, pvConsumer) == 48, "FONTOBJ.pvConsumer");
static_assert(sizeof(LINEATTRS) == 40, "LINEATTRS is 40 bytes");
static_assert(sizeof(PATHDATA) == 16, "PATHDATA is 16 bytes");
static_assert(sizeof(IFIMETRICS) == 192, "IFIMETRICS is 192 bytes");
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8, "IFIMETRICS.dpwszFamilyName");
static_assert(offsetof(IFIMETRICS, dpFontSim) == 24, "IFIMETRICS.dpFontSim");
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44, "IFIMETRICS.jWinCharSet");
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56, "IFIMETRICS.fwdUnitsPerEm");
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108, "IFIMETRICS.chFirstChar");
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 120, "IFIMETRICS.ptlBaseline");
static_assert(offsetof(IFIMETRICS, panose) == 172, "IFIMETRICS.panose");
static_assert(sizeof(IFIEXTRA) == 24, "IFIEXTRA is 24 bytes");
static_assert(sizeof(FONTSIM) == 12, "FONTSIM is 12 bytes");
static_assert(sizeof(FONTDIFF) == 20, "FONTDIFF is 20 bytes");
static_assert(sizeof(WCRUN) == 16, "WCRUN is 16 bytes");
static_assert(sizeof(FD_GLYPHSET) == 32, "FD_GLYPHSET is 32 bytes");
// The offset to use when sizing a glyph set, since sizeof includes the first run.
static_assert(offsetof(FD_GLYPHSET, awcrun) == 16, "FD_GLYPHSET.awcrun");
static_assert(sizeof(GLYPHPOS) == 24, "GLYPHPOS is 24 bytes");
static_assert(sizeof(GLYPHBITS) == 20, "GLYPHBITS is 20 bytes");
static_assert(sizeof(GLYPHDATA) == 64, "GLYPHDATA is 64 bytes");
static_assert(offsetof(GLYPHDATA, ptqD) == 48, "GLYPHDATA.ptqD");
// Made of 4-byte members throughout, so 124 needs no rounding to a multiple of 8.
static_assert(sizeof(FD_DEVICEMETRICS) == 124, "FD_DEVICEMETRICS is 124 bytes");
static_assert(offsetof(FD_DEVICEMETRICS, cjGlyphMax) == 72, "FD_DEVICEMETRICS.cjGlyphMax");
static_assert(offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76, "FD_DEVICEMETRICS.fdxQuantized");
static_assert(sizeof(XFORML) == 24, "XFORML is 24 bytes");
static_assert(sizeof(TRIVERTEX) == 16, "TRIVERTEX is 16 bytes");
static_assert(sizeof(BLENDOBJ) == 4, "BLENDOBJ is 4 bytes");
