// The raster image encoder: the page bitmap as ESC "GB" image commands.
#pragma once

#include "graphics/device/pdev.h"

void EmitBand(PDEV* pdev);
bool EncodeBandImage(PDEV* pdev);
uint32_t BuildImageCommand(PDEV* pdev, uint8_t* out, int32_t x, int32_t row, int32_t runBytes, int32_t rows);
bool SendImageChunk(PDEV* pdev, const uint8_t* data, uint32_t length);
uint32_t TrimTrailingZeros(const uint8_t* row, uint32_t length);
void InvertBandBitmap(BandBitmap* bitmap);
// The captured device-font text of the page, sent before the image.
void EmitTextItems(PDEV* pdev);
