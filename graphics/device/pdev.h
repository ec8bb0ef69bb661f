// The PDEV: all state of one device context of the graphics driver. One
// zero-filled GlobalAlloc block per DrvEnablePDEV, freed by DrvDisablePDEV.
// Only this DLL ever sees it (GDI holds it as an opaque DHPDEV): it is neither
// stored nor exchanged, so it carries no field that nothing reads and its
// layout is free to change.
#pragma once

#include "platform/ddi.h"
#include "settings/records.h"
#include "graphics/fonts/manager.h"

#include <cstdint>
#include <memory>

constexpr uint32_t kPdevSignature = 784;
// The engine version this driver needs and reports (NT 5.01 SP1 level).
constexpr ULONG kDriverEngineVersion = 0x30101;
constexpr uint32_t kOutputCapacity = 61440;
constexpr uint32_t kOutputHeaderRoom = 1024;
constexpr uint32_t kEncoderBufferSize = 65536;
constexpr uint32_t kPassThroughBufferSize = 65536;
constexpr int kMaxBands = 128;
constexpr int kHalftonePatternBytes = 1024;
// Characters of the printer and document names, without the terminator.
constexpr int kPrinterNameChars = 260;

// Work buffer indexes (one block, laid out in this order).
constexpr int kWorkDitherA = 0;
constexpr int kWorkDitherB = 1;
constexpr int kWorkPacketScratch = 2;
constexpr int kWorkOutput = 3;
constexpr int kWorkBufferCount = 4;

// Status bits.
constexpr uint32_t kStatusJobStarted = 0x01;
constexpr uint32_t kStatusPageOpen = 0x02;
constexpr uint32_t kStatusWriteError = 0x08;

// Driver flags of JobSettings.
constexpr uint32_t kDriverFlagGray = 0x01;
constexpr uint32_t kDriverFlagPackets = 0x02;
constexpr uint32_t kDriverFlagOwnModule = 0x08;
// A drawing-hook option that has no effect at 1 bit per pixel.
constexpr uint32_t kDriverFlagHookOption = 0x10;
// Keep the caller's stretch mode in DrvPlgBlt (this driver never sets it).
constexpr uint32_t kDriverFlagKeepPlgMode = 0x20;
constexpr uint32_t kDriverFlagKeepColorAdjust = 0x40;

// Font flags of JobSettings.
constexpr uint32_t kFontFlagDeviceFonts = 0x01;
constexpr uint32_t kFontFlagEmbeddedBarcode = 0x02;  // detect embedded barcodes in bitmaps

// Surface kinds and colour modes of JobSettings.
constexpr int32_t kSurfaceKindBitmap = 1;  // a GDI bitmap the driver owns
constexpr int32_t kSurfaceKindDevice = 2;  // a device surface (never set by this driver)
constexpr int32_t kColorMode1Bpp = 0;
constexpr int32_t kColorMode8Bpp = 1;

// Band flags.
constexpr uint32_t kBandRaster = 0x01;
constexpr uint32_t kBandDeviceText = 0x02;
// Bands whose drawing is skipped (this driver never marks one).
constexpr uint32_t kBandSkipFlags = 0x04 | 0x08;

// The job's settings as the driver works with them (filled by InitJobSettings).
struct JobSettings {
  int32_t Orientation;
  int32_t XResolution;
  int32_t YResolution;
  int32_t AspectXY;
  int32_t HalftoneTypeA;
  uint8_t PatternA[kHalftonePatternBytes];
  int32_t HalftoneTypeB;
  uint8_t PatternB[kHalftonePatternBytes];
  DEVHTINFO HTInfo;
  COLORADJUSTMENT ColorAdjust;
  uint32_t CopyCount;
  uint32_t OutputCapacity;
  int32_t SurfaceKind;  // kSurfaceKind*
  int32_t ColorMode;    // kColorMode*
  uint32_t DriverFlags;
  uint32_t FontFlags;
  uint32_t EncoderBufferSize;
};

// The oriented paper rectangles (ComputePaperRects).
struct PaperRects {
  int32_t PrintableWidthMm10;
  int32_t PrintableHeightMm10;
  int32_t PageWidth;
  int32_t PageHeight;
  int32_t PrintableWidth;
  int32_t PrintableHeight;
  int32_t PrintableLeft;
  int32_t PrintableTop;
};

struct BandConfig {
  int32_t MinBandCount;
  int32_t MaxBandCount;
  int32_t WidthUnit;   // bytes of 8 pixels
  int32_t HeightUnit;  // rows
  uint32_t Flags;
};

struct BandRecord {
  int32_t X;
  int32_t Y;
  int32_t Width;
  int32_t Height;
  int32_t PageWidth;
  int32_t RemainingHeight;
  int32_t BytesPerRow;
  uint32_t Flags;
};

// What the image encoder reads of the page bitmap.
struct BandBitmap {
  int32_t ColorMode;
  uint8_t* Bits;
  int32_t Width;
  int32_t Height;
  int32_t BytesPerRow;
};

struct PDEV {
  uint32_t Signature;
  uint32_t Size;
  DriverSettings Settings;
  JobSettings Job;
  WCHAR PrinterName[kPrinterNameChars];
  WCHAR DocumentName[kPrinterNameChars];
  int32_t JobId;
  PaperRects Paper;
  BandConfig Bands;
  LOGFONTW DefaultFont;
  LOGFONTW AnsiVarFont;
  LOGFONTW AnsiFixFont;
  int32_t DeviceFontCount;

  HANDLE hPrinter;
  HDEV hdev;
  HPALETTE hpal;
  HSURF hsurf;
  HANDLE hOwnModule;

  int32_t PaletteCount;
  ULONG Palette[256];

  uint32_t DocumentPages;
  uint32_t CutCounter;

  BandRecord BandTable[kMaxBands];
  int32_t BandCount;
  int32_t CurrentBand;
  int32_t BandOriginX;
  int32_t BandOriginY;
  int32_t XDpi;
  int32_t YDpi;
  int32_t CopyCount;

  uint8_t* WorkBuffers[kWorkBufferCount];
  uint32_t WorkSizes[kWorkBufferCount];
  void* WorkBlock;
  uint32_t OutputCapacity;
  uint32_t OutputFill;
  uint32_t Status;
  uint8_t* EncoderBuffer;
  uint32_t EncoderSize;
  BandBitmap Bitmap;

  // Working halftone copies used for dithering.
  int32_t DitherTypeA;
  uint8_t DitherPatternA[kHalftonePatternBytes];
  uint8_t DitherPatternB[kHalftonePatternBytes];
  DEVHTINFO DitherHTInfo;
  COLORADJUSTMENT DitherColorAdjust;

  uint32_t DeviceFontsOn;

  // Paper state (UpdatePaperState).
  PaperEntry PaperMm10;
  PaperEntry PaperDots;
  int32_t RotationCode;
  int32_t OverlayStore;
  int32_t OverlayRecall;
  char PacketType;
  int32_t EmbeddedBarcodeShot;
  int32_t PendingPacketBytes;
  int32_t MaxLabelWidth;

  FontManager Fonts;

  uint32_t TrailingSignature;
};

// true when pdev is not NULL, both signatures are 784 and the size word is the block's size.
bool IsValidPdev(const PDEV* pdev);

// The PDEV behind a surface GDI hands in (NULL when there is no surface).
inline PDEV* PdevFromSurface(const SURFOBJ* pso) { return pso != nullptr ? (PDEV*)pso->dhpdev : nullptr; }

// How much of a device CreatePdev builds: DrvEnablePDEV takes the whole
// device; a test or benchmark of one stage takes the block alone (job
// settings, paper rectangles, bands, halftone copies and paper state), without
// the driver's own module, the palette and the device fonts.
enum class PdevExtent { Device, BlockOnly };

// A new PDEV from ready settings (DrvEnablePDEV reads them from the job's
// DEVMODE and the printer); NULL with the last error set when a step fails.
PDEV* CreatePdev(const DriverSettings& settings, HANDLE hPrinter, HDEV hdev, const WCHAR* printerName,
                 PdevExtent extent);
// Frees the block, its palette and own module; the surface and the device
// fonts are released by their own stages before.
void DestroyPdev(PDEV* pdev);

struct PdevDeleter {
  void operator()(PDEV* pdev) const { DestroyPdev(pdev); }
};
using PdevPtr = std::unique_ptr<PDEV, PdevDeleter>;

// Creation steps of DrvEnablePDEV.
bool InitJobSettings(PDEV* pdev, const DriverSettings* settings);
bool InitPdev(PDEV* pdev, const DriverSettings* settings, HANDLE hPrinter, HDEV hdev, const WCHAR* printerName);
void InitDefaultLogFonts(LOGFONTW* font1, LOGFONTW* font2, LOGFONTW* font3, const DriverSettings* settings);
void FillGdiInfo(void* buffer, ULONG size, const PDEV* pdev);
void FillDevInfo(void* buffer, ULONG size, const PDEV* pdev);
bool CreateGrayPalette(PDEV* pdev);
void ClearPatternHandles(HSURF* phsurf, ULONG cPat);
// The full path of this module (MAX_PATH characters); false when it cannot be read.
bool GetOwnModulePath(WCHAR* out);

// Escape helpers.
ULONG SetCopyCount(PDEV* pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut);
ULONG WritePassThroughData(PDEV* pdev, ULONG cjIn, const void* pvIn);
ULONG QueryTechnology(PDEV* pdev);
