// Window pictures through the windows' own device contexts.
#include "shot.h"

#include "platform/drawing.h"
#include "platform/host_user.h"
#include "platform/user.h"

namespace qzui {
namespace {

struct Canvas {
  qztools::PngImage& image;
  void Put(int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= (int)image.width || y >= (int)image.height || c == CLR_INVALID) return;
    uint8_t* p = image.rows.data() + (size_t)y * image.RowBytes() + (size_t)x * 3;
    p[0] = GetRValue(c);
    p[1] = GetGValue(c);
    p[2] = GetBValue(c);
  }
};

// Paints window at (left, top) of the canvas, then its shown children over it.
void Paint(HWND window, int left, int top, Canvas& canvas) {
  RECT client = {};
  if (!GetClientRect(window, &client)) return;
  HDC dc = GetDC(window);
  if (dc != nullptr) {
    for (int y = 0; y < client.bottom; ++y) {
      if (top + y < 0 || top + y >= (int)canvas.image.height) continue;
      for (int x = 0; x < client.right; ++x) canvas.Put(left + x, top + y, GetPixel(dc, x, y));
    }
    ReleaseDC(window, dc);
  }
  RECT frame = {};
  GetWindowRect(window, &frame);
  for (HWND child : qzhost::UiChildren(window)) {
    if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    RECT r = {};
    if (!GetWindowRect(child, &r)) continue;
    Paint(child, left + r.left - frame.left, top + r.top - frame.top, canvas);
  }
}

}  // namespace

bool CaptureWindow(HWND window, qztools::PngImage& image, std::string& error) {
  RECT client = {};
  if (!IsWindow(window) || !GetClientRect(window, &client)) {
    error = "the window is gone";
    return false;
  }
  if (client.right <= 0 || client.bottom <= 0 || client.right > 8192 || client.bottom > 8192) {
    error = "the window has no area to picture";
    return false;
  }
  // Whatever is still to be painted is painted first, as the screen would show it.
  UpdateWindow(window);
  image = qztools::PngImage();
  image.width = (uint32_t)client.right;
  image.height = (uint32_t)client.bottom;
  image.color = qztools::PngColor::Rgb;
  image.bitDepth = 8;
  image.rows.assign(image.RowBytes() * image.height, 0xFF);
  Canvas canvas{image};
  Paint(window, 0, 0, canvas);
  return true;
}

}  // namespace qzui
