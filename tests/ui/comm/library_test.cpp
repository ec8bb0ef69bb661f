// The call contract of the communication library against its stand-in: the
// full path, one load and one free per operation, the pre-filled buffers,
// and each way an operation fails.
#include "qzlib_printer.h"

#include "ui/comm/library.h"

#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr release a context through DestroySheetContext instead of delete. unique_ptr does
// not call it for a null pointer.
struct ContextDeleter {
  void operator()(SheetContext* c) const { DestroySheetContext(c); }
};

class CommLibraryTest : public QzlibTest {
 protected:
  void SetUp() override {
    QzlibTest::SetUp();
    std::u16string name = kUiPrinter;
    // No input DEVMODE is given, and the output goes to out_, which is a member and so outlives
    // this function, unlike name and the header.
    DOCUMENTPROPERTYHEADER header = {sizeof(header), 0, printer_, name.data(), nullptr, &out_.dm, 0, DM_COPY};
    context_.reset(CreateSheetContext(&header, nullptr));
    ASSERT_TRUE(IsValidSheetContext(context_.get()));
  }
  void TearDown() override {
    // Released before the base class resets the simulated system; left to the member's destructor,
    // it would go only after that.
    context_.reset();
    QzlibTest::TearDown();
  }
  // Declared before context_, and so destroyed after it.
  DriverDevMode out_ = {};
  std::unique_ptr<SheetContext, ContextDeleter> context_;
};

}  // namespace

TEST_F(CommLibraryTest, TheLibraryIsTheSystemDirectorysQzlib) {
  EXPECT_EQ(std::u16string(GetCommLibraryPath(context_.get())), kQzlibPath);
  EXPECT_EQ(std::u16string(context_->modulePath), kQzlibPath);
}

// The log proves the pairing: each operation adds its own attach, call and detach, and no library
// stays loaded between two operations.
TEST_F(CommLibraryTest, EachOperationLoadsCallsAndFreesOnce) {
  InstallQzlib();
  Set(u"Printer", u"Mode", u"3");
  Set(u"Printer", u"Firmware", u"FW 2.01");
  Set(u"Overlays", u"01", u"Form A");
  const DWORD loadedBefore = QzHostLoadedModuleCount();

  ModeReply mode;
  EXPECT_EQ(QueryPrinter(context_.get(), kModeQuery, &mode), CommResult::Ok);
  EXPECT_EQ(mode.Mode, 3);
  EXPECT_EQ(mode.Rest[25], 0xFF);  // the pre-fill where the printer wrote nothing
  VersionReply version;
  EXPECT_EQ(QueryPrinter(context_.get(), kVersionQuery, &version), CommResult::Ok);
  EXPECT_STREQ(version.Firmware, "FW 2.01");
  // The same index that stays 0xFF in the mode reply is 0 here.
  EXPECT_EQ(version.Rest[25], 0);
  OverlayInfoReply overlays;
  EXPECT_EQ(QueryPrinter(context_.get(), kOverlayQuery, &overlays), CommResult::Ok);
  // Read with an explicit length, so no terminator is assumed after the two characters.
  EXPECT_EQ(std::string(overlays.Entries[0].Key, 2), "01");
  EXPECT_STREQ(overlays.Entries[0].Comment, "Form A");
  EXPECT_EQ(ClearPrinterOverlayStore(context_.get()), CommResult::Ok);
  // Get falls back to an empty string, so this is what a removed entry reads as.
  EXPECT_EQ(Get(u"Overlays", u"01"), u"");
  // The literal is split because a hex escape takes in all hex digits that follow, and the A would
  // become part of \x1b. The data is four bytes; the array's fifth, the terminator, is not sent.
  const char data[] =
      "\x1b"
      "A\x1bZ";
  EXPECT_EQ(SendToPrinter(context_.get(), u"Test Print", data, 4), CommResult::Ok);

  EXPECT_EQ(QzHostLoadedModuleCount(), loadedBefore);
  const std::string printer = " QZ907R Label";
  const std::vector<std::string> expected = {"attach", "RtlGetModeComW" + printer,         "detach",
                                             "attach", "RtlGetVersionComW" + printer,      "detach",
                                             "attach", "RtlGetOverlayInfoComW" + printer,  "detach",
                                             "attach", "RtlSetOverlayClearComW" + printer, "detach",
                                             "attach", "RtlWritePrinterExW" + printer,     "document Test Print 4",
                                             "detach"};
  EXPECT_EQ(CallLog(), expected);
  ASSERT_EQ(Prints().size(), 1u);
  EXPECT_EQ(Prints()[0], std::vector<BYTE>(data, data + 4));
}

TEST_F(CommLibraryTest, FailuresAreToldApartAndTheLibraryIsFreedAfterEach) {
  struct Case {
    const char* what;
    bool installed;
    // The key and value written to the Faults section; null sets no fault.
    const char16_t* fault;
    const char16_t* value;
    CommResult mode;
    CommResult clear;
  };
  // The first case has to stay first: later ones install the library and nothing in the loop
  // removes it.
  const Case cases[] = {
      {"not installed", false, nullptr, nullptr, CommResult::NoLibrary, CommResult::NoLibrary},
      {"refuses to load", true, u"Absent", u"1", CommResult::NoLibrary, CommResult::NoLibrary},
      {"lacks the mode export", true, u"Missing", u"RtlGetModeComW", CommResult::NoExport, CommResult::Ok},
      {"the clear call fails", true, u"Fail", u"RtlSetOverlayClearComW", CommResult::Ok, CommResult::Failed},
      {"every call fails", true, u"Fail", u"all", CommResult::Failed, CommResult::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The state file carries the faults, so removing it keeps one case's fault out of the next.
    std::filesystem::remove(HostFile(kQzlibState));
    if (c.installed) InstallQzlib();
    if (c.fault != nullptr) Set(u"Faults", c.fault, c.value);
    const DWORD loadedBefore = QzHostLoadedModuleCount();
    ModeReply mode;
    EXPECT_EQ(QueryPrinter(context_.get(), kModeQuery, &mode), c.mode);
    EXPECT_EQ(ClearPrinterOverlayStore(context_.get()), c.clear);
    // Compared after both operations, so a library left loaded on a failing path is noticed.
    EXPECT_EQ(QzHostLoadedModuleCount(), loadedBefore);
  }
}
