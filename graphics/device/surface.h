// Page surface, bands, work buffers, paper state and the document and page flow.
#pragma once

#include "graphics/device/pdev.h"

// UpdatePaperState phases.
constexpr int kPhaseEnablePdev = 1;
constexpr int kPhaseDisablePdev = 2;
constexpr int kPhaseEndDoc = 3;
constexpr int kPhaseStartPage = 4;
constexpr int kPhaseEnableSurface = 5;
constexpr int kPhaseDisableSurface = 6;

// Hooks of the band surface: every drawing call GDI lets a printer driver take.
constexpr FLONG kSurfaceHooks = 0x3A5FF;

// Work buffer sizes.
constexpr uint32_t kDitherTableBytes = 65536;
constexpr uint32_t kPacketScratchBytes = 262144;

bool UpdatePaperState(PDEV* pdev, DriverSettings* settings, int phase);
void ComputePaperRects(PDEV* pdev);
void InitBandConfig(PDEV* pdev);
int32_t RoundUpToMultiple(int32_t value, int32_t parts, int32_t unit);
int32_t AlignBandWidth(const PDEV* pdev, int32_t pixels);
int32_t AlignBandHeight(const PDEV* pdev, int32_t rows, int32_t bandCount);
int32_t AlignBandStride(const PDEV* pdev, int32_t pixels);
int32_t BitsToBytesWidth(int32_t pixels, int32_t bitsPerPixel);
// Fills the band table for bandCount bands; returns the surface size and its bytes per row.
void LayoutBands(PDEV* pdev, int32_t bandCount, SIZEL* size, int32_t* bytesPerRow);

bool CreateSurfaceResources(PDEV* pdev);
void DestroySurfaceResources(PDEV* pdev);
bool CreateBandSurface(PDEV* pdev);
void DeleteBandSurface(PDEV* pdev);
HSURF CreateSurfaceBitmap(PDEV* pdev, SIZEL size, int32_t bytesPerRow);
bool AssociateSurface(PDEV* pdev);
bool AllocateWorkBuffers(PDEV* pdev);
void FreeWorkBuffers(PDEV* pdev);
bool AllocateExtraBuffers(PDEV* pdev);
void FreeExtraBuffers(PDEV* pdev);

uint8_t* GetWorkBuffer(PDEV* pdev, int index);
uint8_t* GetEncoderBuffer(PDEV* pdev);
uint32_t GetEncoderBufferSize(PDEV* pdev);
int GetHalftoneTableSize(int type);

void EraseBandSurface(SURFOBJ* pso);
void FinishBand(PDEV* pdev, SURFOBJ* pso);
// true when drawing must be skipped: the current band is not a raster band.
bool IsNonRasterBand(PDEV* pdev);
