// Registry: keys and typed values.
//
// On Windows this is the SDK (winreg.h through windows.h). On Linux these are
// our own declarations, implemented by libqzhost with the real contracts: names
// are case-insensitive and case-preserving, short buffers give ERROR_MORE_DATA
// with the size needed, and results are LSTATUS codes (the last error is left
// alone).
#pragma once

#include "platform/base.h"
#include "platform/kernel.h"

#ifndef _WIN32

#ifndef ERROR_CHILD_MUST_BE_VOLATILE
// The guard keeps a value that base.h or kernel.h has already set. This code reports an attempt to
// create a non-volatile key below a volatile one, which would otherwise lose its parent at
// shutdown.
#define ERROR_CHILD_MUST_BE_VOLATILE 1021L
#endif

// The cast through LONG makes the value negative before it is widened. With a 32-bit LONG and
// 64-bit pointers, 0x80000000 becomes 0xFFFFFFFF80000000, so a test for a root must use these
// macros and not the bare 32-bit number.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
// The numbering jumps here: 0x80000004 has no name in this list.
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))

// The type is a label stored beside the bytes. Code that reads a value should check it before
// treating the data as text or as a number.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
// Equal to REG_DWORD, so one switch cannot have a case label for both.
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
// Several strings in a row, each with its terminator, closed by an empty string.
#define REG_MULTI_SZ 7
#define REG_QWORD 11
// The same number as REG_QWORD, like the DWORD pair above.
#define REG_QWORD_LITTLE_ENDIAN 11

// Standard rights sit from bit 16 upward and the key's own rights in the low 16 bits, so the two
// groups can be joined with OR without colliding.
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_READ READ_CONTROL
// The same bit as the read variant. What separates KEY_READ from KEY_WRITE is therefore only their
// key-specific bits.
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
// These two choose the 64-bit or 32-bit registry view and are not part of the combined masks
// below, so a caller has to add one explicitly.
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
// Works out to 0x20019: 0x20000 with 0x01, 0x08 and 0x10. SYNCHRONIZE is not among these bits, so
// masking it off changes nothing here.
#define KEY_READ ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & (~SYNCHRONIZE))
// Works out to 0x20006. It holds no query right, so code that reads a value and writes it back
// needs KEY_READ | KEY_WRITE, which is 0x2001F.
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & (~SYNCHRONIZE))
#define KEY_EXECUTE ((KEY_READ) & (~SYNCHRONIZE))
// Here the mask matters: STANDARD_RIGHTS_ALL includes SYNCHRONIZE, so 0x1F003F is reduced to
// 0xF003F.
#define KEY_ALL_ACCESS                                                                                                 \
  ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | \
    KEY_CREATE_LINK) &                                                                                                 \
   (~SYNCHRONIZE))

#define REG_OPTION_RESERVED 0x00000000L
// Zero, so it cannot be tested with AND. A key is non-volatile when the REG_OPTION_VOLATILE bit is
// absent.
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L

// Answers delivered through lpdwDisposition of RegCreateKeyEx; they tell a fresh key from one that
// was already there.
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

extern "C" {

// Opens the key when it exists and creates it otherwise, so success alone does not mean that the
// key is new. The handle in *phkResult belongs to the caller and is released with RegCloseKey.
QZHOST_API LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition);
QZHOST_API LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition);
// Unlike RegCreateKeyExW it never creates: a missing key is an error. Test the returned code
// against ERROR_SUCCESS, not GetLastError.
QZHOST_API LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult);
QZHOST_API LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult);

// lpData NULL: *lpcbData receives the size. Short buffer: ERROR_MORE_DATA and
// the size needed in *lpcbData.
QZHOST_API LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData);
// *lpcbData is both input and output: the buffer size in bytes goes in and the data size comes
// out. Reset it before reusing the variable for another query.
QZHOST_API LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData);
// REG_SZ data is stored as given: the caller's size counts the terminator.
QZHOST_API LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData);
// cbData counts bytes. The string "abc" is passed as 4 here, terminator included; the W form needs
// the character count times sizeof(WCHAR).
QZHOST_API LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData);
// Removes one value and leaves the key in place; the RegDeleteKey functions below remove keys.
QZHOST_API LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
QZHOST_API LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Fails with ERROR_ACCESS_DENIED on a key that has subkeys.
QZHOST_API LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
QZHOST_API LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Deletes the subkey with everything below it (NULL: the key's contents).
QZHOST_API LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
QZHOST_API LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

// Enumeration: names in characters; a short name buffer gives ERROR_MORE_DATA.
QZHOST_API LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                        LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
// Start at index 0 and go up until ERROR_NO_MORE_ITEMS. *lpcchName is overwritten with the length
// found, so set it back to the buffer size before the next call. Deleting keys while counting
// upward shifts the indexes and skips entries.
QZHOST_API LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                        LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
// Two units meet in one call: *lpcchValueName counts characters, while *lpcbData counts bytes.
QZHOST_API LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
QZHOST_API LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Gives the counts and longest lengths from which enumeration buffers can be sized. The name
// lengths leave out the terminator, so add one character.
QZHOST_API LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                           LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                           LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                           LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
// Pairs with a successful create or open. The handle must not be used afterwards.
QZHOST_API LSTATUS WINAPI RegCloseKey(HKEY hKey);
QZHOST_API LSTATUS WINAPI RegFlushKey(HKEY hKey);

}  // extern "C"

#endif  // !_WIN32
