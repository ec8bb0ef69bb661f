// Job and page command blocks and the positioning the image and text commands use.
#pragma once

#include "graphics/device/pdev.h"

// The blocks that frame a job and its pages.
bool SendJobStart(PDEV* pdev);
bool SendPageStart(PDEV* pdev);
bool SendPageEnd(PDEV* pdev);
bool SendJobEnd(PDEV* pdev);
bool CloseJobPacket(PDEV* pdev);

// Single commands; each appends its bytes to the command buffer.
void BeginCommandBlock(PDEV* pdev);
void EndCommandBlock(PDEV* pdev);
void SendStatusProtocolId(PDEV* pdev, DriverSettings* settings);
void SendDoubleCutMode(PDEV* pdev, const DriverSettings* settings);
void SendSpeed(PDEV* pdev, const DriverSettings* settings);
void SendDensity(PDEV* pdev, const DriverSettings* settings);
void SendBaseOffsets(PDEV* pdev, const DriverSettings* settings);
void SendPitchOffsets(PDEV* pdev, const DriverSettings* settings);
void SendLabelSize(PDEV* pdev, const DriverSettings* settings);
void SendQuantity(PDEV* pdev);
void SendCutCommand(PDEV* pdev, const DriverSettings* settings);
void SendKC1Command(PDEV* pdev);  // ESC "KC1": page start mark
void SendJobName(PDEV* pdev);
void SendRotation(PDEV* pdev);
void ResetRotation(PDEV* pdev);
void SendOverlayRecall(PDEV* pdev, const DriverSettings* settings);
void SendOverlayStore(PDEV* pdev, const DriverSettings* settings);
void SendRE0Command(PDEV* pdev);  // ESC "RE0": job end
void SendNCCommand(PDEV* pdev);   // ESC "NC": end cut
void SendTKCommand(PDEV* pdev);   // ESC "TK": end tear

// ESC "V" / ESC "H" with v (as a signed 16-bit value) + 1; returns the length.
int FormatVerticalPosition(char* buffer, int dots);
int FormatHorizontalPosition(char* buffer, int dots);
// Page bitmap position (x across, y down, dots) to printer coordinates.
void ComputeImagePosition(PDEV* pdev, int32_t* x, int32_t* y);
bool IsShiftJisLeadByte(uint8_t byte);
