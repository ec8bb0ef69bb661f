// The page surface: paper rectangles and paper state, the band layout, the
// band bitmap and the work buffers that live with the surface.
#include "graphics/device/surface.h"

#include "platform/ddi.h"
#include "graphics/drawing/dither.h"
#include "graphics/fonts/manager.h"
#include "graphics/output/packets.h"
#include "platform/kernel.h"
#include "settings/devmode.h"
#include "settings/papers.h"

#include <cstring>

namespace {

// Turns the paper settings into page rectangles in dots, splits the page into bands and creates
// the GDI bitmap that holds one band, together with the work and encoder buffers. All state lives
// in the PDEV: LayoutBands reads pdev->Paper and pdev->Bands, so ComputePaperRects and
// InitBandConfig have to run first. DrvEnableSurface builds the bitmap, then the work buffers,
// then the encoder buffer, and refreshes the paper state last. A failure at any step goes through
// DestroySurfaceResources, which copes with a half-built set because each release checks its
// pointer and clears it.
constexpr uint32_t kBandConfigFlags = 2;
constexpr uint32_t kBandConfigForceBanding = 0x01;
// Widest label the head prints, in 0.1 mm.
constexpr int32_t kMaxLabelWidthMm10 = 1040;

// An inch is 254 tenths of a millimetre, and adding 127 rounds to the nearest dot: 1000 at 203 dpi
// gives 203127 / 254 = 799.
int32_t Dots(int32_t tenthMm, int32_t dpi) { return (tenthMm * dpi + 127) / 254; }

// A paper stored in dots stays in dots through the unit conversion; bring it to
// 0.1 mm here so that the rectangles below measure every paper alike.
void DotsToTenthMm(PaperEntry* entry, int32_t density) {
  // Without a density there is no scale and the division below would fail, so the entry keeps its
  // dots and its unit.
  if (density <= 0) return;
  int16_t* fields[] = {&entry->LabelWidth,    &entry->LabelHeight,  &entry->GapSize,        &entry->EyeMarkSize,
                       &entry->PrintableLeft, &entry->PrintableTop, &entry->PrintableWidth, &entry->PrintableHeight};
  // The inverse of Dots, rounded by half the divisor: 799 dots at 203 dpi give (202946 + 101) /
  // 203 = 1000.
  for (int16_t* field : fields) *field = (int16_t)((*field * 254 + density / 2) / density);
  entry->Unit = kUnitTenthMm;
}

void GetPaperInTenthMm(PaperEntry* entry, const DriverSettings* settings) {
  GetCurrentPaperEntry(entry, settings);
  ConvertPaperUnits(entry, settings, kUnitTenthMm);
  if (entry->Unit == kUnitDots) DotsToTenthMm(entry, settings->Printer.HeadDensity);
}

}  // namespace

// ---- Paper ----------------------------------------------------------------

void ComputePaperRects(PDEV* pdev) {
  PaperEntry paper;
  GetPaperInTenthMm(&paper, &pdev->Settings);
  const int32_t W = paper.LabelWidth, H = paper.LabelHeight;
  const int32_t PW = paper.PrintableWidth, PH = paper.PrintableHeight;
  const int32_t PL = paper.PrintableLeft, PT = paper.PrintableTop;
  const int32_t xDpi = pdev->Job.XResolution, yDpi = pdev->Job.YResolution;
  PaperRects* r = &pdev->Paper;
  if (pdev->Job.Orientation == DMORIENT_PORTRAIT) {
    r->PrintableWidthMm10 = PW;
    r->PrintableHeightMm10 = PH;
    r->PageWidth = Dots(W, xDpi);
    r->PageHeight = Dots(H, yDpi);
    r->PrintableWidth = Dots(PW, xDpi);
    r->PrintableHeight = Dots(PH, yDpi);
    r->PrintableLeft = Dots(PL, xDpi);
    r->PrintableTop = Dots(PT, yDpi);
  } else {
    r->PrintableWidthMm10 = PH;
    r->PrintableHeightMm10 = PW;
    // Landscape swaps the sides, and each side takes its own resolution along: the page's
    // horizontal axis is the paper's vertical one and so uses yDpi.
    r->PageWidth = Dots(H, yDpi);
    r->PageHeight = Dots(W, xDpi);
    r->PrintableWidth = Dots(PH, yDpi);
    r->PrintableHeight = Dots(PW, xDpi);
    // The turned page starts at the paper's bottom edge, so its left margin is what remains below
    // the printable area: H 1000, PT 20 and PH 950 leave 30.
    r->PrintableLeft = Dots(H - PT - PH, yDpi);
    r->PrintableTop = Dots(PL, xDpi);
  }
}

// Refreshes the paper in both units, fetching the entry separately for each because the conversion
// works in place. Every phase does this; only enabling the PDEV and ending a document also reset
// the packet state.
bool UpdatePaperState(PDEV* pdev, DriverSettings* settings, int phase) {
  GetPaperInTenthMm(&pdev->PaperMm10, settings);
  GetCurrentPaperEntry(&pdev->PaperDots, settings);
  ConvertPaperUnits(&pdev->PaperDots, settings, kUnitDots);

  const int32_t density = settings->Printer.HeadDensity;
  pdev->MaxLabelWidth = (density * kMaxLabelWidthMm10 + 127) / 254;

  const DriverDevMode& dm = settings->DevMode;
  // Bit 0 is set for any orientation but portrait and bit 1 for flip, so the code runs from 0 to
  // 3.
  pdev->RotationCode = (dm.Orient != DMORIENT_PORTRAIT ? 1 : 0) + (dm.Flip != 0 ? 2 : 0);
  pdev->OverlayStore = dm.Overlay == kOverlayStore ? 1 : 0;
  pdev->OverlayRecall = dm.Overlay == kOverlayRecall ? 1 : 0;

  if (phase == kPhaseEnablePdev || phase == kPhaseEndDoc) {
    // Nothing is framed before a job starts.
    pdev->PacketType = kPacketSelfFramed;
    pdev->EmbeddedBarcodeShot = 0;
  }
  return true;
}

// ---- Bands ----------------------------------------------------------------

int32_t RoundUpToMultiple(int32_t value, int32_t parts, int32_t unit) {
  // Divides value into parts, rounding up, then rounds the part up to a multiple of unit. 1000
  // rows in 3 parts with unit 8 give 334, then 336, so the parts together always cover the value.
  // Counts below 1 are raised first to keep both divisions valid.
  if (parts < 1) parts = 1;
  if (unit < 1) unit = 1;
  int32_t part = (value + parts - 1) / parts;
  return (part + unit - 1) / unit * unit;
}

int32_t BitsToBytesWidth(int32_t pixels, int32_t bitsPerPixel) { return (pixels * bitsPerPixel + 7) / 8; }

// WidthUnit counts bytes of a 1-bit row, hence the factor 8: a unit of 4 aligns to 32 pixels, and
// 799 pixels become 800.
int32_t AlignBandWidth(const PDEV* pdev, int32_t pixels) {
  return RoundUpToMultiple(pixels, 1, pdev->Bands.WidthUnit * 8);
}

int32_t AlignBandHeight(const PDEV* pdev, int32_t rows, int32_t bandCount) {
  return RoundUpToMultiple(rows, bandCount, pdev->Bands.HeightUnit);
}

// Measures the aligned width, not the raw one, so the stride matches the surface: 799 pixels take
// 100 bytes at 1 bit and 800 at 8 bits.
int32_t AlignBandStride(const PDEV* pdev, int32_t pixels) {
  const int32_t bitsPerPixel = pdev->Job.ColorMode == kColorMode8Bpp ? 8 : 1;
  return BitsToBytesWidth(AlignBandWidth(pdev, pixels), bitsPerPixel);
}

void InitBandConfig(PDEV* pdev) {
  BandConfig* config = &pdev->Bands;
  memset(config, 0, sizeof(*config));
  // With both limits at 1, CreateBandSurface makes a single attempt, with the whole page in one
  // band.
  config->MinBandCount = 1;
  config->MaxBandCount = 1;
  config->WidthUnit = 4;
  config->HeightUnit = 8;
  config->Flags = kBandConfigFlags;
}

void LayoutBands(PDEV* pdev, int32_t bandCount, SIZEL* size, int32_t* bytesPerRow) {
  const int32_t width = pdev->Paper.PrintableWidth;
  const int32_t height = pdev->Paper.PrintableHeight;
  const int32_t surfaceWidth = AlignBandWidth(pdev, width);
  const int32_t bandHeight = AlignBandHeight(pdev, height, bandCount);
  const int32_t stride = AlignBandStride(pdev, width);

  // Rounding the height up can leave fewer bands than requested: 20 rows in 4 bands give a height
  // of 8, and 3 bands suffice.
  int32_t count = bandHeight > 0 ? (height + bandHeight - 1) / bandHeight : 1;
  if (count < 1) count = 1;
  if (count > kMaxBands) count = kMaxBands;

  const uint32_t flags = kBandRaster | (pdev->DeviceFontsOn ? kBandDeviceText : 0);
  // Clears records left by an earlier attempt with another band count.
  memset(pdev->BandTable, 0, sizeof(pdev->BandTable));
  for (int32_t i = 0; i < count; ++i) {
    BandRecord* band = &pdev->BandTable[i];
    band->X = 0;
    band->Y = i * bandHeight;
    band->Width = surfaceWidth;
    band->Height = bandHeight;
    band->PageWidth = width;
    // Rows from this band's top to the end of the page, which for the last band can be less than
    // Height: 20 rows in bands of 8 give 20, 12 and 4. FillPatternRect clips to this and to
    // PageWidth, keeping fills out of the alignment padding.
    band->RemainingHeight = height - band->Y;
    band->BytesPerRow = stride;
    band->Flags = flags;
  }
  pdev->BandCount = count;
  pdev->CurrentBand = 0;
  size->cx = surfaceWidth;
  size->cy = bandHeight;
  *bytesPerRow = stride;
}

// ---- Band surface ---------------------------------------------------------

HSURF CreateSurfaceBitmap(PDEV* pdev, SIZEL size, int32_t bytesPerRow) {
  if (pdev->Job.SurfaceKind != kSurfaceKindBitmap) return nullptr;
  ULONG format;
  if (pdev->Job.ColorMode == kColorMode1Bpp) {
    format = BMF_1BPP;
  } else if (pdev->Job.ColorMode == kColorMode8Bpp) {
    format = BMF_8BPP;
  } else {
    return nullptr;
  }
  // Top-down puts row 0 first in memory; passing null for the bits lets GDI allocate them.
  return (HSURF)EngCreateBitmap(size, bytesPerRow, format, BMF_TOPDOWN, nullptr);
}

bool AssociateSurface(PDEV* pdev) {
  if (!EngAssociateSurface(pdev->hsurf, pdev->hdev, kSurfaceHooks)) {
    // Clearing the handle after the delete keeps a later DeleteBandSurface from deleting the same
    // surface again.
    EngDeleteSurface(pdev->hsurf);
    pdev->hsurf = nullptr;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

bool CreateBandSurface(PDEV* pdev) {
  if (pdev->hsurf != nullptr) return true;
  int32_t first = pdev->Bands.MinBandCount > 1 ? pdev->Bands.MinBandCount : 1;
  int32_t last = pdev->Bands.MaxBandCount < kMaxBands ? pdev->Bands.MaxBandCount : kMaxBands;
  SIZEL size = {0, 0};
  int32_t bytesPerRow = 0;
  HSURF surface = nullptr;
  // Each failed attempt moves on to more, and so usually smaller, bands. LayoutBands runs before
  // each attempt, so the band table always describes the bitmap that was finally created.
  for (int32_t n = first; n <= last && surface == nullptr; ++n) {
    LayoutBands(pdev, n, &size, &bytesPerRow);
    surface = CreateSurfaceBitmap(pdev, size, bytesPerRow);
  }
  if (surface == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // Has to be stored before AssociateSurface, which takes the handle from the PDEV.
  pdev->hsurf = surface;
  if (!AssociateSurface(pdev)) return false;
  // Marking the surface makes GDI play the page back once per band instead of drawing it once.
  if (pdev->BandCount > 1 || (pdev->Bands.Flags & kBandConfigForceBanding)) EngMarkBandingSurface(pdev->hsurf);

  BandBitmap* bitmap = &pdev->Bitmap;
  bitmap->ColorMode = pdev->Job.ColorMode;
  bitmap->Bits = nullptr;
  bitmap->Width = size.cx;
  bitmap->Height = size.cy;
  bitmap->BytesPerRow = bytesPerRow;
  return true;
}

void DeleteBandSurface(PDEV* pdev) {
  if (pdev->hsurf != nullptr) {
    EngDeleteSurface(pdev->hsurf);
    pdev->hsurf = nullptr;
  }
  memset(&pdev->Bitmap, 0, sizeof(pdev->Bitmap));
}

// ---- Work buffers ---------------------------------------------------------

bool AllocateWorkBuffers(PDEV* pdev) {
  if (pdev->WorkBlock != nullptr) return true;
  uint32_t sizes[kWorkBufferCount] = {};
  sizes[kWorkDitherA] = kDitherTableBytes;
  sizes[kWorkDitherB] = kDitherTableBytes;
  sizes[kWorkPacketScratch] = kPacketScratchBytes;
  // Header room and data area, rounded up to whole 64 KiB.
  sizes[kWorkOutput] = (pdev->Job.OutputCapacity + 66559u) & ~0xFFFFu;
  size_t total = 0;
  for (uint32_t size : sizes) total += size;

  // GPTR gives zeroed, fixed memory, so the result can be used directly as a pointer.
  uint8_t* block = (uint8_t*)GlobalAlloc(GPTR, total);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  pdev->WorkBlock = block;
  size_t offset = 0;
  for (int i = 0; i < kWorkBufferCount; ++i) {
    // An unused slot gets null rather than the address where the next buffer starts.
    pdev->WorkBuffers[i] = sizes[i] != 0 ? block + offset : nullptr;
    pdev->WorkSizes[i] = sizes[i];
    offset += sizes[i];
  }
  pdev->OutputFill = 0;
  pdev->OutputCapacity = pdev->Job.OutputCapacity;
  // Has to follow the loop above, because it finds its tables through WorkBuffers and WorkSizes.
  BuildDitherTables(pdev);
  return true;
}

void FreeWorkBuffers(PDEV* pdev) {
  if (pdev->WorkBlock != nullptr) {
    // The work buffers are slices of this one block, so a single free releases them all; the loop
    // below then drops the pointers into it.
    GlobalFree(pdev->WorkBlock);
    pdev->WorkBlock = nullptr;
  }
  for (int i = 0; i < kWorkBufferCount; ++i) {
    pdev->WorkBuffers[i] = nullptr;
    pdev->WorkSizes[i] = 0;
  }
  pdev->OutputFill = 0;
  pdev->OutputCapacity = 0;
}

bool AllocateExtraBuffers(PDEV* pdev) {
  if (pdev->EncoderBuffer != nullptr) return true;
  pdev->EncoderBuffer = (uint8_t*)GlobalAlloc(GPTR, pdev->Job.EncoderBufferSize);
  if (pdev->EncoderBuffer == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // Set only once the allocation has succeeded, so a size is never reported for a missing buffer.
  pdev->EncoderSize = pdev->Job.EncoderBufferSize;
  return true;
}

void FreeExtraBuffers(PDEV* pdev) {
  if (pdev->EncoderBuffer != nullptr) {
    GlobalFree(pdev->EncoderBuffer);
    pdev->EncoderBuffer = nullptr;
  }
  pdev->EncoderSize = 0;
}

uint8_t* GetWorkBuffer(PDEV* pdev, int index) {
  if (!IsValidPdev(pdev) || index < 0 || index >= kWorkBufferCount) return nullptr;
  return pdev->WorkBuffers[index];
}

uint8_t* GetEncoderBuffer(PDEV* pdev) { return IsValidPdev(pdev) ? pdev->EncoderBuffer : nullptr; }

uint32_t GetEncoderBufferSize(PDEV* pdev) { return IsValidPdev(pdev) ? pdev->EncoderSize : 0; }

// Bytes of pattern data per halftone type: one threshold for 1, an 8 x 8 matrix for 3 and a 16 x
// 16 matrix for 4. Type 2 holds eight row bytes for each of 32 gray groups, also 256. Unknown
// types give 0.
int GetHalftoneTableSize(int type) {
  switch (type) {
    case 1:
      return 1;
    case 2:
    case 4:
      return 256;
    case 3:
      return 64;
    case 10:
      return 264;
    default:
      return 0;
  }
}

bool CreateSurfaceResources(PDEV* pdev) {
  // The chain stops at the first failure, and the teardown below releases whatever was already
  // made.
  if (CreateBandSurface(pdev) && AllocateWorkBuffers(pdev) && AllocateExtraBuffers(pdev)) return true;
  DestroySurfaceResources(pdev);
  return false;
}

void DestroySurfaceResources(PDEV* pdev) {
  DeleteBandSurface(pdev);
  FreeWorkBuffers(pdev);
  FreeExtraBuffers(pdev);
}

// ---- DDI ------------------------------------------------------------------

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool ok = CreateSurfaceResources(pdev) && UpdatePaperState(pdev, &pdev->Settings, kPhaseEnableSurface);
  if (ok && pdev->DeviceFontsOn) ok = ManageDeviceFonts(pdev, &pdev->Settings, kPhaseEnableSurface);
  if (!ok) {
    // Also needed when the resources were created but the paper or font step failed; after a
    // failed creation it finds nothing left to release.
    DestroySurfaceResources(pdev);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return pdev->hsurf;
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // Clears hsurf and the buffer pointers, so the next DrvEnableSurface builds everything anew
  // instead of taking the early returns.
  DestroySurfaceResources(pdev);
  UpdatePaperState(pdev, &pdev->Settings, kPhaseDisableSurface);
  if (pdev->DeviceFontsOn) ManageDeviceFonts(pdev, &pdev->Settings, kPhaseDisableSurface);
}
