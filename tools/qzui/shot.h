// Window pictures: what a window and its visible children have drawn, as a
// PNG image a person can look at (an owner-drawn preview, a whole page).
#pragma once

#include "png.h"

#include "platform/base.h"

#include <string>

namespace qzui {

// The window's client area as drawn now, each visible child painted over it
// at its place, as an RGB image. False (and why) for a window that is gone
// or has no area.
bool CaptureWindow(HWND window, qztools::PngImage& image, std::string& error);

}  // namespace qzui
