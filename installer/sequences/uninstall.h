// Pieces of the uninstall sequence that live outside the main dialog: the
// device ids of a printer, the driver index cache and the process-wide
// memory of the language monitor's retry.
#pragma once

// Size of each device id buffer GetPrinterDeviceIds fills.
constexpr int kDeviceIdBufferSize = 1024;

// 1 once a language monitor deletion failed with an unexpected error in this
// process; the deletion is then not retried again.
extern int LanguageMonitorRetried;

// The printer's Printer-class device instance id and the PrintQueue device id
// derived from its interface id, each cut to fit kDeviceIdBufferSize. An
// interface id too short to hold the prefix and the GUID suffix gives an
// empty queue id. 1 when the printer's PnPData key could be opened, else 0
// with both outputs untouched.
int GetPrinterDeviceIds(const char* printerName, char* instanceId, char* queueId);

// Backs up DRVDATA.BIN and DRVIDX.BIN of the INF folder as .XXX and deletes
// them, so the system rebuilds its driver index; the result of the second.
int ResetDriverIndexCache();
