// The A entry points: 8-bit arguments and records in, the W calls once, and
// the answers converted back with the same size contracts.
#include "host_test.h"
#include "printer_setup.h"
#include "platform/ddiui.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "settings/records.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the spooler through its 8-bit calls and checks the records, sizes and texts that come
// back. SetUp registers a driver first and then a printer that refers to it by name, and the tests
// share that printer's handle. Buffers filled with a known byte show whether a call wrote when it
// should not have. One value is written through the A call and read through the W call, which
// shows that both work on the same stored data.
class AnsiSpoolerTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The package's files where an installer leaves them, registered through the A form.
    ASSERT_TRUE(AddPackageDriver());
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = (LPSTR) "KOVA QZ907R";
    driver.pEnvironment = (LPSTR) "Windows x64";
    driver.pDriverPath = (LPSTR) "QZ907R.DLL";
    driver.pDataFile = (LPSTR) "QZ907R.DLL";
    driver.pConfigFile = (LPSTR) "QZ907R1.DLL";
    driver.pHelpFile = (LPSTR) "QZ907R.hlp";
    driver.pDefaultDataType = (LPSTR) "RAW";
    // The file members above are bare names without a folder; the driver name has to match
    // pDriverName below, which ties the printer to this record.
    ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, (LPBYTE)&driver, APD_COPY_ALL_FILES));
    PRINTER_INFO_2A info = {};
    info.pPrinterName = (LPSTR) "Label A";
    info.pPortName = (LPSTR) "USB001";
    info.pDriverName = (LPSTR) "KOVA QZ907R";
    info.pPrintProcessor = (LPSTR) "winprint";
    printer_ = AddPrinterA(nullptr, 2, (LPBYTE)&info);
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp stopped early, and the handle is still null then.
    if (printer_ != nullptr) ClosePrinter(printer_);
    HostTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(AnsiSpoolerTest, GetPrinterLevelTwoInEightBitForm) {
  DWORD needed = 0xdeadbeef;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetPrinterA(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // Eight bytes more than needed are filled with 0xCC, so a write past the stated size shows up.
  std::vector<BYTE> buffer(needed + 8, 0xCC);
  // One byte short must fail without touching the buffer: no partial record is left for the
  // caller.
  EXPECT_FALSE(GetPrinterA(printer_, 2, buffer.data(), needed - 1, &needed));
  EXPECT_EQ(buffer, std::vector<BYTE>(needed + 8, 0xCC));
  ASSERT_TRUE(GetPrinterA(printer_, 2, buffer.data(), needed, &needed));
  // The first byte after the exact size still has its fill, so the call stayed within what it
  // asked for.
  EXPECT_EQ(buffer[needed], 0xCC);
  const PRINTER_INFO_2A* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  EXPECT_STREQ(info->pPrinterName, "Label A");
  EXPECT_STREQ(info->pDriverName, "KOVA QZ907R");
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(info->pDevMode->dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(info->pDevMode->dmDriverExtra, kDevModeDriverExtra);
  EXPECT_STREQ((const char*)info->pDevMode->dmDeviceName, "Label A");
  uint32_t signature = 0;
  // The signature is the last four bytes of the driver's private part, which starts right after
  // the public DEVMODEA. It is copied out with memcpy because that offset need not be aligned for
  // a uint32_t.
  std::memcpy(&signature, (const BYTE*)info->pDevMode + sizeof(DEVMODEA) + kDevModeDriverExtra - 4, 4);
  EXPECT_EQ(signature, kDevModeSignature);
}

TEST_F(AnsiSpoolerTest, DocumentPropertiesAndCapabilities) {
  // Mode 0 asks only for the size: the public record plus the driver's extra bytes.
  LONG size = DocumentPropertiesA(nullptr, printer_, (LPSTR) "Label A", nullptr, nullptr, 0);
  EXPECT_EQ(size, (LONG)(sizeof(DEVMODEA) + kDevModeDriverExtra));
  std::vector<BYTE> out(size, 0xCC);
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer_, (LPSTR) "Label A", (PDEVMODEA)out.data(), nullptr, DM_OUT_BUFFER),
            IDOK);
  DEVMODEA* dm = (DEVMODEA*)out.data();
  EXPECT_EQ(dm->dmSize, sizeof(DEVMODEA));
  // The record just returned is changed and passed in again, so the orientation has to survive the
  // conversion to the wide form and back.
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  std::vector<BYTE> back(size, 0);
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer_, (LPSTR) "Label A", (PDEVMODEA)back.data(), dm,
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(((DEVMODEA*)back.data())->dmOrientation, DMORIENT_LANDSCAPE);
  DEVMODEA tiny = {};
  // A dmSize of 8 ends inside the device name, before the dmSize member itself, so the record
  // cannot be a valid input and the call returns -1.
  tiny.dmSize = 8;
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer_, (LPSTR) "Label A", (PDEVMODEA)back.data(), &tiny,
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            -1);
  // The free-size paper's name in code page 932, in 64-byte slots.
  std::vector<char> names(64 * 2, 'x');
  // The result is the number of papers, not bytes. The second name starts at offset 64, and the
  // 'x' fill means its terminator must have been written by the call.
  ASSERT_EQ(DeviceCapabilitiesA("Label A", nullptr, DC_PAPERNAMES, names.data(), nullptr), 2);
  EXPECT_STREQ(names.data() + 64, "\x83\x74\x83\x8a\x81\x5b\x83\x54\x83\x43\x83\x59");
  // Without an output buffer the same count comes back, which is how a caller learns how much to
  // allocate.
  EXPECT_EQ(DeviceCapabilitiesA("Label A", nullptr, DC_PAPERS, nullptr, nullptr), 2);
}

TEST_F(AnsiSpoolerTest, PrinterDataTextsConvert) {
  DWORD type = 0, needed = 0;
  char text[16] = {};
  ASSERT_EQ(GetPrinterDataA(printer_, (LPSTR) "SPLUserModePrinterDriver", &type, (LPBYTE)text, sizeof(text), &needed),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Seven is the text's length alone, with no terminator counted, so the string below is built
  // from the length.
  EXPECT_EQ(needed, 7u);
  EXPECT_EQ(std::string(text, needed), "QZ907R2");
  // Six bytes are one too few for the seven of the text.
  EXPECT_EQ(GetPrinterDataA(printer_, (LPSTR) "SPLUserModePrinterDriver", &type, (LPBYTE)text, 6, &needed),
            (DWORD)ERROR_MORE_DATA);
  ASSERT_EQ(SetPrinterDataA(printer_, (LPSTR) "Note", REG_SZ, (LPBYTE) "abc", 4), (DWORD)ERROR_SUCCESS);
  WCHAR wide[8] = {};
  ASSERT_EQ(GetPrinterDataW(printer_, (LPWSTR)u"Note", &type, (LPBYTE)wide, sizeof(wide), &needed),
            (DWORD)ERROR_SUCCESS);
  // The four bytes stored through the A call, "abc" and its terminator, become four wide
  // characters, or 8 bytes.
  EXPECT_EQ(needed, 8u);
  EXPECT_EQ(std::u16string(wide), u"abc");
}

}  // namespace
