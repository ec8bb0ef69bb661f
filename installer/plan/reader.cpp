// The readers of the per-model driver INI.
#include "installer/app/model_table.h"
#include "installer/app/profile.h"
#include "installer/plan/install_plan.h"
#include "installer/plan/splitters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Fills an InstallPlan from a model's driver INI in two passes. ReadInstallPlan picks the INI,
// keeps its name in the plan and lists the driver entries; ReadDriverSection opens the INI by that
// kept name, so it has to run second, and loads what one section names. Most values pass through
// the splitters, which append to their outputs, so both passes empty those targets first. Font
// numbers become typeface names through this table.
const BarcodeFontRow BarcodeFontTable[] = {
    {"CG Times", 5000},
    {"CG Triumvirate", 5100},
    {nullptr, -1},
};

namespace {

// The rows this model looks fonts up in.
constexpr int kSearchedFontRows = 2;

CString NumberedKey(const char* format, int n) {
  CString key;
  key.Format(format, n);
  return key;
}

// The table's face for a font number, or NULL.
const char* FaceOfNumber(int16_t number) {
  // The row limit is tested before the row is read, and the closing -1 row stops the search as
  // well, so a negative number finds no face.
  for (int row = 0; row < kSearchedFontRows && BarcodeFontTable[row].number >= 0; ++row) {
    if (BarcodeFontTable[row].number == number) return BarcodeFontTable[row].face;
  }
  return nullptr;
}

// "number,file": the number as strtol reads it (kept in 16 bits), the file after the first comma.
void ReadFontValue(const CString& value, int16_t* number, CString* file) {
  int comma = value.Find(',');
  // "5000,a.ttf" has its comma at 4 and gives 5000 and "a.ttf". Without a comma the number becomes
  // 0, which no table row carries, so ReadDriverSection passes the entry over.
  if (comma < 0) {
    *number = 0;
    *file = value;
    return;
  }
  *number = (int16_t)std::strtol(value.Left(comma), nullptr, 10);
  *file = value.Mid(comma + 1);
}

void CopyText(char* out, size_t size, const char* text) {
  // strncpy writes no terminator when the text fills the space, hence the explicit zero; a 32-byte
  // face field keeps at most 31 bytes.
  std::strncpy(out, text, size - 1);
  out[size - 1] = 0;
}

}  // namespace

int ReadInstallPlan(InstallPlan* plan, int modelIndex, int setupMode, const char* appDirectory) {
  // Emptied before the INI is looked up, so a model without one leaves no entries from an earlier
  // call.
  for (int i = 0; i < kMaxDriverEntries; ++i) {
    plan->DriverListTexts[i].Empty();
    plan->DriverSections[i].Empty();
  }
  plan->DriverCount = 0;
  const char* iniName = DriverIniName(modelIndex, setupMode);
  if (iniName == nullptr) return 0;
  plan->IniFileName = iniName;
  GProfile profile(iniName, appDirectory);
  profile.SetSection("Driver");
  for (int n = 1; n <= kMaxDriverEntries; ++n) {
    CString value = profile.GetString(NumberedKey("DriverName%d", n), "");
    // The first missing number ends the list: with only DriverName1 and DriverName3 present,
    // DriverCount is 1.
    if (value.IsEmpty()) break;
    SplitDriverNameEntry(value, plan->DriverListTexts[n - 1], plan->DriverSections[n - 1]);
    ++plan->DriverCount;
  }
  plan->SourcePath = CString(appDirectory) + "\\" + profile.GetString("SourceFilePath", "");
  return 1;
}

int ReadDriverSection(InstallPlan* plan, const char* section, const char* appDirectory, CString* interfaceKinds) {
  plan->LanguageMonitorName.Empty();
  plan->LanguageMonitorDll.Empty();
  for (int i = 0; i < kMaxPortMonitors; ++i) {
    plan->PortMonitorNames[i].Empty();
    plan->PortMonitorBaseNames[i].Empty();
    plan->PortMonitorDlls[i].Empty();
    plan->PortMonitorKinds[i].Empty();
  }
  for (int i = 0; i < kInterfaceKindCount; ++i) interfaceKinds[i].Empty();
  for (int i = 0; i < kMaxWdmPackages; ++i) {
    plan->WdmSysFiles[i].Empty();
    plan->WdmInfFiles[i].Empty();
    plan->WdmFolders[i].Empty();
  }
  for (int i = 0; i < kMaxCopyFiles; ++i) {
    plan->CopyFiles[i].Empty();
    plan->CopySysFiles[i].Empty();
  }

  GProfile profile(plan->IniFileName, appDirectory);
  profile.SetSection(section);
  plan->DriverFile = profile.GetString("DriverFile", "");
  plan->ConfigFile = profile.GetString("ConfigFile", "");
  plan->HelpFile = profile.GetString("HelpFile", "");
  plan->DefaultDataType = profile.GetString("DefaultDataType", "");

  CString monitor = profile.GetString("LanguageMonitor", "");
  if (!monitor.IsEmpty()) SplitMonitorEntry(monitor, plan->LanguageMonitorName, plan->LanguageMonitorDll);

  for (int n = 1; n <= kMaxPortMonitors; ++n) {
    CString value = profile.GetString(NumberedKey("PortMonitor%d", n), "");
    if (value.IsEmpty()) break;
    SplitPortMonitorEntry(value, plan->PortMonitorNames[n - 1], plan->PortMonitorDlls[n - 1],
                          plan->PortMonitorKinds[n - 1]);
    GetNameBeforeDot(plan->PortMonitorDlls[n - 1], plan->PortMonitorBaseNames[n - 1]);
    // The caller's array is indexed like the port monitors, so kInterfaceKindCount must not be
    // smaller than kMaxPortMonitors; both are 10.
    interfaceKinds[n - 1] = plan->PortMonitorKinds[n - 1];
  }

  SplitFileList(profile.GetString("CopyFiles", ""), plan->CopyFiles, kMaxCopyFiles);
  SplitFileList(profile.GetString("CopySysFiles", ""), plan->CopySysFiles, kMaxCopyFiles);

  for (int n = 1; n <= kMaxWdmPackages; ++n) {
    CString value = profile.GetString(NumberedKey("WDM%d", n), "");
    if (value.IsEmpty()) break;
    CString folder, kind;
    SplitWdmEntry(value, plan->WdmSysFiles[n - 1], plan->WdmInfFiles[n - 1], folder, kind);
    plan->WdmFolders[n - 1] = CString(appDirectory) + "\\" + folder;
  }

  profile.SetSection("BARTTF_SEC");
  // A missing or zero BarTTFInst gives 1, and InstallTrueTypeFont then counts an absent font file
  // as success instead of failing.
  plan->SkipMissingFonts = profile.GetInt("BarTTFInst", 0) == 0 ? 1 : 0;
  plan->FontCount = 0;
  for (int n = 1; n <= kMaxFontKeys; ++n) {
    CString value = profile.GetString(NumberedKey("BarTTFInfo%d", n), "");
    // Unlike the numbered lists above, a gap here does not end the reading; FontCount grows only
    // for accepted fonts, so FontEntries has no holes.
    if (value.IsEmpty()) continue;
    int16_t number = 0;
    CString file;
    ReadFontValue(value, &number, &file);
    const char* face = FaceOfNumber(number);
    if (face == nullptr || plan->FontCount >= kMaxFontEntries) continue;
    FontInstallEntry& entry = plan->FontEntries[plan->FontCount++];
    CopyText(entry.file, sizeof(entry.file), file);
    CopyText(entry.face, sizeof(entry.face), face);
  }
  return 1;
}
