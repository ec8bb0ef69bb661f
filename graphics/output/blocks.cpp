// Job and page command blocks: job start, page start, page end, job end, and
// the positioning that the image and text commands share.
#include "graphics/output/append.h"
#include "graphics/output/blocks.h"

#include "graphics/output/packets.h"
#include "platform/registry.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/papers.h"
#include "settings/printer_data.h"
#include "settings/tables.h"
#include "settings/text.h"

#include <cstring>
#include <iterator>

namespace {

constexpr UINT kJobNameCodePage = kCodePageShiftJis;
// Also sizes the conversion buffer in ToCutName, so the chars passed there must not exceed this
// value.
constexpr int kJobNameChars = 32;
constexpr int kOverlayNameChars = 16;
// Counts name bytes without the terminator; the name buffers below therefore add one.
constexpr int kNameCutBytes = 16;
constexpr int kMaxLabelLengthDots = 3600;
constexpr int kMaxLabelWidthDots = 1248;

char SignOf(int v) { return v < 0 ? '-' : '+'; }
// Used with SignOf, because the commands print the sign as a separate character: -5 becomes '-'
// and 005 under %03d.
int Magnitude(int v) { return v < 0 ? -v : v; }

// CutNum counts labels per cut; below 1 it means a cut after every label.
int EffectiveCutNum(const DriverSettings* settings) {
  const int n = settings->DevMode.CutNum;
  return n < 1 ? 1 : n;
}

// Doubles the count for double-sided labels: CutNum 3 gives 6. A CutNum of 0 still gives at least
// 1, which SendCutCommand needs for its modulus.
int CutPeriod(const DriverSettings* settings) {
  return EffectiveCutNum(settings) * (settings->DevMode.Double == kDoubleSided ? 2 : 1);
}

// Length of the first 15 or 16 bytes of a code-page-932 text that end on a
// whole character: 15 when a double-byte character starts at byte 15. The
// characters are walked from the start, so a trail byte at 15 is not mistaken
// for a lead byte.
int CutToWholeCharacter(const char* text) {
  int i = 0;
  while (i < kNameCutBytes - 1 && text[i] != 0) i += IsShiftJisLeadByte((uint8_t)text[i]) ? 2 : 1;
  // i reaches 16 when a double-byte character fills bytes 14 and 15, and all 16 bytes are kept.
  // Only a lead byte at 15 itself shortens the cut.
  int cut = (i == kNameCutBytes - 1 && IsShiftJisLeadByte((uint8_t)text[i])) ? kNameCutBytes - 1 : kNameCutBytes;
  const int length = (int)std::strlen(text);
  return length < cut ? length : cut;
}

// The first chars characters of name in code page 932, cut by the rule above.
void ToCutName(const WCHAR* name, int chars, char* out) {
  // Room for two bytes per character, so the conversion never runs short.
  char converted[kJobNameChars * 2 + 2];
  const int wideLength = (int)WideLengthN(name, (size_t)chars);
  if (wideLength == 0) {
    out[0] = 0;
    return;
  }
  WideToMultiByteText(name, wideLength, converted, (int)sizeof converted, kJobNameCodePage);
  // Limits the scan to 32 bytes. The cut keeps at most 16, so nothing that could be kept is lost.
  converted[kJobNameChars] = 0;
  const int cut = CutToWholeCharacter(converted);
  std::memcpy(out, converted, (size_t)cut);
  out[cut] = 0;
}

// Reads the printer's own PRO value. A key that cannot be opened, a failed query or a value that
// is not four bytes long gives the default.
DWORD ReadStatusProtocol(const PDEV* pdev) {
  WCHAR path[400];
  WideCopy(path, std::size(path), WSTR("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\"));
  WideAppend(path, std::size(path), pdev->PrinterName);
  WideAppend(path, std::size(path), WSTR("\\PrinterDriverData"));
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return kStatusProtocolDefault;
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  const LONG status = RegQueryValueExW(key, WSTR("PRO"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // Closed before the status is examined, so both returns below leave no open key.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size != sizeof value) return kStatusProtocolDefault;
  return value;
}

}  // namespace

void BeginCommandBlock(PDEV* pdev) { AppendCommandText(pdev, ESC "A"); }

void EndCommandBlock(PDEV* pdev) { AppendCommandText(pdev, ESC "Z"); }

void SendStatusProtocolId(PDEV* pdev, DriverSettings* settings) {
  // The value is stored back into the settings, which is why they are not const here. Only the low
  // 16 bits survive: 0x00010002 is kept as 2.
  settings->DevMode.PRO = (int16_t)(ReadStatusProtocol(pdev) & 0xFFFF);
  if (settings->DevMode.PRO != kStatusProtocolDefault) AppendCommandText(pdev, ESC "ID*****");
}

void SendDoubleCutMode(PDEV* pdev, const DriverSettings* settings) {
  AppendCommandText(pdev, settings->DevMode.Double == kDoubleSided ? ESC "AS1" : ESC "AS2");
}

void SendSpeed(PDEV* pdev, const DriverSettings* settings) {
  const int speed = settings->DevMode.PrintSpeed;
  // Without a CS command the printer's own speed setting stays in force.
  if (speed == kSpeedPrinterSetting) return;
  char code[12] = "0";
  GetChoiceCode(SpeedTable, speed, code);
  // Limits the code to 10 characters, so the command takes at most 14 bytes with its terminator
  // and fits the buffer.
  code[10] = 0;
  char command[24];
  AppendCommand(pdev, command, FormatStringA(command, ESC "CS%s", code));
}

void SendDensity(PDEV* pdev, const DriverSettings* settings) {
  PaperEntry paper;
  GetCurrentPaperEntry(&paper, settings);
  // One command carries both level and range pairs, so a printer setting in either kind suppresses
  // the whole command.
  if (paper.PaperKind == kPaperKindPrinterSetting || paper.PaperKind2 == kPaperKindPrinterSetting) return;
  char level[12] = "0";
  char range[12] = "A";
  char level2[12] = "0";
  char range2[12] = "A";
  GetChoiceCode(DarknessLevelTable, paper.Thickness, level);
  GetNamedChoiceCode(nullptr, paper.PaperKind, range);
  GetChoiceCode(DarknessLevelTable, paper.Thickness2, level2);
  GetNamedChoiceCode(nullptr, paper.PaperKind2, range2);
  // Only the first character of each code is used. The array has seven bytes and no terminator, so
  // its length comes from sizeof.
  const char command[] = {ESC[0], '#', 'E', level[0], range[0], level2[0], range2[0]};
  AppendCommand(pdev, command, (int)sizeof command);
}

// Sends the vertical and horizontal pair twice, once for each set of base offsets. Offsets of 12
// and -5 in the first set print as V+012H-005.
void SendBaseOffsets(PDEV* pdev, const DriverSettings* settings) {
  const DriverDevMode& dm = settings->DevMode;
  char command[64];
  AppendCommand(
      pdev, command,
      FormatStringA(command, ESC "A3V%c%03dH%c%03dV%c%03dH%c%03d", SignOf(dm.VerticalBase), Magnitude(dm.VerticalBase),
                    SignOf(dm.HorizonBase), Magnitude(dm.HorizonBase), SignOf(dm.VerticalBase2),
                    Magnitude(dm.VerticalBase2), SignOf(dm.HorizonBase2), Magnitude(dm.HorizonBase2)));
}

// PO3 is sent for every mechanism. A tear-off unit gets PO2 before it and a cutter PO0; a
// CutOffset of -3 prints as PO0-03.
void SendPitchOffsets(PDEV* pdev, const DriverSettings* settings) {
  const DriverDevMode& dm = settings->DevMode;
  const int mecha = settings->Printer.Mecha;
  char command[32];
  if (mecha == kMechaTearOff) {
    AppendCommand(pdev, command,
                  FormatStringA(command, ESC "PO%d%c%02d", 2, SignOf(dm.TearOffset), Magnitude(dm.TearOffset)));
  } else if (mecha == kMechaCutter || mecha == kMechaCutWhilePrinting) {
    AppendCommand(pdev, command,
                  FormatStringA(command, ESC "PO%d%c%02d", 0, SignOf(dm.CutOffset), Magnitude(dm.CutOffset)));
  }
  AppendCommand(pdev, command,
                FormatStringA(command, ESC "PO3%c%02d", SignOf(dm.PitchOffset), Magnitude(dm.PitchOffset)));
}

void SendLabelSize(PDEV* pdev, const DriverSettings* settings) {
  const int d = settings->Printer.HeadDensity;
  const bool landscape = settings->DevMode.Orient == DMORIENT_LANDSCAPE;
  // The label length runs in the feed direction, the page's height in portrait.
  const int length = landscape ? pdev->Paper.PageWidth : pdev->Paper.PageHeight;
  const int width = landscape ? pdev->Paper.PageHeight : pdev->Paper.PageWidth;
  // Adding 127, half the divisor, rounds to the nearest dot. A HeadDensity of 203 gives a minimum
  // of 8 and maxima of 2398 and 831; at 600 the fixed caps apply instead, 3600 and 1248. Sizes
  // outside the range are clamped, not rejected, which keeps both fields at four digits.
  const int lo = (d * 10 + 127) / 254;
  int lengthHi = (d * 3000 + 127) / 254;
  if (lengthHi > kMaxLabelLengthDots) lengthHi = kMaxLabelLengthDots;
  int widthHi = (d * 1040 + 127) / 254;
  if (widthHi > kMaxLabelWidthDots) widthHi = kMaxLabelWidthDots;
  char command[32];
  AppendCommand(
      pdev, command,
      FormatStringA(command, ESC "A1%04d%04d", ClampToRange(length, lo, lengthHi), ClampToRange(width, lo, widthHi)));
}

void SendQuantity(PDEV* pdev) {
  char command[24];
  AppendCommand(pdev, command, FormatStringA(command, ESC "Q%u", (unsigned)pdev->Job.CopyCount));
}

void SendCutCommand(PDEV* pdev, const DriverSettings* settings) {
  const DriverDevMode& dm = settings->DevMode;
  // A nonzero ControlCut leaves cutting out of the page entirely, not even sending the explicit
  // zero below.
  if (dm.ControlCut != 0) return;
  char command[24];
  if (dm.Cutting == 0) {
    AppendCommand(pdev, command, FormatStringA(command, ESC "~%04d", 0));
  } else if (pdev->Job.CopyCount == 1) {
    // With a single copy the driver decides label by label: at a period of 3, a CutCounter of 6
    // sends 1 and a counter of 7 sends 0.
    const int cut = pdev->CutCounter % (uint32_t)CutPeriod(settings) == 0 ? 1 : 0;
    AppendCommand(pdev, command, FormatStringA(command, ESC "~%04d", cut));
  } else {
    // With any other copy count one command stands for several labels, so the period itself is
    // sent: CutNum 3 on double-sided labels gives CT0006.
    AppendCommand(pdev, command, FormatStringA(command, ESC "CT%04d", CutPeriod(settings)));
  }
}

void SendKC1Command(PDEV* pdev) { AppendCommandText(pdev, ESC "KC1"); }

void SendJobName(PDEV* pdev) {
  char name[kNameCutBytes + 1];
  ToCutName(pdev->DocumentName, kJobNameChars, name);
  char command[kNameCutBytes + 8];
  AppendCommand(pdev, command, FormatStringA(command, ESC "WK%s", name));
}

void SendRotation(PDEV* pdev) {
  const DriverDevMode& dm = pdev->Settings.DevMode;
  // The digit adds 1 for any orientation but portrait and 2 for Flip, so a flipped landscape page
  // sends 3.
  const char command[] = {ESC[0], '%', (char)('0' + (dm.Orient != DMORIENT_PORTRAIT ? 1 : 0) + (dm.Flip != 0 ? 2 : 0))};
  AppendCommand(pdev, command, (int)sizeof command);
}

void ResetRotation(PDEV* pdev) {
  const DriverDevMode& dm = pdev->Settings.DevMode;
  // A portrait page without Flip has already sent digit 0 in SendRotation and needs no reset.
  if (dm.Orient == DMORIENT_LANDSCAPE || dm.Flip != 0) AppendCommandText(pdev, ESC "%0");
}

void SendOverlayRecall(PDEV* pdev, const DriverSettings* settings) {
  char command[24];
  AppendCommand(pdev, command, FormatStringA(command, ESC "/%02d", (int)settings->DevMode.CallKey));
}

void SendOverlayStore(PDEV* pdev, const DriverSettings* settings) {
  char name[kNameCutBytes + 1];
  // Up to 16 characters are read but at most 16 bytes kept, so a comment made of double-byte
  // characters is cut to 8.
  ToCutName(settings->DevMode.SaveComment, kOverlayNameChars, name);
  char command[kNameCutBytes + 24];
  AppendCommand(pdev, command, FormatStringA(command, ESC "&%02d%s", (int)settings->DevMode.SaveKey, name));
}

void SendRE0Command(PDEV* pdev) { AppendCommandText(pdev, ESC "RE0"); }

void SendNCCommand(PDEV* pdev) { AppendCommandText(pdev, ESC "NC"); }

void SendTKCommand(PDEV* pdev) { AppendCommandText(pdev, ESC "TK"); }

bool SendJobStart(PDEV* pdev) {
  // An overlay-store job sends no settings block; skipping it counts as success.
  if (pdev->OverlayStore) return true;
  DriverSettings* settings = &pdev->Settings;
  pdev->PacketType = kPacketData;
  BeginCommandBlock(pdev);
  SendStatusProtocolId(pdev, settings);
  SendDoubleCutMode(pdev, settings);
  SendSpeed(pdev, settings);
  SendDensity(pdev, settings);
  SendBaseOffsets(pdev, settings);
  SendPitchOffsets(pdev, settings);
  SendLabelSize(pdev, settings);
  EndCommandBlock(pdev);
  // Flushed here because SendPageStart changes PacketType next, and the settings belong to a data
  // packet.
  return FlushOutput(pdev);
}

bool SendPageStart(PDEV* pdev) {
  // Set before the page's first commands are appended. This function does not flush, so they wait
  // in the buffer with what follows.
  pdev->PacketType = kPacketPageStart;
  BeginCommandBlock(pdev);
  SendJobName(pdev);
  SendKC1Command(pdev);
  // The block stays open: the page's text and image follow inside it.
  return true;
}

bool SendPageEnd(PDEV* pdev) {
  const DriverSettings* settings = &pdev->Settings;
  // Storing an overlay replaces the recall, quantity and cut commands.
  if (pdev->OverlayStore) {
    SendOverlayStore(pdev, settings);
    SendOverlayMessagePacket(pdev);
  } else {
    if (pdev->OverlayRecall) SendOverlayRecall(pdev, settings);
    SendQuantity(pdev);
    SendCutCommand(pdev, settings);
  }
  // Closes the block that SendPageStart opened, so the two must be called in pairs.
  EndCommandBlock(pdev);
  return FlushOutput(pdev);
}

bool SendJobEnd(PDEV* pdev) {
  if (pdev->OverlayStore) return true;
  const DriverSettings* settings = &pdev->Settings;
  const DriverDevMode& dm = settings->DevMode;
  const int mecha = settings->Printer.Mecha;
  if (mecha == kMechaContinuous || mecha == kMechaCutter || mecha == kMechaCutWhilePrinting) {
    pdev->PacketType = kPacketJobEnd;
    BeginCommandBlock(pdev);
    SendRE0Command(pdev);
    EndCommandBlock(pdev);
    // The end cut goes in a block of its own after RE0, and a nonzero ControlCut suppresses it.
    // The tear-off branch below looks only at EndTear.
    if (dm.EndCut == kEndCutOn && dm.ControlCut == 0) {
      BeginCommandBlock(pdev);
      SendNCCommand(pdev);
      EndCommandBlock(pdev);
    }
  } else if (mecha == kMechaTearOff) {
    pdev->PacketType = kPacketJobEnd;
    BeginCommandBlock(pdev);
    SendRE0Command(pdev);
    EndCommandBlock(pdev);
    if (dm.EndTear == kEndTearOn) {
      BeginCommandBlock(pdev);
      SendTKCommand(pdev);
      EndCommandBlock(pdev);
    }
  } else {
    // Other mechanisms send nothing at job end, and PacketType keeps its value.
    return true;
  }
  return FlushOutput(pdev);
}

bool CloseJobPacket(PDEV* pdev) {
  const DriverDevMode& dm = pdev->Settings.DevMode;
  if (pdev->OverlayStore || dm.ControlCut != 0 || dm.EndCut == 0) return true;
  // With cutting on, the flush happens only for single copies whose counter is not at a multiple
  // of the cut count: for CutNum 3, a counter of 6 returns here and 7 goes on. With Cutting at 0
  // it always goes on.
  if (dm.Cutting != 0 &&
      (pdev->Job.CopyCount != 1 || pdev->CutCounter % (uint32_t)EffectiveCutNum(&pdev->Settings) == 0)) {
    return true;
  }
  pdev->PacketType = kPacketJobEnd;
  return FlushOutput(pdev);
}

// Printer coordinates start at 1: dots 0 gives V1, while 65535 wraps to -1 and gives V0.
// FormatDecimal adds the terminator that the memcpy leaves out.
int FormatVerticalPosition(char* buffer, int dots) {
  memcpy(buffer, ESC "V", 2);
  return 2 + FormatDecimal(buffer + 2, (int)(int16_t)dots + 1);
}

int FormatHorizontalPosition(char* buffer, int dots) {
  memcpy(buffer, ESC "H", 2);
  return 2 + FormatDecimal(buffer + 2, (int)(int16_t)dots + 1);
}

// x and y are both input and output; BuildImageCommand passes the run's left edge and its first
// row.
void ComputeImagePosition(PDEV* pdev, int32_t* x, int32_t* y) {
  const PaperEntry& paper = pdev->PaperDots;
  const DriverDevMode& dm = pdev->Settings.DevMode;
  const int w = paper.LabelWidth;
  const int h = paper.LabelHeight;
  const int gap = paper.GapSize;
  const int wmax = pdev->MaxLabelWidth;
  int width = w;
  int left = paper.PrintableLeft;
  // A label wider than the head is centred on it.
  if (w > wmax) {
    width = wmax;
    // Takes half the excess, rounded up, off the left margin. For a width of 1001 on an 832-dot
    // head that is 85, so a margin of 100 becomes 15 and one of 50 stops at 0.
    left -= (w - wmax + 1) / 2;
    if (left < 0) left = 0;
  }
  // Both sums are taken before *x or *y is written, because the quarter-turn cases swap the axes.
  const int px = left + *x;
  const int py = paper.PrintableTop + *y;
  const bool gapRule = dm.Position == kPositionByPrintableArea && (dm.PlacementMode == 0 || dm.PlacementMode == 1);
  switch (pdev->RotationCode) {
    case 1:
      *x = py;
      *y = h - px - 1;
      break;
    case 2: {
      *x = width - px - 1;
      // The gap is taken off only under gapRule, and the result stops at 0. With h 800, gap 24 and
      // py 780 the value would be -5 and becomes 0; without the rule it is 19.
      int v = gapRule ? h - gap - py - 1 : h - py - 1;
      if (gapRule && v < 0) v = 0;
      *y = v;
      // Pulls a position exactly at the limit back to the last dot, 1247.
      if (*x == kMaxLabelWidthDots) *x = kMaxLabelWidthDots - 1;
      break;
    }
    case 3: {
      *x = width - py - 1;
      int v = gapRule ? px - gap : px;
      if (gapRule && v < 0) v = 0;
      *y = v;
      break;
    }
    default:
      *x = px;
      *y = py;
      break;
  }
}

// Takes an unsigned byte, so callers cast their char first; a negative char would otherwise not
// compare as a value from 128 up.
bool IsShiftJisLeadByte(uint8_t byte) { return IsDBCSLeadByteEx(932, byte) != FALSE; }
