// The barcode dialog library's stand-in: for each barcode kind K the exports
// GetBarName<K>, Init<K> and ShowDlg<K>. Init<K> fills the kind block with
// values the graphics driver's builders accept; ShowDlg<K> shows a small modal
// dialog of its own with the first few fields of the kind, OK and Cancel.
#include "graphics/barcode/kinds.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/user.h"
#include "platform/wide.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What the driver passes to Init<K> and ShowDlg<K>: the head's resolution.
struct BarcodeParamBlock {
  // Neither Init nor ShowDlg reads the resolutions; they only check that the block pointer is not
  // null, so the defaults are the same dot counts at any resolution.
  uint16_t ResolutionX;
  uint16_t ResolutionY;
  uint16_t Reserved[2];
};
// The caller passes this block by pointer, so its four 16-bit fields must stay packed in 8 bytes.
static_assert(sizeof(BarcodeParamBlock) == 8);

constexpr WORD kDetailDialog = 100;
// Three rows pair labels 201 to 203 with edits 101 to 103. The dialog template needs both controls
// for each row.
constexpr int kFieldRows = 3;
constexpr int kFirstLabel = 201;
constexpr int kFirstEdit = 101;
constexpr uint16_t kUnitDots = 2;
constexpr uint16_t kBarHeightDots = 100;

// Set when the process attaches. ShowDlg passes it to DialogBoxParamW so that the template is
// looked up in this module and not in the host program.
HINSTANCE g_instance = nullptr;

// A host setting for tests: QZBAR_CALL_LOG names a file that gets one line per
// call, the export's name and its result.
WORD Logged(const char* name, WORD result) {
  // The variable is read on every call, so a test can switch logging on or off between calls.
  const char* path = std::getenv("QZBAR_CALL_LOG");
  if (path == nullptr || *path == 0) return result;
  // The file is opened for append and closed again for each line, so a reader sees every finished
  // call. A failed open drops the line but never changes the result.
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %u\n", name, (unsigned)result);
    std::fclose(f);
  }
  return result;
}

void SetDefaults(BarcodeKindBlock* b, uint16_t kind) {
  // Clearing the whole block first means that any field a case below leaves alone is zero,
  // whatever the caller's memory held.
  memset(b, 0, sizeof *b);
  b->BarcodeID = kind;
  b->Rotate = 0;
  b->Unit = kUnitDots;
  switch (kind) {
    case kBarcodeUpcA:
    case kBarcodeJan8:
    case kBarcodeJan13:
      b->GuideKind = {3, kBarHeightDots, 0};
      break;
    case kBarcodeUpcE:
    case kBarcodeCode93:
    case kBarcodeCode128:
    case kBarcodeBook2:
    case kBarcodeBook5:
      b->LinearKind = {3, kBarHeightDots};
      break;
    case kBarcodeUcc128:
      b->Ucc128Kind = {3, kBarHeightDots, 0};
      break;
    case kBarcodeCode39:
    case kBarcodeInt25:
    case kBarcodeInd25:
    case kBarcodeMat25:
    case kBarcodeNw7:
      b->RatioKind = {3, kBarHeightDots, 1, 3, 6, 3, 6, 3};
      break;
    case kBarcodeCustom:
      b->PostalKind.ZipSize = kBarcodeCustomZipBytes;
      // The literal is 8 bytes with its terminator, so the copy stays inside it only while
      // kBarcodeCustomZipBytes is at most 8.
      memcpy(b->PostalKind.ZipCode, "0000000", kBarcodeCustomZipBytes);
      break;
    case kBarcodeQr1:
    case kBarcodeQr2:
    case kBarcodeQrMicro:
      b->QrKind = {1, 4, 0, 0, 0, 0, 0, 0};
      break;
    case kBarcodePdf417:
      b->Pdf417Kind = {3, 9, 1, 0, 0, 0};
      break;
    case kBarcodeMaxiCode:
      b->MaxiCodeKind.CodeType = 4;
      b->MaxiCodeKind.ServiceCode = 1;
      b->MaxiCodeKind.CountryCode = 1;
      // ZipSize and ZipCode go together: a size of 1 covers the single '0' stored next.
      b->MaxiCodeKind.ZipSize = 1;
      b->MaxiCodeKind.ZipCode[0] = '0';
      break;
    case kBarcodeEcc:
      b->EccKind = {4, 4, 0, 0};
      break;
    case kBarcodeMicroPdf417:
      b->MicroPdf417Kind = {3, 9, 1, 4, 0};
      break;
    case kBarcodeRss:
      b->RssKind = {3, kBarHeightDots, 0, 0};
      break;
    case kBarcodeSqr:
      b->SqrKind.ErrCollectLebel = 1;
      b->SqrKind.CellSize = 4;
      break;
    // An unlisted kind still gets its BarcodeID and Unit, with everything else zero.
    default:
      break;
  }
}

// The kind's first few 16-bit fields, which the dialog offers.
int EditableFields(uint16_t kind, const BarcodeKindField** out) {
  int count = 0;
  const BarcodeKindField* fields = BarcodeKindFields(kind, &count);
  // n counts accepted fields and i counts table entries. If the second of four entries has Bytes
  // set, the rows get entries 0, 2 and 3. ShowFields and StoreFields both select through this
  // function, so row i means the same field when shown and when stored.
  int n = 0;
  for (int i = 0; i < count && n < kFieldRows; ++i) {
    if (!fields[i].Bytes) out[n++] = &fields[i];
  }
  return n;
}

struct DetailState {
  // Points at ShowDlg's local copy, which outlives the dialog because DialogBoxParamW returns only
  // after it has closed.
  BarcodeKindBlock* block;
  uint16_t kind;
  const WCHAR* title;
};

void ShowFields(HWND dialog, const DetailState& s) {
  const BarcodeKindField* fields[kFieldRows] = {};
  int n = EditableFields(s.kind, fields);
  SetWindowTextW(dialog, s.title);
  for (int i = 0; i < kFieldRows; ++i) {
    HWND label = GetDlgItem(dialog, kFirstLabel + i);
    HWND edit = GetDlgItem(dialog, kFirstEdit + i);
    // A kind with fewer than three editable fields leaves rows over, and fields[i] is null there,
    // so the row is hidden before anything reads it.
    if (i >= n) {
      ShowWindow(label, SW_HIDE);
      ShowWindow(edit, SW_HIDE);
      continue;
    }
    WCHAR text[40] = {};
    // Stopping at 39 characters keeps the last element of the zeroed buffer as terminator. The
    // cast through unsigned char stops a byte above 0x7F from being sign-extended.
    for (int c = 0; c < 39 && fields[i]->Name[c] != 0; ++c) text[c] = (WCHAR)(unsigned char)fields[i]->Name[c];
    SetWindowTextW(label, text);
    uint16_t value = 0;
    // Offset counts bytes from the start of the block, so the value is copied out by bytes and
    // needs no particular alignment.
    memcpy(&value, (const uint8_t*)s.block + fields[i]->Offset, sizeof value);
    SetDlgItemInt(dialog, kFirstEdit + i, value, FALSE);
  }
}

void StoreFields(HWND dialog, const DetailState& s) {
  const BarcodeKindField* fields[kFieldRows] = {};
  int n = EditableFields(s.kind, fields);
  for (int i = 0; i < n; ++i) {
    BOOL ok = FALSE;
    UINT value = GetDlgItemInt(dialog, kFirstEdit + i, &ok, FALSE);
    // An empty, non-numeric or too large entry leaves the old value of that field and the other
    // rows are still stored. Without the range test, 70000 would be cut to 4464.
    if (!ok || value > 0xFFFF) continue;
    uint16_t v = (uint16_t)value;
    memcpy((uint8_t*)s.block + fields[i]->Offset, &v, sizeof v);
  }
}

INT_PTR CALLBACK DetailDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // Keeps the DetailState pointer with the window, since later messages do not carry it.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      ShowFields(dialog, *(const DetailState*)lParam);
      return TRUE;
    case WM_COMMAND: {
      auto* s = (const DetailState*)GetWindowLongPtrW(dialog, DWLP_USER);
      // The pointer is null until WM_INITDIALOG has stored it, so an early command cannot reach
      // StoreFields.
      if (LOWORD(wParam) == IDOK && s != nullptr) {
        // The edits must be read before EndDialog, while the dialog's controls still exist.
        StoreFields(dialog, *s);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

WORD GetName(const WCHAR* name, char* out) {
  if (out == nullptr) return 0;
  // The caller's buffer is 96 bytes: 95 and the terminator.
  int n = WideCharToMultiByte(932, 0, name, -1, out, 95, nullptr, nullptr);
  // With a length of -1 the count includes the terminator: "UPC-A" gives n = 6, and the extra zero
  // goes harmlessly after the one already written. A failed conversion gives n = 0 and so an empty
  // name, though the function still returns 1.
  out[n > 0 ? (n < 95 ? n : 95) : 0] = 0;
  return 1;
}

WORD Init(void* block, const BarcodeParamBlock* params, uint16_t kind) {
  if (block == nullptr || params == nullptr) return 0;
  // The block must have room for a whole BarcodeKindBlock, because SetDefaults clears all of it.
  SetDefaults((BarcodeKindBlock*)block, kind);
  return 1;
}

WORD ShowDlg(void* block, const BarcodeParamBlock* params, DWORD window, uint16_t kind, const WCHAR* name) {
  if (block == nullptr || params == nullptr) return 0;
  // The dialog edits a copy; the caller's block changes only on OK.
  BarcodeKindBlock copy;
  memcpy(&copy, block, sizeof copy);
  WCHAR title[80] = {};
  WideCopy(title, 80, name);
  WideAppend(title, 80, WSTR(" 詳細設定"));
  DetailState state = {&copy, kind, title};
  // The driver hands the window over as a 32-bit value, which is widened to pointer size before it
  // becomes the owner handle.
  INT_PTR result = DialogBoxParamW(g_instance, MAKEINTRESOURCEW(kDetailDialog), (HWND)(ULONG_PTR)window,
                                   DetailDialogProc, (LPARAM)&state);
  // DialogBoxParamW gives -1 or 0 when it cannot show the dialog, so a failure is handled like
  // Cancel and the caller's block stays as it was.
  if (result != IDOK) return 0;
  memcpy(block, &copy, sizeof copy);
  return 1;
}

}  // namespace

// K is pasted into the export names and also turned into the logged text, so UPCA yields
// GetBarNameUPCA, InitUPCA and ShowDlgUPCA. The window argument of Init is accepted but not used.
#define QZ_BARCODE_KIND(K, kind, name)                                                                         \
  QZ_EXPORT WORD WINAPI GetBarName##K(char* out) { return Logged("GetBarName" #K, GetName(WSTR(name), out)); } \
  QZ_EXPORT WORD WINAPI Init##K(void* block, const BarcodeParamBlock* params, DWORD window) {                  \
    return Logged("Init" #K, Init(block, params, kind));                                                       \
  }                                                                                                            \
  QZ_EXPORT WORD WINAPI ShowDlg##K(void* block, const BarcodeParamBlock* params, DWORD window) {               \
    return Logged("ShowDlg" #K, ShowDlg(block, params, window, kind, WSTR(name)));                             \
  }

extern "C" {

QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) g_instance = hModule;
  return TRUE;
}

// The first argument must match the name callers look up, letter case included, as in Book2 beside
// UPCA. The last is the display name, which also starts the dialog title.
QZ_BARCODE_KIND(UPCA, kBarcodeUpcA, "UPC-A")
QZ_BARCODE_KIND(UPCE, kBarcodeUpcE, "UPC-E")
QZ_BARCODE_KIND(JAN8, kBarcodeJan8, "JAN-8")
QZ_BARCODE_KIND(JAN13, kBarcodeJan13, "JAN-13")
QZ_BARCODE_KIND(CODE39, kBarcodeCode39, "CODE39")
QZ_BARCODE_KIND(CODE93, kBarcodeCode93, "CODE93")
QZ_BARCODE_KIND(CODE128, kBarcodeCode128, "CODE128")
QZ_BARCODE_KIND(UCC128, kBarcodeUcc128, "UCC/EAN128")
QZ_BARCODE_KIND(INT25, kBarcodeInt25, "ITF")
QZ_BARCODE_KIND(IND25, kBarcodeInd25, "INDUSTRIAL 2of5")
QZ_BARCODE_KIND(MAT25, kBarcodeMat25, "MATRIX 2of5")
QZ_BARCODE_KIND(NW7, kBarcodeNw7, "NW-7")
QZ_BARCODE_KIND(CUSTOM, kBarcodeCustom, "カスタマバーコード")
QZ_BARCODE_KIND(RSS, kBarcodeRss, "RSS")
QZ_BARCODE_KIND(Book2, kBarcodeBook2, "Book 2")
QZ_BARCODE_KIND(Book5, kBarcodeBook5, "Book 5")
QZ_BARCODE_KIND(QR1, kBarcodeQr1, "QR Model 1")
QZ_BARCODE_KIND(QR2, kBarcodeQr2, "QR Model 2")
QZ_BARCODE_KIND(QRM, kBarcodeQrMicro, "Micro QR")
QZ_BARCODE_KIND(PDF417, kBarcodePdf417, "PDF417")
QZ_BARCODE_KIND(MAXI, kBarcodeMaxiCode, "MaxiCode")
QZ_BARCODE_KIND(ECC, kBarcodeEcc, "ECC200")
QZ_BARCODE_KIND(MPDF417, kBarcodeMicroPdf417, "Micro PDF417")
QZ_BARCODE_KIND(SQR, kBarcodeSqr, "SQR")

}  // extern "C"
