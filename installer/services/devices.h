// Removal of device entries through SetupAPI. Results 1/0 with the error of
// the failing call.
#pragma once

int RemoveUsbDevice(const char* instanceId);
int RemovePrinterDevice(const char* instanceId);
int RemovePrintQueueDevice(const char* deviceId);
