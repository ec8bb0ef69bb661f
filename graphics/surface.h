// Page surface, bands, work buffers, paper state and the document and page flow.
#pragma once

#include "graphics/pdev.h"

// UpdatePaperState phases.
constexpr int kPhaseEnablePdev = 1;
constexpr int kPhaseDisablePdev = 2;
constexpr int kPhaseEndDoc = 3;
constexpr int kPhaseStartPage = 4;
constexpr int kPhaseEnableSurface = 5;
constexpr int kPhaseDisableSurface = 6;

BOOL UpdatePaperState(PDEV* pdev, DriverSettings* settings, int phase);
void ComputePaperRects(PDEV* pdev);
void InitBandConfig(PDEV* pdev);
int32_t RoundUpToMultiple(int32_t v, int32_t n, int32_t u);
uint8_t* GetWorkBuffer(PDEV* pdev, int index);
uint8_t* GetEncoderBuffer(PDEV* pdev);
uint32_t GetEncoderBufferSize(PDEV* pdev);
int GetHalftoneTableSize(int type);
BOOL IsNonRasterBand(PDEV* pdev);
