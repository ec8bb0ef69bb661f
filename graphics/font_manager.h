// The device-font state of a PDEV: font directory, faces and captured text.
#pragma once

#include <cstdint>

struct FontManager {
  uint32_t FaceCount;
  void* Directory;
};
