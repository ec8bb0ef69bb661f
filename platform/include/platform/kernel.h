// Kernel services: last error, memory, critical sections, files, code pages,
// version queries, time and process identity.
//
// On Windows this is the SDK (windows.h through base.h). On Linux these are our
// own declarations with the x64 Windows layouts, implemented by libqzhost.
#pragma once

#include "platform/base.h"

#ifdef _WIN32

// The SDK's records must have the same sizes as those the Linux branch declares and asserts below,
// so code that stores or passes them by size behaves alike in both builds.
static_assert(sizeof(CRITICAL_SECTION) == 40, "x64 CRITICAL_SECTION");
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "x64 OSVERSIONINFOEXW");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "x64 OSVERSIONINFOEXA");

#else  // Linux host

#include <cstddef>

// Error codes the kernel services add to those of base.h.
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_DIRECTORY
// The L suffix makes these constants 64 bits wide on x64 Linux but 32 bits on Windows. Comparing
// one with the DWORD from GetLastError still works, because the DWORD widens without changing
// value.
#define ERROR_DIRECTORY 267L
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112L
#endif
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif

// The same 64-bit type that VerSetConditionMask returns, so its result goes into
// VerifyVersionInfoW or VerifyVersionInfoA without narrowing and no condition bits are lost.
typedef ULONGLONG DWORDLONG;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
// 4 bytes of length, 4 of padding, an 8-byte pointer, the 4-byte BOOL and 4 of tail padding make
// 24.
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24);

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  // Two views of the same 8 bytes. As a file position the halves combine as OffsetHigh * 2^32 +
  // Offset, so position 0x100000010 is OffsetHigh 1 and Offset 0x10. Storing Pointer overwrites
  // both halves.
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;
static_assert(sizeof(OVERLAPPED) == 32);

// Critical section: the x64 Windows record. The host keeps its lock state in
// these fields, so a zero-filled record is an unlocked section and Delete
// releases nothing.
typedef struct _RTL_CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
// 8 + 4 + 4 + 8 + 8 + 8 = 40, with no padding. Any lock state the host needs has to fit in these
// fields, since callers embed the record in their own structures.
static_assert(sizeof(CRITICAL_SECTION) == 40);
static_assert(offsetof(CRITICAL_SECTION, LockCount) == 8);
static_assert(offsetof(CRITICAL_SECTION, OwningThread) == 16);

// Version records.
typedef struct _OSVERSIONINFOW {
  // Under the Win32 contract the caller fills this in before GetVersionExW; it tells the plain
  // record (276) from the extended one (284), and so how much may be written.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;
// Five DWORDs (20 bytes) plus 128 two-byte characters (256) make 276. This holds only while WCHAR
// is 16 bits; Linux's own 4-byte wchar_t would give 532.
static_assert(sizeof(OSVERSIONINFOW) == 276);

// Repeats the fields of OSVERSIONINFOW in the same order before adding its own. GetVersionExW
// takes the plain pointer type, so callers cast this record to it, and the shared part must stay
// identical.
typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
// The added fields start exactly where the plain record ends, at 276; three WORDs later, at 282,
// comes wProductType.
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
// The ANSI text takes 128 bytes instead of 256, so the record is 20 + 128 = 148 bytes and is not
// interchangeable with the wide one.
static_assert(sizeof(OSVERSIONINFOA) == 148);

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;
static_assert(sizeof(OSVERSIONINFOEXA) == 156);
static_assert(offsetof(OSVERSIONINFOEXA, wProductType) == 154);

// The unsuffixed names mean the wide records here, whether or not UNICODE is defined, so they pair
// with the W functions only.
typedef OSVERSIONINFOW OSVERSIONINFO;
typedef OSVERSIONINFOEXW OSVERSIONINFOEX;

// Bits naming the fields to compare. They are ORed together for the dwTypeMask of
// VerifyVersionInfoW, and each field named there also needs a condition set through
// VerSetConditionMask.
#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080

// Comparison codes, not bits: 3 is "greater or equal", not a union of flags. VER_AND and VER_OR
// apply to the suite mask, where the other codes apply to the numeric fields.
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

// Evaluates mask twice and assigns to it, so pass a plain variable, initialised to 0 before the
// first use. One use adds one field's condition and keeps those already set.
#define VER_SET_CONDITION(mask, type, cond) ((mask) = VerSetConditionMask((mask), (type), (cond)))

// Memory.
#define GMEM_FIXED 0x0000
// A moveable allocation yields a handle, not an address: GlobalLock gives the pointer to use, and
// GlobalUnlock balances it.
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// The LMEM values equal their GMEM counterparts, so LPTR and GPTR are both 0x0040, and LHND and
// GHND both 0x0042.
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
// Zeroing is 0x8 for the heap functions but 0x40 for GlobalAlloc and LocalAlloc; the two flag sets
// must not be mixed.
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010

// Files.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// Exactly one of these is passed, as they are numbers and not flags. CREATE_NEW fails if the file
// exists, OPEN_EXISTING and TRUNCATE_EXISTING fail if it does not, and CREATE_ALWAYS discards old
// contents.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
// All bits are set, so a test such as attributes & FILE_ATTRIBUTE_DIRECTORY would succeed for a
// path that could not be queried. Compare with this value before testing any bit.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_OVERLAPPED 0x40000000
// This and FILE_FLAG_OVERLAPPED share their values with GENERIC_READ and GENERIC_WRITE. They
// belong in CreateFile's dwFlagsAndAttributes, not in dwDesiredAccess.
#define FILE_FLAG_WRITE_THROUGH 0x80000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// Also a possible low half of a real size, for example that of a file of 0xFFFFFFFF bytes. When
// the high half is requested, only GetLastError tells the two apart; the same goes for
// INVALID_SET_FILE_POINTER.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// Code pages.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

extern "C" {

// Last error (per thread).
QZHOST_API DWORD WINAPI GetLastError(void);
QZHOST_API void WINAPI SetLastError(DWORD dwErrCode);

// Global and local memory (the same allocator, as on Windows).
QZHOST_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// On failure the result is NULL and the old block stays allocated, so keep the old handle until
// the call has succeeded or the block leaks.
QZHOST_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// Returns NULL on success and the handle itself on failure, the reverse of the allocating calls.
QZHOST_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
QZHOST_API LPVOID WINAPI GlobalLock(HGLOBAL hMem);
// FALSE is also the normal result when the last lock is released; GetLastError then gives 0,
// whereas a real failure leaves an error code.
QZHOST_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
QZHOST_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
QZHOST_API HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);

QZHOST_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
QZHOST_API HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
QZHOST_API HLOCAL WINAPI LocalFree(HLOCAL hMem);
QZHOST_API LPVOID WINAPI LocalLock(HLOCAL hMem);
QZHOST_API BOOL WINAPI LocalUnlock(HLOCAL hMem);
QZHOST_API SIZE_T WINAPI LocalSize(HLOCAL hMem);

// Heaps.
QZHOST_API HANDLE WINAPI GetProcessHeap(void);
QZHOST_API HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
QZHOST_API BOOL WINAPI HeapDestroy(HANDLE hHeap);
QZHOST_API LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
QZHOST_API LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
QZHOST_API BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
QZHOST_API SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);

// Critical sections.
QZHOST_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
QZHOST_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
QZHOST_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// The owning thread may enter again without blocking, but must leave as many times as it entered
// before another thread can get in.
QZHOST_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
QZHOST_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
QZHOST_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Files on the host root's drive tree.
QZHOST_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Both CreateFile forms report failure as INVALID_HANDLE_VALUE, not NULL, so a plain null check
// misses it.
QZHOST_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reading at the end of a file succeeds with a count of 0, so a read loop must check the count as
// well as the result.
QZHOST_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped);
QZHOST_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
QZHOST_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
QZHOST_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
// With a NULL high part the distance is a signed 32-bit value. Otherwise the high part is read as
// the upper half and overwritten with that of the new position.
QZHOST_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod);
QZHOST_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod);
// Cuts or extends the file at the current file pointer, so the pointer must be moved to the wanted
// length first.
QZHOST_API BOOL WINAPI SetEndOfFile(HANDLE hFile);
QZHOST_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
QZHOST_API BOOL WINAPI CloseHandle(HANDLE hObject);
QZHOST_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
QZHOST_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
QZHOST_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
QZHOST_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
QZHOST_API BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);
QZHOST_API BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
QZHOST_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
QZHOST_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
QZHOST_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
QZHOST_API BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
QZHOST_API BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
QZHOST_API BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);

// System folders: the text length without the terminator when it fits, else
// the size needed including the terminator.
QZHOST_API UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
// For a folder of 10 characters such as C:\Windows, a buffer of 11 returns 10 and a buffer of 10
// returns 11. A result below uSize therefore means success.
QZHOST_API UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
QZHOST_API UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
QZHOST_API UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
// Takes the length before the buffer, unlike the folder functions above.
QZHOST_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);

// Code pages: CP_ACP and CP_OEMCP are 932 on this host (a Japanese system).
QZHOST_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar);
// A source length of -1 includes the terminator, and a zero output size only asks for the size
// needed. "A" followed by U+3042 then needs 1 + 2 + 1 = 4 bytes in code page 932, but 5 in UTF-8.
QZHOST_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar);
QZHOST_API UINT WINAPI GetACP(void);
QZHOST_API UINT WINAPI GetOEMCP(void);
// In code page 932 the second byte of a character can be 0x5C, the backslash. Code that searches
// ANSI paths must use this test to step over whole characters.
QZHOST_API BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
QZHOST_API BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

// Version queries answer for the Windows version the host pretends to be.
QZHOST_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
QZHOST_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
QZHOST_API BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                          DWORDLONG dwlConditionMask);
QZHOST_API BOOL WINAPI VerifyVersionInfoA(LPOSVERSIONINFOEXA lpVersionInformation, DWORD dwTypeMask,
                                          DWORDLONG dwlConditionMask);
QZHOST_API ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition);

// Time, process and debugging.
QZHOST_API DWORD WINAPI GetTickCount(void);
// The 32-bit GetTickCount wraps after about 49.7 days, which this form avoids. Unsigned
// subtraction still gives short intervals across the wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32
// ms.
QZHOST_API ULONGLONG WINAPI GetTickCount64(void);
QZHOST_API void WINAPI Sleep(DWORD dwMilliseconds);
QZHOST_API DWORD WINAPI GetCurrentProcessId(void);
QZHOST_API DWORD WINAPI GetCurrentThreadId(void);
// Ends the process with the exit code (the C library's exit, so output is flushed).
[[noreturn]] QZHOST_API void WINAPI ExitProcess(UINT uExitCode);
QZHOST_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
QZHOST_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

// String lengths in characters; 0 for NULL.
QZHOST_API int WINAPI lstrlenW(LPCWSTR lpString);
QZHOST_API int WINAPI lstrlenA(LPCSTR lpString);

}  // extern "C"

#endif  // _WIN32
