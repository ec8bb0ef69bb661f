// Page surfaces as PNG images, so a person can look at what will print.
#pragma once

#include "png.h"

#include "platform/ddi.h"

#include <string>

namespace qzjob {

using qztools::PngColor;
using qztools::PngImage;

// The bitmap of a page surface as a PNG image: 1- and 8-bit surfaces indexed
// with the device palette (hpal, PAL_INDEXED), 24-bit ones as RGB. False (and
// why) for a surface without bits or of another format, or an unreadable
// palette.
bool PageToPng(const SURFOBJ& page, HPALETTE hpal, PngImage& out, std::string& error);

}  // namespace qzjob
