// Brush objects of the front end and the brush services.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

using namespace qzhost::gdi;

extern "C" {

QZHOST_API BRUSHOBJ* QzHostCreateSolidBrush(ULONG iSolidColor, COLORREF rgb) {
  auto brush = std::make_unique<Brush>();
  brush->bo.iSolidColor = iSolidColor;
  brush->rgb = rgb & 0xFFFFFF;
  std::lock_guard<std::mutex> guard(EngineLock());
  BRUSHOBJ* out = &brush->bo;
  GdiTables().brushes[out] = std::move(brush);
  return out;
}

QZHOST_API VOID QzHostDeleteBrush(BRUSHOBJ* pbo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  GdiTables().brushes.erase(pbo);
}

QZHOST_API PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Brush* brush = FindBrush(pbo);
  if (brush == nullptr || cj == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The realization belongs to the brush and goes with it.
  brush->realized.assign(cj, 0);
  pbo->pvRbrush = brush->realized.data();
  return pbo->pvRbrush;
}

QZHOST_API PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return nullptr;
  // Solid brushes have no realization; pattern brushes, which GDI realizes
  // through DrvRealizeBrush, are not made by the host yet.
  return pbo->pvRbrush;
}

QZHOST_API ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Brush* brush = FindBrush(pbo);
  if (brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  return brush->rgb;
}

}  // extern "C"
