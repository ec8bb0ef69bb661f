// A PDEV for the test of one stage: the printer's default settings as the
// test edits them, the PDEV block made by CreatePdev as DrvEnablePDEV makes
// it (without the palette, own module and device fonts), and the work and
// encoder buffers DrvEnableSurface adds.
#pragma once

#include "graphics/device/pdev.h"
#include "graphics/device/surface.h"
#include "platform/kernel.h"
#include "settings/devmode.h"

#include <functional>
#include <memory>

// NULL when a step fails; free it with FreeStagePdev.
inline PDEV* MakeStagePdev(HANDLE printer, const WCHAR* printerName,
                           const std::function<void(DriverSettings&)>& edit = {}) {
  std::unique_ptr<DriverSettings> settings(new DriverSettings());
  SetDefaultSettings(settings.get(), printer, printerName);
  settings->DevMode.Signature = kDevModeSignature;
  if (edit) edit(*settings);
  PDEV* pdev = CreatePdev(*settings, printer, nullptr, printerName, PdevExtent::BlockOnly);
  if (pdev == nullptr) return nullptr;
  if (!AllocateWorkBuffers(pdev) || !AllocateExtraBuffers(pdev)) {
    FreeWorkBuffers(pdev);
    DestroyPdev(pdev);
    return nullptr;
  }
  return pdev;
}

inline void FreeStagePdev(PDEV* pdev) {
  if (pdev == nullptr) return;
  FreeWorkBuffers(pdev);
  FreeExtraBuffers(pdev);
  DestroyPdev(pdev);
}
