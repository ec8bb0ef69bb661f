// The label preview: its scale, the labels of the roll and their clipping at
// the control's edges, labels without a size, and the pixels the paper page
// and dialog 114 draw.
#include "ui_fixture.h"

#include "platform/comctl.h"
#include "platform/host_user.h"
#include "platform/user.h"
#include "ui/dialogs/paper_preview.h"

#include <functional>
#include <memory>

namespace {

constexpr DWORD kPreferences = DM_PROMPT | DM_COPY | DM_USER_DEFAULT;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBackground = RGB(192, 192, 192);  // bitmap 160

class PaperPreviewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    qzhost::UiReset();
    UiTest::TearDown();
  }

  HWND Control(int width, int height) {
    HWND w = CreateWindowExW(0, u"Button", u"", BS_OWNERDRAW, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(w);
    return w;
  }

  // The paper page of printing preferences, worked by act, then cancelled.
  void OnPaperPage(const std::function<void(HWND page)>& act, DriverDevMode* in = nullptr) {
    qzhost::UiSetActor([act](HWND w) {
      if (qzhost::UiSheetPageCount(w) == 0) {
        act(w);
        return;
      }
      qzhost::UiSheetSelect(w, 1);
      act(qzhost::UiSheetPage(w, 1));
      qzhost::UiSheetPress(w, PSBTN_CANCEL);
    });
    std::u16string name = kUiPrinter;
    DriverDevMode out = {};
    DocumentPropertiesW(nullptr, printer_, name.data(), &out.dm, in != nullptr ? &in->dm : nullptr,
                        kPreferences | (in != nullptr ? DM_MODIFY : 0));
  }

  std::vector<HWND> windows_;
};

PreviewLabelFrame Frame(RECT label, RECT printable, RECT square, int32_t eyeMark) {
  return {label, printable, square, eyeMark};
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(PaperPreviewTest, TheLongerSideSpansTheControlInEitherUnit) {
  struct Case {
    int16_t width, height, unit;
    int control;
    float scale;
    int32_t pixelsWide, pixelsHigh;
  };
  const Case cases[] = {
      {1000, 500, 0, 100, 0.1f, 100, 50},
      {1000, 500, 1, 100, 0.1f, 100, 50},
      {500, 1000, 0, 100, 0.1f, 50, 100},
      {1110, 1810, 0, 75, 75.0f / 1810.0f, 46, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    PaperEntry paper = Paper(u"", c.width, c.height, c.unit);
    paper.GapSize = 30;
    PreviewGeometry g = {};
    ASSERT_TRUE(ComputePreviewScale(Control(c.control, 200), &paper, &g));
    EXPECT_FLOAT_EQ(g.scale, c.scale);
    EXPECT_EQ(g.labelWidth, c.pixelsWide);
    EXPECT_EQ(g.labelHeight, c.pixelsHigh);
    EXPECT_EQ(g.unit, (WORD)c.unit);
  }
}

TEST_F(PaperPreviewTest, ALabelWithoutWidthOrLengthHasNoScaleAndDrawsNothing) {
  const std::pair<int16_t, int16_t> sizes[] = {{0, 500}, {500, 0}, {0, 0}, {-100, 300}, {300, -5}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(w * 1000 + h);
    PaperEntry paper = Paper(u"", w, h);
    paper.PrintableWidth = 1000;
    PreviewGeometry g = {};
    g.scale = 5;
    EXPECT_FALSE(ComputePreviewScale(Control(100, 100), &paper, &g));
    EXPECT_EQ(g.scale, 0.0f);
    EXPECT_EQ(g.printableWidth, 0);
  }
  // Stored as a registered paper, and merged in as the free-size paper of a
  // job's DEVMODE: the page shows the preview's background only.
  StorePapers({Paper(u"Zero", 0, 500)});
  DriverDevMode in = Defaults().DevMode;
  in.PaperID = kFreeSizePaperId;
  in.FreePaper.LabelWidth = 500;
  in.FreePaper.LabelHeight = 0;
  for (DriverDevMode* devmode : {(DriverDevMode*)nullptr, &in}) {
    int drawn = 0;
    OnPaperPage(
        [&](HWND page) {
          HWND preview = GetDlgItem(page, 1181);
          RECT client = {};
          GetClientRect(preview, &client);
          for (int y = 0; y < client.bottom; y += 7) {
            for (int x = 0; x < client.right; x += 5) drawn += qzhost::UiPixel(preview, x, y) != kBackground;
          }
        },
        devmode);
    EXPECT_EQ(drawn, 0);
  }
}

TEST_F(PaperPreviewTest, FramesAreClippedAtBothEdges) {
  const RECT client = {0, 0, 100, 100};
  struct Case {
    const char* what;
    PreviewLabelFrame in;
    bool visible;
    PreviewLabelFrame out;
  };
  const Case cases[] = {
      {"inside", Frame({10, 10, 60, 50}, {12, 10, 58, 50}, {20, 20, 30, 30}, 5), true,
       Frame({10, 10, 60, 50}, {12, 10, 58, 50}, {20, 20, 30, 30}, 5)},
      // Above the top edge the eye mark shortens by the part above it.
      {"top edge", Frame({10, -20, 60, 30}, {12, -20, 58, 30}, {20, -5, 30, 5}, 30), true,
       Frame({10, 0, 60, 30}, {12, 0, 58, 30}, {0, 0, 0, 0}, 10)},
      {"eye mark above the edge", Frame({10, -40, 60, 30}, {12, -40, 58, 30}, {20, 0, 30, 10}, 30), true,
       Frame({10, 0, 60, 30}, {12, 0, 58, 30}, {20, 0, 30, 10}, 0)},
      {"printable area wholly above", Frame({10, -40, 60, 30}, {12, -40, 58, -2}, {20, 0, 30, 10}, 0), true,
       Frame({10, 0, 60, 30}, {0, 0, 0, 0}, {20, 0, 30, 10}, 0)},
      // Past the bottom edge: the label and printable area are cut, the
      // centre square is not drawn, the eye mark ends at the edge.
      {"bottom edge", Frame({10, 90, 60, 140}, {12, 90, 58, 140}, {20, 95, 30, 105}, 30), true,
       Frame({10, 90, 60, 100}, {12, 90, 58, 100}, {0, 0, 0, 0}, 10)},
      {"gone above", Frame({10, -60, 60, 0}, {12, -60, 58, 0}, {0, 0, 0, 0}, 5), false, {}},
      {"gone below", Frame({10, 100, 60, 150}, {12, 100, 58, 150}, {0, 0, 0, 0}, 5), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreviewLabelFrame f = c.in;
    ASSERT_EQ(ClipPreviewRect(client, &f.label, &f.printable, &f.square, &f.eyeMark), c.visible);
    if (!c.visible) continue;
    EXPECT_TRUE(Same(f.label, c.out.label));
    EXPECT_TRUE(Same(f.printable, c.out.printable));
    EXPECT_TRUE(Same(f.square, c.out.square) || (c.out.square.right == 0 && f.square.right == 0));
    EXPECT_EQ(f.eyeMark, c.out.eyeMark);
  }
}

TEST_F(PaperPreviewTest, TheRollStacksAtMostSixteenLabelsNearestFirst) {
  auto context = std::make_unique<SheetContext>();
  PreviewGeometry& g = context->previewGeometry;
  g.client = {0, 0, 100, 200};
  g.labelWidth = 80;
  g.labelHeight = 5;
  g.gap = 1;
  g.printableWidth = 80;
  g.printableHeight = 5;
  ComputePreviewAreas(context.get(), {10, 100});
  EXPECT_EQ(context->previewLabels.count, kPreviewFrames);
  EXPECT_EQ(context->previewLabels.frames[0].label.top, 100);
  EXPECT_EQ(context->previewLabels.frames[1].label.top, 94);
  EXPECT_EQ(context->previewLabels.frames[2].label.top, 88);

  // A portrait label longer than the control: the first label starts below
  // the centre, the one above is cut at the top and its eye mark shortened.
  g = {};
  g.client = {0, 0, 100, 100};
  g.labelWidth = 50;
  g.labelHeight = 100;
  g.gap = 4;
  g.eyeMark = 60;
  g.printableWidth = 50;
  g.printableHeight = 100;
  ComputePreviewAreas(context.get(), {25, 52});
  const PreviewLabelList& list = context->previewLabels;
  ASSERT_EQ(list.count, 2);
  EXPECT_TRUE(Same(list.frames[0].label, {25, 52, 75, 100}));
  EXPECT_EQ(list.frames[0].eyeMark, 48);
  EXPECT_TRUE(Same(list.frames[1].label, {25, 0, 75, 48}));
  EXPECT_EQ(list.frames[1].eyeMark, 8);
}

TEST_F(PaperPreviewTest, ThePagePaintsTheDefaultLabelRoll) {
  // The default label, 111.0 x 181.0 mm with a 3.0 mm gap and eye mark, in
  // the page's 75 x 212 control: 46 x 75 pixels, gap and eye mark 1 pixel,
  // the first label from (14, 106).
  OnPaperPage([](HWND page) {
    HWND preview = GetDlgItem(page, 1181);
    RECT client = {};
    GetClientRect(preview, &client);
    ASSERT_EQ(client.right, 75);
    ASSERT_EQ(client.bottom, 212);
    EXPECT_EQ(qzhost::UiPixel(preview, 14, 120), kBlack);  // outline, left edge
    EXPECT_EQ(qzhost::UiPixel(preview, 59, 120), kBlack);  // outline, right edge
    EXPECT_EQ(qzhost::UiPixel(preview, 20, 110), kWhite);  // the label
    EXPECT_EQ(qzhost::UiPixel(preview, 5, 106), kBlack);   // eye mark beside its top
    EXPECT_EQ(qzhost::UiPixel(preview, 70, 106), kBlack);
    EXPECT_EQ(qzhost::UiPixel(preview, 5, 108), kBackground);  // the liner
    EXPECT_EQ(qzhost::UiPixel(preview, 20, 40), kWhite);       // the label above
    EXPECT_EQ(qzhost::UiPixel(preview, 20, 10), kWhite);       // the one above that, cut at the top
    EXPECT_EQ(qzhost::UiPixel(preview, 5, 0), kBackground);    // whose eye mark lies above the edge
    EXPECT_EQ(qzhost::UiPixel(preview, 20, 200), kWhite);      // the label below, cut at the bottom
  });
}

TEST_F(PaperPreviewTest, TheDialogOutlinesThePrintableArea) {
  // A new paper, 115.0 x 303.0 mm, printable 104.0 mm centred: in the
  // dialog's 135 x 195 control the label is 51 x 135 pixels from (42, 63).
  OnPaperPage([](HWND w) {
    if (GetDlgItem(w, 1115) == nullptr) {
      qzhost::UiClick(GetDlgItem(w, 1046));
      return;
    }
    HWND preview = GetDlgItem(w, 1180);
    RECT client = {};
    GetClientRect(preview, &client);
    ASSERT_EQ(client.right, 135);
    EXPECT_EQ(qzhost::UiPixel(preview, 45, 100), kBackground);
    qzhost::UiClick(GetDlgItem(w, 1060));
    const int left = 67 - 25;
    EXPECT_EQ(qzhost::UiPixel(preview, left, 100), kBlack);      // the label's edge
    EXPECT_EQ(qzhost::UiPixel(preview, left + 2, 100), kBlack);  // the printable area's, 2 pixels in
    EXPECT_EQ(qzhost::UiPixel(preview, left + 1, 100), kWhite);
    qzhost::UiClick(GetDlgItem(w, IDCANCEL));
  });
}
