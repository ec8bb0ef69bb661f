// The common file dialogs, GetFileTitleW, and the shell's ShellExecuteW.
//
// On Windows this is the SDK (commdlg.h, shellapi.h). On Linux the host
// answers them from a scripted responder that records what was asked
// (host_user.h); nothing is opened or started.
#pragma once

#include "platform/base.h"
#include "platform/user.h"

#include <cstddef>

#ifdef _WIN32

#include <commdlg.h>
#include <shellapi.h>

#else  // Linux host

extern "C" {

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000

QZHOST_API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn);
QZHOST_API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn);
QZHOST_API short WINAPI GetFileTitleW(LPCWSTR lpszFile, LPWSTR Buf, WORD cchSize);
QZHOST_API DWORD WINAPI CommDlgExtendedError();

#define FNERR_BUFFERTOOSMALL 0x3003
#define FNERR_INVALIDFILENAME 0x3002

// Results above 32 mean success.
QZHOST_API HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd);
#define SE_ERR_NOASSOC 31

}  // extern "C"

#endif  // _WIN32

static_assert(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW is 152 bytes");
static_assert(offsetof(OPENFILENAMEW, lpstrFile) == 48, "OPENFILENAMEW.lpstrFile at 48");
static_assert(offsetof(OPENFILENAMEW, Flags) == 96, "OPENFILENAMEW.Flags at 96");

// The ANSI form of ShellExecute, with the shell's file-not-found result.
#ifndef _WIN32

extern "C" {

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8

QZHOST_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                          LPCSTR lpDirectory, INT nShowCmd);

}  // extern "C"

#endif  // !_WIN32
