// Device contexts: owner drawing with WM_DRAWITEM, module bitmaps blitted and
// stretched, pens and brushes, recorded text and font metrics, cursors.
#include "user_fixture.h"

#include "platform/drawing.h"

namespace {

// Checks the host's device contexts by drawing and then reading back pixels, metrics or the
// recorded text calls. PreviewProc paints the owner-drawn preview from a module bitmap and notes
// each WM_DRAWITEM in the record behind Seen(), which its test resets first. g_module must be set
// before that dialog paints. Further tests draw straight on a window's or memory context. Where a
// test deletes a bitmap, pen, brush or font it had selected, it selects the old object back first.
struct DrawSeen {
  int count = 0;
  DRAWITEMSTRUCT dis = {};
};

// The static record outlives a single test, so a test that counts paints must assign a fresh
// DrawSeen before it opens its dialog.
DrawSeen& Seen() {
  static DrawSeen seen;
  return seen;
}

// A dialog procedure is a plain callback with no access to the fixture, so the test copies module_
// here for LoadBitmapW to use.
HMODULE g_module = nullptr;

// Stretches the striped bitmap over the preview, as a page draws its picture.
INT_PTR CALLBACK PreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* dis = (const DRAWITEMSTRUCT*)lParam;
    ++Seen().count;
    // The structure is copied because the pointer in lParam is good only while the message is
    // handled. The hDC in the copy must not be drawn on later.
    Seen().dis = *dis;
    HBITMAP bitmap = LoadBitmapW(g_module, MAKEINTRESOURCEW(IDB_STRIPES));
    HDC memory = CreateCompatibleDC(dis->hDC);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SetStretchBltMode(dis->hDC, BLACKONWHITE);
    // The right and bottom edges serve as width and height, which holds because the item rectangle
    // starts at 0,0. The source is the whole bitmap, 8 by 4 pixels.
    StretchBlt(dis->hDC, 0, 0, dis->rcItem.right, dis->rcItem.bottom, memory, 0, 0, 8, 4, SRCCOPY);
    // The bitmap has to leave the memory context before DeleteObject, which fails on a bitmap that
    // is still selected.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return TRUE;
  }
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

TEST_F(UserTest, OwnerDrawnControlsGetADeviceContextWhosePixelsStay) {
  g_module = module_;
  Seen() = DrawSeen();
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, PreviewProc, 0);
  ASSERT_NE(dialog, nullptr);
  opened_.push_back(dialog);
  EXPECT_EQ(Seen().count, 0);  // nothing is painted while the dialog is hidden
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  // An ASSERT, since without a paint the fields compared below would just be the zeros of a fresh
  // DrawSeen.
  ASSERT_EQ(Seen().count, 1);
  HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
  EXPECT_EQ(Seen().dis.CtlType, (UINT)ODT_STATIC);
  EXPECT_EQ(Seen().dis.CtlID, (UINT)IDC_PREVIEW);
  EXPECT_EQ(Seen().dis.itemAction, (UINT)ODA_DRAWENTIRE);
  EXPECT_EQ(Seen().dis.hwndItem, preview);
  EXPECT_EQ(Seen().dis.rcItem.right, 60);
  EXPECT_EQ(Seen().dis.rcItem.bottom, 65);
  // The 4-row stripes stretched over 65 rows: the top rows black, then white.
  EXPECT_EQ(qzhost::UiPixel(preview, 5, 0), RGB(0, 0, 0));
  // Each source row covers 65 / 4 = 16.25 rows, so row 20 falls in source row 1, row 40 in row 2
  // and row 60 in row 3.
  EXPECT_EQ(qzhost::UiPixel(preview, 5, 20), RGB(255, 255, 255));
  EXPECT_EQ(qzhost::UiPixel(preview, 5, 40), RGB(0, 0, 0));
  EXPECT_EQ(qzhost::UiPixel(preview, 5, 60), RGB(255, 255, 255));
  // The control is 60 pixels wide, so its columns run from 0 to 59 and x = 60 is already outside.
  EXPECT_EQ(qzhost::UiPixel(preview, 60, 0), CLR_INVALID);
  // Painted once; drawn again only when invalidated.
  UpdateWindow(dialog);
  EXPECT_EQ(Seen().count, 1);
  InvalidateRect(preview, nullptr, TRUE);
  UpdateWindow(dialog);
  EXPECT_EQ(Seen().count, 2);
}

TEST_F(UserTest, PensBrushesAndRectanglesDrawWhereGdiDraws) {
  HWND dialog = OpenFields();
  HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
  HDC dc = GetDC(preview);
  ASSERT_NE(dc, nullptr);
  // Default pen and brush: a black outline round a white inside, the right
  // and bottom edges outside the rectangle.
  RECT all = {0, 0, 60, 65};
  // Grey differs from both the black outline and the white inside, so a pixel that no later call
  // touched can be told apart.
  FillRect(dc, &all, (HBRUSH)GetStockObject(GRAY_BRUSH));
  // The rectangle covers 10 to 19 both ways: 19,19 is still outline, while x = 20 keeps the grey.
  ASSERT_TRUE(Rectangle(dc, 10, 10, 20, 20));
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 19, 19), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 20, 15), RGB(128, 128, 128));
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, black);
  Rectangle(dc, 30, 10, 40, 20);
  EXPECT_EQ(GetPixel(dc, 35, 15), RGB(0, 0, 0));
  SelectObject(dc, oldBrush);
  DeleteObject(black);

  // A dotted red pen leaves gaps; a solid one does not.
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, dotted);
  MoveToEx(dc, 0, 40, nullptr);
  LineTo(dc, 30, 40);
  int red = 0;
  // Counts red pixels over x = 0 to 29; half of the 30 must be red. What the gaps hold is not
  // checked.
  for (int x = 0; x < 30; ++x) red += GetPixel(dc, x, 40) == RGB(255, 0, 0) ? 1 : 0;
  EXPECT_EQ(red, 15);
  EXPECT_EQ(GetPixel(dc, 30, 40), RGB(128, 128, 128));  // the end point is not drawn
  SelectObject(dc, oldPen);
  DeleteObject(dotted);
  // With the old pen back, the same length of line must be black at every x; the ASSERT stops at
  // the first gap and prints its place.
  MoveToEx(dc, 0, 50, nullptr);
  LineTo(dc, 30, 50);
  for (int x = 0; x < 30; ++x) ASSERT_EQ(GetPixel(dc, x, 50), RGB(0, 0, 0)) << x;
  ReleaseDC(preview, dc);
  EXPECT_EQ(qzhost::UiPixel(preview, 35, 15), RGB(0, 0, 0));  // the window keeps its pixels
}

TEST_F(UserTest, BitmapsBelongToOneMemoryDcAtATime) {
  HBITMAP bitmap = LoadBitmapW(module_, MAKEINTRESOURCEW(IDB_STRIPES));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm = {};
  ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 4);
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(a, bitmap);
  ASSERT_NE(old, nullptr);
  // The bitmap is still in a, so b refuses it and a keeps it; the pixel checks below read it
  // through a.
  EXPECT_EQ(SelectObject(b, bitmap), HGDI_ERROR);
  EXPECT_FALSE(DeleteObject(bitmap));  // still selected
  // The first file row is the bottom row: the top row is black.
  EXPECT_EQ(GetPixel(a, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(a, 0, 1), RGB(255, 255, 255));
  // Selecting the old bitmap back releases this one, and the DeleteObject that failed above now
  // succeeds.
  SelectObject(a, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  DeleteDC(a);
  DeleteDC(b);
  // The last error is preset to another value, so the check below proves that the failed load set
  // it.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(4242)), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(UserTest, TextIsRecordedWithItsFontAndColoursAndMeasured) {
  HWND dialog = OpenFields();
  HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
  HDC dc = GetDC(preview);
  HFONT font = CreateFontW(20, 10, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, u"ＭＳ ゴシック");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkColor(dc, RGB(20, 20, 20));
  SetTextColor(dc, RGB(255, 255, 0));
  RECT clip = {0, 0, 60, 65};
  ASSERT_TRUE(ExtTextOutW(dc, 25, 5, ETO_OPAQUE | ETO_CLIPPED, &clip, u"i", 1, nullptr));
  // The mode changes between the two outputs, so the second record must show TRANSPARENT.
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 30, 5, u"j", 1));
  ASSERT_EQ(qzhost::UiTextCalls().size(), 2u);
  const qzhost::UiTextCall& first = qzhost::UiTextCalls()[0];
  EXPECT_EQ(first.window, preview);
  EXPECT_EQ(first.text, u"i");
  EXPECT_EQ(first.face, u"ＭＳ ゴシック");
  EXPECT_EQ(first.height, 20);
  EXPECT_EQ(first.textColor, RGB(255, 255, 0));
  EXPECT_EQ(first.options, (UINT)(ETO_OPAQUE | ETO_CLIPPED));
  EXPECT_EQ(qzhost::UiTextCalls()[1].backMode, TRANSPARENT);
  // ETO_OPAQUE painted the whole rectangle in the background colour.
  EXPECT_EQ(GetPixel(dc, 59, 64), RGB(20, 20, 20));

  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmAveCharWidth, 10);
  SIZE fixed, proportional;
  GetTextExtentPoint32W(dc, u"ij漢", 3, &fixed);
  // The two narrow letters take 10 each and the full-width character takes 20, which makes 40.
  EXPECT_EQ(fixed.cx, 40);
  HFONT variable =
      CreateFontW(20, 10, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH, u"ＭＳ Ｐゴシック");
  SelectObject(dc, variable);
  GetTextExtentPoint32W(dc, u"ij漢", 3, &proportional);
  // Only the order is checked, so the exact proportional widths may change as long as the sum
  // stays below 40.
  EXPECT_LT(proportional.cx, fixed.cx);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(variable);
  ReleaseDC(preview, dc);
}

TEST_F(UserTest, CursorsAndIcons) {
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  SetCursor(wait);
  // The id read back is the system resource number of the cursor last set: 32514 for IDC_WAIT,
  // 32512 for IDC_ARROW.
  EXPECT_EQ(qzhost::UiCursorId(), 32514);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(qzhost::UiCursorId(), 32512);
  EXPECT_NE(LoadIconW(module_, MAKEINTRESOURCEW(IDI_APP)), nullptr);
  EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCEW(77)), nullptr);
}
