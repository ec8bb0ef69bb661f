// INI files: Windows' matching, trimming and quoting rules, the buffer-size
// results, listing and deletion with NULL names, and the A forms' code page
// 932 bytes.
#include "host_test.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr char kFile[] = "C:\\Setup\\test.ini";

class IniTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    CreateDirectoryA("C:\\Setup", nullptr);
  }
  void Write(const std::string& bytes) { std::ofstream(root() + "/c/Setup/test.ini", std::ios::binary) << bytes; }
  std::string Contents() {
    std::ifstream in(root() + "/c/Setup/test.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The A read: the returned count and the buffer's bytes up to it.
  std::pair<DWORD, std::string> Get(const char* section, const char* key, const char* def, DWORD size) {
    std::string buffer(size + 4, '#');
    DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, kFile);
    return {n, buffer.substr(0, n)};
  }
};

TEST_F(IniTest, ValuesFollowWindowsRules) {
  Write(
      "; a comment\r\n[Driver]\r\n  DriverName1 =  KOVA QZ907R,QZ907R  \r\nQuoted=\"  spaced  \"\r\n"
      "Single='x'\r\nHalf=\"open\r\nEmpty=\r\nNoEquals\r\n;Hidden=1\r\n[driver]\r\nLater=1\r\n[Other]\r\nKey=other\n");
  const struct {
    const char* section;
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {"Driver", "DriverName1", "", "KOVA QZ907R,QZ907R"},  // blanks around key and value go
      {"DRIVER", "drivername1", "", "KOVA QZ907R,QZ907R"},  // names match without regard to case
      {"Driver", "Quoted", "", "  spaced  "},               // one pair of quotes goes, what is inside stays
      {"Driver", "Single", "", "x"},
      {"Driver", "Half", "", "\"open"},
      {"Driver", "Empty", "def", ""},
      {"Driver", "NoEquals", "def", ""},
      {"Driver", ";Hidden", "def", "def"},      // comments are no keys
      {"Driver", "Later", "def", "def"},        // only the first section of a name is read
      {"Driver", "Missing", "dflt  ", "dflt"},  // the default loses its trailing blanks
      {"Driver", "Missing", nullptr, ""},
      {"Other", "Key", "", "other"},  // a bare LF ends a line too
      {"None", "Key", "def", "def"},
  };
  for (const auto& c : cases) {
    auto [n, text] = Get(c.section, c.key, c.def, 64);
    EXPECT_EQ(text, c.want) << c.section << "/" << c.key;
    EXPECT_EQ(n, std::string(c.want).size()) << c.key;
  }
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Key", 7, kFile), 0u);  // present but not a number
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Missing", 7, kFile), 7u);
  EXPECT_EQ(GetPrivateProfileIntA("Driver", "Empty", 7, kFile), 7u);
}

TEST_F(IniTest, IntegersAndMissingFiles) {
  Write("[Printer]\r\nMaxCount=31\r\nNegative= -5x\r\nHex=0x10\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("Printer", "MaxCount", 0, kFile), 31u);
  EXPECT_EQ((int)GetPrivateProfileIntA("Printer", "Negative", 0, kFile), -5);
  EXPECT_EQ(GetPrivateProfileIntA("Printer", "Hex", 0, kFile), 0u);

  SetLastError(0xdeadbeef);
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileStringA("Printer", "MaxCount", "none", buffer, sizeof(buffer), "C:\\Setup\\absent.ini"),
            4u);
  EXPECT_STREQ(buffer, "none");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(IniTest, BufferSizeResults) {
  Write("[S]\r\nKey=abcdef\r\nK2=x\r\n[T]\r\n");
  // A value is cut to size - 1 and the copied length returned.
  const struct {
    DWORD size;
    DWORD n;
    const char* text;
  } values[] = {{8, 6, "abcdef"}, {7, 6, "abcdef"}, {6, 5, "abcde"}, {1, 0, ""}};
  for (const auto& c : values) {
    auto [n, text] = Get("S", "Key", "", c.size);
    EXPECT_EQ(n, c.n) << c.size;
    EXPECT_EQ(text, c.text) << c.size;
  }
  char probe[4] = "###";
  EXPECT_EQ(GetPrivateProfileStringA("S", "Key", "", probe, 0, kFile), 0u);
  EXPECT_EQ(probe[0], '#');

  // Names: each terminated, one more terminator at the end; a list that does
  // not fit ends with two terminators and gives size - 2.
  char list[32];
  std::memset(list, '#', sizeof(list));
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", list, sizeof(list), kFile), 7u);
  EXPECT_EQ(std::string(list, 8), std::string("Key\0K2\0\0", 8));
  std::memset(list, '#', sizeof(list));
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", list, 7, kFile), 5u);
  EXPECT_EQ(std::string(list, 7), std::string("Key\0K\0\0", 7));
  std::memset(list, '#', sizeof(list));
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof(list), kFile), 4u);
  EXPECT_EQ(std::string(list, 5), std::string("S\0T\0\0", 5));
  EXPECT_EQ(GetPrivateProfileStringA("T", nullptr, "", list, sizeof(list), kFile), 0u);  // a section without keys

  WCHAR wide[4];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"Key", u"", wide, 4, u"C:\\Setup\\test.ini"), 3u);
  EXPECT_EQ(std::u16string(wide), u"abc");
}

TEST_F(IniTest, WritesCreateReplaceAndDelete) {
  EXPECT_TRUE(WritePrivateProfileStringA("Printer", "MaxCount", "31", kFile));
  EXPECT_TRUE(WritePrivateProfileStringA("Printer", "Name", "A", kFile));
  EXPECT_TRUE(WritePrivateProfileStringA("PRINTER", "maxcount", "18", kFile));  // replaced in place
  EXPECT_TRUE(WritePrivateProfileStringA("Other", "Key", "v", kFile));
  EXPECT_EQ(Contents(), "[Printer]\r\nMaxCount=18\r\nName=A\r\n[Other]\r\nKey=v\r\n");

  EXPECT_TRUE(WritePrivateProfileStringA("Printer", "Name", nullptr, kFile));  // a NULL value deletes the key
  EXPECT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, kFile));   // a NULL key the section
  EXPECT_EQ(Contents(), "[Printer]\r\nMaxCount=18\r\n");

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "C:\\No\\Folder\\x.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(IniTest, AnsiFormsCarryCodePage932Bytes) {
  // "標準" in code page 932; its second byte 0x5C looks like a backslash.
  const std::string label = "\x95\x57\x8F\x80";
  const std::string table = "\x95\x5C";  // "表"
  EXPECT_TRUE(WritePrivateProfileStringA(("\x83\x76" + table).c_str(), "Name", (label + table).c_str(), kFile));
  EXPECT_EQ(Contents(), "[\x83\x76" + table + "]\r\nName=" + label + table + "\r\n");  // stored as code page 932

  auto [n, text] = Get(("\x83\x76" + table).c_str(), "Name", "", 64);
  EXPECT_EQ(text, label + table);
  // A cut never splits a double-byte character.
  auto [cut, part] = Get(("\x83\x76" + table).c_str(), "Name", "", 4);
  EXPECT_EQ(cut, 2u);
  EXPECT_EQ(part, "\x95\x57");

  WCHAR wide[16];
  std::u16string section = u"プ表";
  EXPECT_EQ(GetPrivateProfileStringW(section.c_str(), u"Name", u"", wide, 16, u"C:\\Setup\\test.ini"), 3u);
  EXPECT_EQ(std::u16string(wide), u"標準表");
}

TEST_F(IniTest, WinIniAndUtf16Files) {
  EXPECT_TRUE(WriteProfileStringA("fonts", "CG Times (TrueType)", "CGTIMES.TTF"));
  char buffer[32];
  EXPECT_EQ(GetProfileStringA("Fonts", "cg times (truetype)", "", buffer, sizeof(buffer)), 11u);
  EXPECT_STREQ(buffer, "CGTIMES.TTF");
  EXPECT_EQ(GetPrivateProfileStringA("fonts", "CG Times (TrueType)", "", buffer, sizeof(buffer), "win.ini"), 11u);
  std::ifstream in(root() + "/c/Windows/win.ini", std::ios::binary);
  EXPECT_TRUE(in.good());

  // A file with a UTF-16 byte order mark is read and kept in UTF-16.
  std::u16string text = u"[S]\r\nKey=値\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back((char)(c & 0xFF));
    bytes.push_back((char)(c >> 8));
  }
  Write(bytes);
  WCHAR wide[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"Key", u"", wide, 8, u"C:\\Setup\\test.ini"), 1u);
  EXPECT_EQ(wide[0], u'値');
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"Two", u"2", u"C:\\Setup\\test.ini"));
  EXPECT_EQ(Contents().substr(0, 2), "\xFF\xFE");
}

TEST_F(IniTest, NamesThatAreNoReadableFileAreNeitherReadNorReplaced) {
  // A folder and a link that leads nowhere: reads give the default, writes fail.
  CreateDirectoryA("C:\\Setup\\folder.ini", nullptr);
  ASSERT_EQ(symlink("loop.ini", (root() + "/c/Setup/loop.ini").c_str()), 0);
  for (const char* file : {"C:\\Setup\\folder.ini", "C:\\Setup\\loop.ini"}) {
    SCOPED_TRACE(file);
    char buffer[16] = "#";
    EXPECT_EQ(GetPrivateProfileStringA("S", "Key", "def", buffer, sizeof buffer, file), 3u);
    EXPECT_STREQ(buffer, "def");
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "Key", "1", file));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  struct stat info;
  EXPECT_EQ(stat((root() + "/c/Setup/folder.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

}  // namespace
