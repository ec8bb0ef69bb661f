// The label preview: a scaled picture of the label roll in an owner-drawn
// button of the paper page (1181, page form) or of the paper registration
// dialog (1180, dialog form).
#pragma once

#include "platform/user.h"
#include "settings/records.h"
#include "ui/sheet/context.h"

// The paper page's preview control; any other control draws the dialog form.
constexpr int kPagePreviewControl = 1181;
// Bitmaps of the preview.
constexpr WORD kPreviewBackgroundBitmap = 160;
constexpr WORD kDialogCentreBitmap = 155;
constexpr WORD kFeedArrowBitmap = 159;

int ScaleToPixels(float scale, int value);
// Fills the geometry but its centre; false (and a zeroed geometry) for a label
// without width or length, which has no scale.
bool ComputePreviewScale(HWND control, const PaperEntry* paper, PreviewGeometry* geometry);
void ComputePreviewAreas(SheetContext* context, POINT origin);
bool ClipPreviewRect(const RECT& client, RECT* label, RECT* printable, RECT* square, int32_t* eyeMark);
void DrawPreviewLabel(HDC hdc, const RECT& client, const PreviewLabelFrame& frame, WORD bitmapId,
                      bool outlinePrintable);
void DrawPreviewAreas(HDC hdc, SheetContext* context, POINT origin, bool pageForm);
void DrawPaperPreview(HWND dialog, SheetContext* context, const PaperEntry* paper, int controlId);
void ClearPreview(HWND control);
bool StretchBitmapToRect(HDC hdc, WORD bitmapId, const RECT& rect);
// The bitmap stretched over the client rectangle of a control of the window.
bool DrawBitmapInControl(HWND window, WORD bitmapId, int controlId);
// Forgets the last drawing: the paper changed.
void ClearPreviewRecords(SheetContext* context);
