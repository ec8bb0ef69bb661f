// Helpers of the GDI engine tests: bitmaps with their handles, pixel access in
// the surface's own orientation.
#pragma once

#include "platform/ddi.h"
#include "platform/host_gdi.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An engine bitmap, deleted at the end of the scope.
class Bitmap {
 public:
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN, PVOID bits = nullptr, LONG width = 0) {
    hsurf_ = (HSURF)EngCreateBitmap(SIZEL{cx, cy}, width, format, fl, bits);
    so_ = hsurf_ != nullptr ? EngLockSurface(hsurf_) : nullptr;
  }
  ~Bitmap() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (hsurf_ != nullptr) EngDeleteSurface(hsurf_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  HSURF handle() const { return hsurf_; }
  SURFOBJ* so() const { return so_; }

  // Pixel value at (x, y) in surface coordinates.
  ULONG Get(LONG x, LONG y) const {
    const uint8_t* row = (const uint8_t*)so_->pvScan0 + (ptrdiff_t)y * so_->lDelta;
    switch (so_->iBitmapFormat) {
      case BMF_1BPP:
        return (row[x / 8] >> (7 - x % 8)) & 1;
      case BMF_8BPP:
        return row[x];
      case BMF_24BPP:
        return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
      default:
        return ((const uint32_t*)row)[x];
    }
  }
  void Set(LONG x, LONG y, ULONG v) {
    uint8_t* row = (uint8_t*)so_->pvScan0 + (ptrdiff_t)y * so_->lDelta;
    switch (so_->iBitmapFormat) {
      case BMF_1BPP:
        if (v & 1)
          row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
        else
          row[x / 8] &= (uint8_t) ~(0x80 >> (x % 8));
        break;
      case BMF_8BPP:
        row[x] = (uint8_t)v;
        break;
      case BMF_24BPP:
        row[x * 3] = (uint8_t)v;
        row[x * 3 + 1] = (uint8_t)(v >> 8);
        row[x * 3 + 2] = (uint8_t)(v >> 16);
        break;
      default:
        ((uint32_t*)row)[x] = v;
    }
  }
  void Fill(ULONG v) {
    for (LONG y = 0; y < so_->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) Set(x, y, v);
  }
  // The picture as text, one line per row ('#' for set pixels of a 1-bit bitmap).
  std::string Picture() const {
    std::string out;
    for (LONG y = 0; y < so_->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) out += Get(x, y) ? '#' : '.';
      out += '\n';
    }
    return out;
  }

 private:
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// A palette handle, deleted at the end of the scope.
class ScopedPalette {
 public:
  ScopedPalette(ULONG mode, std::vector<ULONG> colors, FLONG r = 0, FLONG g = 0, FLONG b = 0) {
    h_ = EngCreatePalette(mode, (ULONG)colors.size(), colors.empty() ? nullptr : colors.data(), r, g, b);
  }
  ~ScopedPalette() {
    if (h_ != nullptr) EngDeletePalette(h_);
  }
  HPALETTE get() const { return h_; }

 private:
  HPALETTE h_ = nullptr;
};

constexpr ULONG kBlack = 0x000000;
constexpr ULONG kWhite = 0xFFFFFF;
