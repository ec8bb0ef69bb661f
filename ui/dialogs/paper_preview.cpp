// The label preview: scale, the labels of the roll, their clipping at the
// control's edges, and the drawing.
#include "ui/dialogs/paper_preview.h"

#include "platform/drawing.h"
#include "platform/rops.h"
#include "settings/module.h"
#include "ui/fields/units.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// Draws a scaled picture of a label roll into a control. DrawPaperPreview leads the way: it scales
// the paper to the control, paints the background, places one label, repeats it up and down the
// roll and draws the frames that remain after clipping. The scaled sizes and the frames live in
// the context as previewGeometry and previewLabels; the scale has to be computed before the areas,
// and the areas before the drawing. GDI objects are held by small owners that release them on each
// way out.
struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct ObjectDeleter {
  void operator()(void* object) const { DeleteObject((HGDIOBJ)object); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, ObjectDeleter>;

// A window DC given back when it goes out of scope.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  // A copy would release the same DC a second time.
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

void SetEmpty(RECT* r) { *r = {0, 0, 0, 0}; }
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Moved(const RECT& r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Moves a frame along the roll. The eye mark is a length measured from the label's top, not a
// position, so it is copied unchanged.
PreviewLabelFrame MovedFrame(const PreviewLabelFrame& f, LONG dy) {
  PreviewLabelFrame out = f;
  out.label = Moved(f.label, 0, dy);
  out.printable = Moved(f.printable, 0, dy);
  out.square = Moved(f.square, 0, dy);
  return out;
}

// The frame clipped; false when nothing of its label shows.
bool Clip(const RECT& client, PreviewLabelFrame* frame) {
  return ClipPreviewRect(client, &frame->label, &frame->printable, &frame->square, &frame->eyeMark);
}

}  // namespace

int ScaleToPixels(float scale, int value) { return RoundToInt((float)value * scale); }

// The client's width alone sets the scale: the longer side of the label is made to span it. A 1000
// by 500 label in a client 200 wide gets scale 0.2 and becomes 200 by 100 pixels.
bool ComputePreviewScale(HWND control, const PaperEntry* paper, PreviewGeometry* geometry) {
  *geometry = {};
  RECT client = {};
  GetClientRect(control, &client);
  // Stored before the paper is checked, so the caller can paint the background even for a paper
  // that has no scale.
  geometry->client = client;
  // Stored, merged or loaded papers may say 0 (or less): such a label has no
  // scale and is not drawn.
  if (paper == nullptr || paper->LabelWidth <= 0 || paper->LabelHeight <= 0 || client.right <= 0) return false;
  float scale = (float)client.right / (float)std::max(paper->LabelWidth, paper->LabelHeight);
  geometry->scale = scale;
  geometry->labelWidth = ScaleToPixels(scale, paper->LabelWidth);
  geometry->labelHeight = ScaleToPixels(scale, paper->LabelHeight);
  geometry->printableLeft = ScaleToPixels(scale, paper->PrintableLeft);
  geometry->printableTop = ScaleToPixels(scale, paper->PrintableTop);
  geometry->printableWidth = ScaleToPixels(scale, paper->PrintableWidth);
  geometry->printableHeight = ScaleToPixels(scale, paper->PrintableHeight);
  geometry->gap = ScaleToPixels(scale, paper->GapSize);
  geometry->eyeMark = ScaleToPixels(scale, paper->EyeMarkSize);
  // The square's side is half the shorter printable side, and its corner is relative to the
  // printable area. With 180 by 80 pixels, m is 40 and q is 20, giving 70..110 across and 20..60
  // down.
  int32_t m = std::min(geometry->printableWidth, geometry->printableHeight) / 2;
  int32_t q = m / 2;
  geometry->centreSquare.left = geometry->printableWidth / 2 - q;
  geometry->centreSquare.top = geometry->printableHeight / 2 - q;
  geometry->centreSquare.right = geometry->centreSquare.left + m;
  geometry->centreSquare.bottom = geometry->centreSquare.top + m;
  geometry->unit = (WORD)paper->Unit;
  return true;
}

// Cuts a label and its parts at the top and bottom of the client; left and right are not touched.
// False means that nothing of the label shows, and the rectangles may then be half changed, so
// callers pass a copy and drop it.
bool ClipPreviewRect(const RECT& client, RECT* label, RECT* printable, RECT* square, int32_t* eyeMark) {
  const LONG h = client.bottom;
  if (label->top < 0) {
    *eyeMark = std::max<int32_t>(*eyeMark + label->top, 0);
    label->top = 0;
  }
  if (label->bottom < 1) return false;
  if (printable->top < 0) printable->top = 0;
  if (printable->bottom < 0) SetEmpty(printable);
  // The square is dropped whole rather than cut, because its bitmap is stretched to fill the
  // rectangle it gets and a cut one would squash the picture.
  if (square->top < 0) SetEmpty(square);
  if (label->bottom > h) {
    // With a client height of 100 and a label top at 95, a mark of 12 is cut to 5.
    if (label->top + *eyeMark > h) *eyeMark = h - label->top;
    label->bottom = h;
  }
  if (label->top >= h) return false;
  if (printable->bottom > h) printable->bottom = h;
  if (printable->top > h) SetEmpty(printable);
  if (square->bottom > h) SetEmpty(square);
  return true;
}

// Fills the list with the label at origin, then its neighbours above, then those below, until one
// is out of view or kPreviewFrames is reached. If the label at origin does not show, the list
// stays empty.
void ComputePreviewAreas(SheetContext* context, POINT origin) {
  const PreviewGeometry& g = context->previewGeometry;
  PreviewLabelList& list = context->previewLabels;
  list = {};
  PreviewLabelFrame first = {};
  first.label = {origin.x, origin.y, origin.x + g.labelWidth, origin.y + g.labelHeight};
  first.printable.left = origin.x + g.printableLeft;
  first.printable.top = origin.y + g.printableTop;
  first.printable.right = first.printable.left + g.printableWidth;
  first.printable.bottom = first.printable.top + g.printableHeight;
  first.square = Moved(g.centreSquare, first.printable.left, first.printable.top);
  first.eyeMark = g.eyeMark;
  // Clipping works on a copy: the neighbours are moved from the unclipped first, whose full size
  // they need.
  PreviewLabelFrame shown = first;
  if (!Clip(g.client, &shown)) return;
  list.frames[list.count++] = shown;
  const LONG pitch = g.labelHeight + g.gap;
  // A roll whose labels do not advance shows the one label.
  if (pitch < 1) return;
  for (LONG k = 1; list.count < kPreviewFrames; ++k) {
    PreviewLabelFrame above = MovedFrame(first, -k * pitch);
    if (!Clip(g.client, &above)) break;
    list.frames[list.count++] = above;
  }
  for (LONG offset = pitch; offset < g.client.bottom && list.count < kPreviewFrames; offset += pitch) {
    PreviewLabelFrame below = MovedFrame(first, offset);
    if (!Clip(g.client, &below)) break;
    list.frames[list.count++] = below;
  }
}

void DrawPreviewLabel(HDC hdc, const RECT& client, const PreviewLabelFrame& frame, WORD bitmapId,
                      bool outlinePrintable) {
  const RECT& l = frame.label;
  // Rectangle also fills its inside, so the label has to come first and the printable area, marks
  // and bitmap on top of it.
  Rectangle(hdc, l.left, l.top, l.right, l.bottom);
  if (outlinePrintable && !IsEmpty(frame.printable)) {
    Rectangle(hdc, frame.printable.left, frame.printable.top, frame.printable.right, frame.printable.bottom);
  }
  // The eye mark on the liner beside the label's top edge.
  if (frame.eyeMark > 0) {
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    // The bars run from the client's edges to the label. A label as wide as the client leaves them
    // empty, and they are skipped.
    RECT leftBar = {0, l.top, l.left, l.top + frame.eyeMark};
    RECT rightBar = {l.right, l.top, client.right, l.top + frame.eyeMark};
    if (!IsEmpty(leftBar)) FillRect(hdc, &leftBar, black);
    if (!IsEmpty(rightBar)) FillRect(hdc, &rightBar, black);
  }
  if (!IsEmpty(frame.square)) StretchBitmapToRect(hdc, bitmapId, frame.square);
}

// The page form puts the orientation bitmap in the square and leaves out the printable outline;
// the dialog form does the opposite, with its fixed bitmap.
void DrawPreviewAreas(HDC hdc, SheetContext* context, POINT origin, bool pageForm) {
  ComputePreviewAreas(context, origin);
  WORD bitmap = pageForm ? context->orientationBitmap : kDialogCentreBitmap;
  const PreviewLabelList& list = context->previewLabels;
  for (int i = 0; i < list.count; ++i) {
    DrawPreviewLabel(hdc, context->previewGeometry.client, list.frames[i], bitmap, !pageForm);
  }
}

void DrawPaperPreview(HWND dialog, SheetContext* context, const PaperEntry* paper, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  if (control == nullptr) return;
  WindowDc dc(control);
  if (dc.get() == nullptr) return;
  PreviewGeometry& g = context->previewGeometry;
  bool drawable = ComputePreviewScale(control, paper, &g);
  StretchBitmapToRect(dc.get(), kPreviewBackgroundBitmap, g.client);
  // Set after ComputePreviewScale, which resets the whole geometry.
  g.centre = {(g.client.left + g.client.right) / 2, (g.client.top + g.client.bottom) / 2};
  if (!drawable) {
    context->previewLabels = {};
    return;
  }
  bool pageForm = controlId == kPagePreviewControl;
  // On the page the gap above the label sits across the centre: with centre 100 and gap 6 the
  // label starts at 103 and the one above ends at 97. In the dialog the label starts a quarter of
  // its height above the centre.
  POINT origin = {g.centre.x - g.labelWidth / 2, pageForm ? g.centre.y + g.gap / 2 : g.centre.y - g.labelHeight / 4};
  DrawPreviewAreas(dc.get(), context, origin, pageForm);
}

void ClearPreview(HWND control) {
  WindowDc dc(control);
  if (dc.get() == nullptr) return;
  RECT client = {};
  GetClientRect(control, &client);
  StretchBitmapToRect(dc.get(), kPreviewBackgroundBitmap, client);
}

bool StretchBitmapToRect(HDC hdc, WORD bitmapId, const RECT& rect) {
  OwnedBitmap bitmap(LoadBitmapW(GetModuleInstance(), MAKEINTRESOURCEW(bitmapId)));
  if (bitmap == nullptr) return false;
  MemoryDc memory(CreateCompatibleDC(hdc));
  if (memory == nullptr) return false;
  BITMAP info = {};
  GetObjectW(bitmap.get(), sizeof info, &info);
  HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  // BLACKONWHITE combines dropped pixels with the kept ones by AND, so thin dark lines survive
  // when the bitmap is shrunk.
  SetStretchBltMode(hdc, BLACKONWHITE);
  BOOL ok = StretchBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory.get(), 0, 0,
                       info.bmWidth, info.bmHeight, SRCCOPY);
  // The bitmap has to leave the DC before its owner deletes it, as GDI does not delete a bitmap
  // that is still selected.
  SelectObject(memory.get(), previous);
  return ok != FALSE;
}

bool DrawBitmapInControl(HWND window, WORD bitmapId, int controlId) {
  HWND control = GetDlgItem(window, controlId);
  if (control == nullptr) return false;
  WindowDc dc(control);
  if (dc.get() == nullptr) return false;
  RECT client = {};
  GetClientRect(control, &client);
  return StretchBitmapToRect(dc.get(), bitmapId, client);
}

void ClearPreviewRecords(SheetContext* context) {
  context->previewGeometry = {};
  context->previewLabels = {};
}
