// Dialog 153, "設定情報の読み込み・保存": save the sheet's settings into a
// file and load them back. The utility page opens it through RunUtilityDialog.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

// Controls of dialog 153.
constexpr int kSettingsFileDialog = 153;
constexpr int kSaveNameField = 1176;
constexpr int kSaveBrowseButton = 1175;
constexpr int kSaveButton = 1060;
constexpr int kLoadNameField = 1178;
constexpr int kLoadBrowseButton = 1177;
constexpr int kLoadButton = 1061;
constexpr int kCloseButton = 1209;

INT_PTR CALLBACK SettingsFileDlgProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The chosen path becomes the remembered name; FALSE when the user cancels.
BOOL BrowseSettingsFile(HWND window, SheetContext* context, bool save);
BOOL GetSettingsFileTitle(HWND window, const WCHAR* path, WCHAR* buffer, int size);
// The context's remembered names, read from printer data once per sheet.
void LoadRememberedSettingsFileNames(SheetContext* context);
