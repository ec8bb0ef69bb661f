// Job and page command blocks and the positioning the image and text commands use.
#pragma once

#include "graphics/pdev.h"

BOOL SendJobStart(PDEV* pdev);
BOOL SendPageStart(PDEV* pdev);
BOOL SendPageEnd(PDEV* pdev);
BOOL SendJobEnd(PDEV* pdev);
BOOL CloseJobPacket(PDEV* pdev);
void SendRotation(PDEV* pdev);
void ResetRotation(PDEV* pdev);
int FormatVerticalPosition(char* buffer, int v);
int FormatHorizontalPosition(char* buffer, int v);
void ComputeImagePosition(PDEV* pdev, int32_t* x, int32_t* y);
BOOL IsShiftJisLeadByte(uint8_t byte);
