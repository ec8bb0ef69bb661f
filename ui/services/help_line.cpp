// The help-line table of the twelve dialogs and the help line itself.
#include "ui/services/help_line.h"

#include "platform/module.h"
#include "settings/module.h"
#include "settings/text.h"
#include "ui/fields/units.h"

namespace {

// Finds the help text for a control and writes it to the window's help line, with value ranges
// converted to the unit the page shows. FindHelpTable picks the rows of a dialog; the caller keeps
// that pointer and passes it to ShowHelpLine for each control. A row gives the control, its
// string, a kind and two limits, and the kind decides how many values the string takes. The tables
// are constant and last as long as the module, so the pointer stays good.
constexpr HelpLineRow kSettingsFile[] = {
    {1176, 2263, 0, 0, 0}, {1178, 2264, 0, 0, 0}, {1060, 2265, 0, 0, 0}, {1061, 2266, 0, 0, 0},
    {1175, 2267, 0, 0, 0}, {1177, 2268, 0, 0, 0}, {0, 0, 0, 0, 0},
};

// The last two numbers of a row are just quoted in the text. Nothing in this file checks input
// against them, so a changed limit has to be changed here as well as where it is enforced.
constexpr HelpLineRow kBarcodeFont[] = {
    {1049, 2269, 0, 0, 0},  {1007, 2270, 0, 0, 0},    {1008, 2271, 0, 0, 0},        {1165, 2272, 0, 0, 0},
    {1059, 2273, 0, 0, 0},  {1029, 2274, 0, 0, 0},    {1030, 2275, 0, 0, 0},        {1031, 2276, 0, 0, 0},
    {1032, 2277, 0, 0, 0},  {1103, 2278, 2, 1, 9999}, {1105, 2279, 2, -9999, 9999}, {1111, 2280, 2, 1, 99},
    {1113, 2281, 2, 0, 99}, {0, 0, 0, 0, 0},
};

constexpr HelpLineRow kCreateFontPage[] = {
    {1131, 2282, 0, 0, 0}, {1133, 2283, 0, 0, 0}, {1047, 2284, 0, 0, 0}, {1048, 2285, 0, 0, 0},
    {1132, 2286, 0, 0, 0}, {1049, 2287, 0, 0, 0}, {1050, 2288, 0, 0, 0}, {1051, 2289, 0, 0, 0},
    {1178, 2396, 0, 0, 0}, {1179, 2397, 0, 0, 0}, {0, 0, 0, 0, 0},
};

// Control numbers repeat between dialogs: 1107 quotes 27 to 550 here but -1200 to 1200 on the
// paper page. Rows must therefore come from the right dialog's table.
constexpr HelpLineRow kDecorationFont[] = {
    {1144, 2290, 0, 0, 0},  {1135, 2291, 0, 0, 0},  {1002, 2292, 0, 0, 0},    {1003, 2293, 0, 0, 0},
    {1157, 2294, 2, 1, 12}, {1159, 2295, 2, 1, 12}, {1107, 2296, 4, 27, 550}, {1109, 2297, 4, 50, 999},
    {1139, 2298, 0, 0, 0},  {1141, 2299, 0, 0, 0},  {1142, 2300, 0, 0, 0},    {1143, 2301, 0, 0, 0},
    {1136, 2302, 0, 0, 0},  {1137, 2303, 0, 0, 0},  {1011, 2304, 0, 0, 0},    {1009, 2305, 0, 0, 0},
    {1010, 2306, 0, 0, 0},  {1012, 2307, 0, 0, 0},  {1013, 2308, 0, 0, 0},    {1014, 2309, 0, 0, 0},
    {1015, 2310, 0, 0, 0},  {1016, 2311, 0, 0, 0},  {1017, 2312, 0, 0, 0},    {1018, 2313, 0, 0, 0},
    {1019, 2314, 0, 0, 0},  {1025, 2315, 0, 0, 0},  {1026, 2316, 0, 0, 0},    {1020, 2317, 0, 0, 0},
    {1027, 2318, 0, 0, 0},  {1028, 2319, 0, 0, 0},  {1022, 2320, 0, 0, 0},    {1023, 2321, 0, 0, 0},
    {1024, 2322, 0, 0, 0},  {1021, 2323, 0, 0, 0},  {1147, 2421, 0, 0, 0},    {1148, 2422, 0, 0, 0},
    {1145, 2324, 0, 0, 0},  {1146, 2325, 0, 0, 0},  {1149, 2326, 2, 1, 9999}, {1151, 2327, 2, -9999, 9999},
    {1153, 2328, 2, 1, 99}, {1155, 2329, 2, 0, 99}, {0, 0, 0, 0, 0},
};

constexpr HelpLineRow kOperationModePage[] = {
    {1028, 2332, 0, 0, 0}, {1024, 2333, 0, 0, 0}, {1032, 2340, 0, 0, 0}, {1035, 2341, 0, 0, 0}, {1192, 2474, 0, 0, 0},
    {1207, 2507, 0, 0, 0}, {1221, 2516, 0, 0, 0}, {1235, 2004, 0, 0, 0}, {0, 0, 0, 0, 0},
};

constexpr HelpLineRow kPaperPage[] = {
    {1005, 2354, 0, 0, 0},        {1000, 2355, 0, 0, 0},
    {1001, 2356, 0, 0, 0},        {1048, 2357, 0, 0, 0},
    {1099, 2358, 2, -1200, 1200}, {1107, 2412, 2, -1200, 1200},
    {1100, 2359, 2, -1200, 1200}, {1109, 2411, 2, -1200, 1200},
    {1194, 2360, 2, -99, 99},     {1195, 2361, 2, -99, 99},
    {1196, 2362, 2, -99, 99},     {1058, 2363, 2, -99, 99},
    {1046, 2364, 0, 0, 0},        {1049, 2365, 0, 0, 0},
    {1047, 2366, 0, 0, 0},        {1051, 2367, 0, 0, 0},
    {1050, 2368, 0, 0, 0},        {1177, 2369, 0, 0, 0},
    {1061, 2382, 0, 0, 0},        {1234, 4502, 0, 0, 0},
    {1207, 2012, 0, 0, 0},        {0, 0, 0, 0, 0},
};

// Row order does not affect the result as long as a control appears once; the search takes the
// first match and stops at the zero row.
constexpr HelpLineRow kPaperRegistration[] = {
    {1115, 2370, 0, 0, 0},      {1116, 2371, 0, 0, 0},  {1117, 2451, 0, 0, 0}, {1222, 2372, 0, 0, 0},
    {1223, 2450, 0, 0, 0},      {1057, 2394, 0, 0, 0},  {1058, 2395, 0, 0, 0}, {1053, 2373, 3, 530, 1340},
    {1080, 2374, 3, 330, 4300}, {1054, 2375, 5, 0, 80}, {1205, 3019, 0, 0, 0}, {3, 2381, 0, 0, 0},
    {1060, 2382, 0, 0, 0},      {1056, 2377, 7, 0, 0},  {1067, 2378, 7, 0, 0}, {1070, 2379, 0, 0, 0},
    {1073, 2380, 0, 0, 0},      {0, 0, 0, 0, 0},
};

constexpr HelpLineRow kExtendedPage[] = {
    {1195, 2005, 0, 0, 0}, {1083, 2345, 0, 0, 0},  {1084, 2346, 0, 0, 0}, {1082, 2347, 2, 1, 9999},
    {1117, 2348, 0, 0, 0}, {1089, 2349, 0, 0, 0},  {1085, 2350, 0, 0, 0}, {1086, 2351, 0, 0, 0},
    {1112, 2352, 0, 0, 0}, {1087, 2353, 2, 1, 99}, {1088, 2406, 0, 0, 0}, {1061, 2419, 0, 0, 0},
    {1180, 2420, 0, 0, 0}, {1231, 2536, 0, 0, 0},  {1233, 2540, 0, 0, 0}, {0, 0, 0, 0, 0},
};

constexpr HelpLineRow kDownloadFontInfo[] = {{1184, 2423, 0, 0, 0}, {1186, 2437, 0, 0, 0}, {0, 0, 0, 0, 0}};

constexpr HelpLineRow kTestPrint[] = {
    {1189, 2442, 0, 0, 0}, {1192, 2443, 0, 0, 0}, {1193, 2444, 0, 0, 0}, {1180, 2445, 0, 0, 0}, {0, 0, 0, 0, 0},
};

constexpr HelpLineRow kDeviceSettings[] = {
    {1035, 2475, 0, 0, 0},
    {1180, 2477, 0, 0, 0},
    {1181, 2478, 0, 0, 0},
    {0, 0, 0, 0, 0},
};

constexpr HelpLineRow kTrueTypeFontPage[] = {
    {2494, 2492, 0, 0, 0}, {2495, 2493, 0, 0, 0}, {1197, 2491, 0, 0, 0},
    {1199, 2907, 0, 0, 0}, {1198, 2908, 0, 0, 0}, {0, 0, 0, 0, 0},
};

// A dialog without an entry, such as the utility page 102, gets null from FindHelpTable, and
// ShowHelpLine then returns false.
constexpr HelpLineTable kTable[] = {
    {153, kSettingsFile},
    {127, kBarcodeFont},
    {129, kCreateFontPage},
    {125, kDecorationFont},
    {110, kOperationModePage},
    {111, kPaperPage},
    {114, kPaperRegistration},
    {117, kExtendedPage},
    {154, kDownloadFontInfo},
    {155, kTestPrint},
    {122, kDeviceSettings},
    {157, kTrueTypeFontPage},
    {0, nullptr},
};

// The usual gap the gap rows quote: 3.0 mm.
constexpr int16_t kUsualGap = 30;

// A stored value in the page's unit, as text.
void ValueText(int16_t value, WORD storedUnit, WORD pageUnit, int density, WCHAR* out) {
  // Converts first and formats second, so the text follows the page's unit: a stored 530 in tenths
  // of a millimetre is 53.0 mm, or about 2.087 inch. No capacity is passed, so out must have room
  // for kNumberTextLength characters.
  FormatLength(ConvertLength(value, storedUnit, pageUnit, density), out, pageUnit);
}

// A unit without a label gives an empty string, not null, because the result is passed as a string
// argument to the format.
const WCHAR* UnitText(WORD unit) {
  switch (unit) {
    case kUnitTenthMm:
      return WSTR("mm");
    case kUnitThousandthInch:
      return WSTR("inch");
    case kUnitDots:
      return WSTR("ﾄﾞｯﾄ");
    default:
      return WSTR("");
  }
}

}  // namespace

const HelpLineTable* HelpLines() { return kTable; }

// Null for an unknown dialog is a normal result that ShowHelpLine accepts.
const HelpLineRow* FindHelpTable(WORD dialogId) {
  for (const HelpLineTable* t = kTable; t->dialogId != 0; ++t) {
    if (t->dialogId == dialogId) return t->rows;
  }
  return nullptr;
}

// False means no row or no string was found and the old text stays on the line. True means the
// line was written, possibly with empty text.
bool ShowHelpLine(HWND window, const HelpLineRow* rows, DWORD controlId, WORD unit, int density) {
  if (rows == nullptr) return false;
  const HelpLineRow* row = rows;
  while (row->controlId != 0 && row->controlId != controlId) ++row;
  // A control number of 0 also ends here, since it can match nothing but the end row.
  if (row->controlId == 0 || row->stringId == 0) return false;
  WCHAR format[256] = {};
  // If the string cannot be loaded, format stays empty from its initializer and the line is
  // cleared.
  LoadStringW(GetModuleInstance(), row->stringId, format, 256);
  WCHAR low[kNumberTextLength], high[kNumberTextLength], usual[kNumberTextLength];
  WCHAR text[512] = {};
  // The label follows the page's unit, not the unit the limits are stored in.
  const WCHAR* unitText = UnitText(unit);
  switch (row->kind) {
    case kHelpPlain:
      // The loaded text is an argument here, not the format, so a percent sign in it appears as
      // written.
      FormatStringNW(text, 512, WSTR("%s"), format);
      break;
    case kHelpDotRange:
      ValueText(row->low, kUnitDots, unit, density, low);
      ValueText(row->high, kUnitDots, unit, density, high);
      // From here on the loaded string is itself the format. Its placeholders must match the
      // arguments of its row's kind in number, order and type: two strings in this case, without
      // unit labels.
      FormatStringNW(text, 512, format, low, high);
      break;
    case kHelpMmRange:
    case kHelpDotUnitRange: {
      // The two kinds share their layout and differ in the stored unit. Limits of 530 and 1340
      // read as tenths of a millimetre are 53.0 and 134.0 mm; read as dots, their length depends
      // on the density.
      WORD stored = row->kind == kHelpMmRange ? kUnitTenthMm : kUnitDots;
      ValueText(row->low, stored, unit, density, low);
      ValueText(row->high, stored, unit, density, high);
      FormatStringNW(text, 512, format, low, unitText, high, unitText);
      break;
    }
    case kHelpGapRange:
    case kHelpGapRangeToo:
      ValueText(row->low, kUnitTenthMm, unit, density, low);
      ValueText(row->high, kUnitTenthMm, unit, density, high);
      // The usual gap is the same for each gap row and is converted like the limits: 30 becomes
      // 3.0 mm, or about 0.118 inch. The string needs six placeholders, each value followed by its
      // unit.
      ValueText(kUsualGap, kUnitTenthMm, unit, density, usual);
      FormatStringNW(text, 512, format, low, unitText, high, unitText, usual, unitText);
      break;
    case kHelpUsualZero:
      // The row's own limits are not used. Zero still goes through ValueText so that it is
      // formatted like other values in the page's unit.
      ValueText(0, kUnitTenthMm, unit, density, usual);
      FormatStringNW(text, 512, format, usual, unitText);
      break;
    default:
      text[0] = 0;  // kind 1 and unknown kinds clear the line
      break;
  }
  SetDlgItemTextW(window, kHelpLineControl, text);
  return true;
}
