// The process token and its privileges, group membership by SID, and the
// processor description.
#include "services/services_internal.h"

#include "platform/host.h"
#include "platform/host_services.h"
#include "platform/system.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace qzhost::services {
namespace {

// Models the process token, its privileges and the user's groups in memory. A token handle carries
// just the access it was opened with. The enabled flags live in one table shared by all tokens, so
// a change made through one handle is seen through the others. A caller opens the token, turns a
// privilege name into a LUID and passes both to AdjustTokenPrivileges; QzHostPrivilegeEnabled then
// reads the flag, for instance for ExitWindowsEx. Membership checks do not use this table; they
// compare a SID with a few known groups and one administrator setting.
struct Privilege {
  const char16_t* name;
  DWORD luid;  // the local ids Windows gives them
  bool held;   // an administrator's token holds it
  // The one field that changes at run time; read and write it under tokenLock.
  bool enabled;
};

// SeTcbPrivilege is listed but not held: its name can be looked up, yet enabling it ends in
// ERROR_NOT_ALL_ASSIGNED. SeChangeNotifyPrivilege alone starts enabled, so a caller needing
// another one must adjust the token first.
Privilege privileges[] = {
    {u"SeIncreaseQuotaPrivilege", 5, true, false},
    {u"SeSecurityPrivilege", 8, true, false},
    {u"SeTakeOwnershipPrivilege", 9, true, false},
    {u"SeLoadDriverPrivilege", 10, true, false},
    {u"SeSystemtimePrivilege", 12, true, false},
    {u"SeBackupPrivilege", 17, true, false},
    {u"SeRestorePrivilege", 18, true, false},
    {u"SeShutdownPrivilege", 19, true, false},
    {u"SeDebugPrivilege", 20, true, false},
    {u"SeChangeNotifyPrivilege", 23, true, true},
    {u"SeRemoteShutdownPrivilege", 24, true, false},
    {u"SeUndockPrivilege", 25, true, false},
    {u"SeTcbPrivilege", 7, false, false},
    {u"SeTimeZonePrivilege", 34, true, false},
};

// Guards the enabled flags. Names, LUIDs and the held flags are not written after start-up, so the
// lookup functions read them without the lock.
std::mutex tokenLock;
std::atomic<WORD> architecture{PROCESSOR_ARCHITECTURE_AMD64};

// The Windows pseudo handle for the calling process. It is a constant and not an entry made by
// AddHandle, so OpenProcessToken compares it by value.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>((LONG_PTR)-1);

// The access mask is the only state of a single token; AdjustTokenPrivileges tests it before
// touching the shared table.
struct TokenObject : HostObject {
  DWORD access = 0;
};

// Takes no lock itself. QzHostPrivilegeEnabled holds tokenLock around the call because it goes on
// to read the enabled flag.
Privilege* FindByName(std::u16string_view name) {
  for (Privilege& p : privileges) {
    if (NamesEqual(p.name, name)) return &p;
  }
  return nullptr;
}

Privilege* FindByLuid(const LUID& luid) {
  // The table's ids fit in the low half, so a LUID with a nonzero high half matches nothing.
  if (luid.HighPart != 0) return nullptr;
  for (Privilege& p : privileges) {
    if (p.luid == luid.LowPart) return &p;
  }
  return nullptr;
}

// Shared by the wide and ANSI entry points. Any non-empty system name counts as an unreachable
// server, and the output is written only once the name has been found.
BOOL LookupImpl(std::u16string_view system, std::u16string_view name, PLUID luid) {
  if (luid == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!system.empty()) return Fail(1722L /* RPC_S_SERVER_UNAVAILABLE */);
  Privilege* p = FindByName(name);
  if (p == nullptr) return Fail(ERROR_NO_SUCH_PRIVILEGE);
  luid->LowPart = p->luid;
  luid->HighPart = 0;
  return TRUE;
}

// The user is one setting of the process; the groups every user is in
// (Everyone, Users, Authenticated Users) are always there.
std::atomic<bool> userAdministrator{true};
std::once_flag rootHook;

// Run on a root change, so that an administrator setting made for one root does not carry over to
// the next.
void ResetUser() { userAdministrator.store(true); }

// Both users of the setting call this first. The once flag keeps the hook from being registered
// again on later calls.
void WatchRoot() {
  std::call_once(rootHook, [] { QzHostOnRootChange(&ResetUser); });
}

// SidIs dereferences the SID without a check, so this test has to pass before UserIsMember is
// called.
bool IsWellFormedSid(const SID* sid) {
  return sid != nullptr && sid->Revision == SID_REVISION && sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// Matches a SID exactly: same number of sub-authorities, same authority, same values in the same
// order. S-1-5-32-544 matches authority 5 with {32, 544}, but S-1-5-32 does not, because its count
// is 1.
bool SidIs(const SID* sid, BYTE authority, std::initializer_list<DWORD> rids) {
  if (sid->SubAuthorityCount != rids.size()) return false;
  // The identifier authority is six bytes with the most significant first, so a small authority
  // such as 5 is five zero bytes followed by 5.
  for (int i = 0; i < 5; ++i) {
    if (sid->IdentifierAuthority.Value[i] != 0) return false;
  }
  if (sid->IdentifierAuthority.Value[5] != authority) return false;
  // The count comparison above keeps this index within the SID's sub-authorities.
  size_t i = 0;
  for (DWORD rid : rids) {
    if (sid->SubAuthority[i++] != rid) return false;
  }
  return true;
}

// Only the Administrators answer depends on the setting; a SID that matches none of the four
// groups is reported as not a member.
bool UserIsMember(const SID* sid) {
  constexpr BYTE kWorld = 1;
  constexpr BYTE kNt = 5;
  if (SidIs(sid, kWorld, {SECURITY_WORLD_RID})) return true;
  if (SidIs(sid, kNt, {SECURITY_AUTHENTICATED_USER_RID})) return true;
  if (SidIs(sid, kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS})) return true;
  if (SidIs(sid, kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS})) return userAdministrator.load();
  return false;
}

}  // namespace
}  // namespace qzhost::services

using namespace qzhost;
using namespace qzhost::services;

extern "C" {

QZHOST_API HANDLE WINAPI GetCurrentProcess(void) { return kCurrentProcess; }

// The output handle is cleared before the process handle is checked, so a failed call leaves NULL
// there. Only the pseudo handle from GetCurrentProcess is accepted.
QZHOST_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (TokenHandle == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *TokenHandle = nullptr;
  if (ProcessHandle != kCurrentProcess) return Fail(ERROR_INVALID_HANDLE);
  auto token = std::make_shared<TokenObject>();
  // Kept exactly as asked for; the rights are tested later, when the token is used.
  token->access = DesiredAccess;
  HANDLE h = AddHandle(token);
  if (h == nullptr) return FALSE;
  *TokenHandle = h;
  return TRUE;
}

QZHOST_API BOOL WINAPI LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid) {
  if (lpName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return LookupImpl(lpSystemName == nullptr ? u"" : lpSystemName, lpName, lpLuid);
}

QZHOST_API BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid) {
  if (lpName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string system = AnsiToWide(lpSystemName == nullptr ? "" : lpSystemName);
  std::u16string name = AnsiToWide(lpName);
  return LookupImpl(system, name, lpLuid);
}

// Succeeds whenever the request is well formed; a privilege the token does
// not hold leaves ERROR_NOT_ALL_ASSIGNED, which callers must read.
QZHOST_API BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                             DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
  // The shared pointer keeps the token object alive until this call returns.
  std::shared_ptr<TokenObject> token = LookupHandleAs<TokenObject>(TokenHandle);
  if (!token) return Fail(ERROR_INVALID_HANDLE);
  if (!(token->access & TOKEN_ADJUST_PRIVILEGES)) return Fail(ERROR_ACCESS_DENIED);
  if (PreviousState != nullptr && !(token->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  if (PreviousState != nullptr) {
    QzHostNotImplemented("AdjustTokenPrivileges with PreviousState");
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(tokenLock);
  if (DisableAllPrivileges) {
    // This path ignores NewState, which may therefore be NULL here.
    for (Privilege& p : privileges) p.enabled = false;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (NewState == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  bool all = true;
  // An entry that is unknown or not held is skipped and does not stop the loop, so the other
  // entries still take effect. With SeShutdownPrivilege and SeTcbPrivilege both requested, the
  // first is enabled and the call returns TRUE with ERROR_NOT_ALL_ASSIGNED.
  for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& entry = NewState->Privileges[i];
    Privilege* p = FindByLuid(entry.Luid);
    if (p == nullptr || !p->held) {
      all = false;
      continue;
    }
    p->enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  // Set on full success too; otherwise a caller reading the last error after TRUE could see a
  // stale value.
  SetLastError(all ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

QZHOST_API void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  // Fields not assigned below stay zero.
  std::memset(info, 0, sizeof(*info));
  info->wProcessorArchitecture = architecture.load();
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFULL);
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when it cannot tell; at least one processor is reported.
  info->dwNumberOfProcessors = cpus > 0 ? (DWORD)cpus : 1;
  // One bit per processor: 4 processors give (1 << 4) - 1 = 15. From 64 on the mask is all ones,
  // because shifting a 64-bit value by 64 is undefined.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~(DWORD_PTR)0 : (((DWORD_PTR)1 << info->dwNumberOfProcessors) - 1);
  info->dwProcessorType = 8664;  // PROCESSOR_AMD_X8664
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

QZHOST_API void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }

// A NULL or unknown name reads as not enabled.
QZHOST_API BOOL QzHostPrivilegeEnabled(LPCWSTR privilege) {
  if (privilege == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(tokenLock);
  Privilege* p = FindByName(privilege);
  return p != nullptr && p->enabled ? TRUE : FALSE;
}

QZHOST_API void QzHostSetProcessorArchitecture(WORD value) { architecture.store(value); }

QZHOST_API BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                                DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                                DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                                DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
  if (pSid == nullptr || pIdentifierAuthority == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *pSid = nullptr;
  // Eight sub-authorities are all the call can pass.
  if (nSubAuthorityCount > 8) return Fail(ERROR_INVALID_SID);
  // The SID type already declares one sub-authority, so space for at least one is reserved even
  // when the count is 0. Two sub-authorities take 8 + 2 * 4 = 16 bytes.
  size_t size = offsetof(SID, SubAuthority) + sizeof(DWORD) * (nSubAuthorityCount > 0 ? nSubAuthorityCount : 1);
  // Allocated with calloc to pair with the free in FreeSid; change both together.
  auto* sid = static_cast<SID*>(std::calloc(1, size));
  if (sid == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  sid->Revision = SID_REVISION;
  sid->SubAuthorityCount = nSubAuthorityCount;
  sid->IdentifierAuthority = *pIdentifierAuthority;
  const DWORD rids[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  // Arguments beyond the count are ignored.
  for (BYTE i = 0; i < nSubAuthorityCount; ++i) sid->SubAuthority[i] = rids[i];
  *pSid = sid;
  return TRUE;
}

QZHOST_API PVOID WINAPI FreeSid(PSID pSid) {
  std::free(pSid);
  return nullptr;
}

// Succeeds only for a NULL token handle, which stands for the current user; a valid token handle
// and an unknown one fail with different errors. IsMember is FALSE after those failures.
QZHOST_API BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
  WatchRoot();
  if (IsMember == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *IsMember = FALSE;
  if (TokenHandle != nullptr) {
    std::shared_ptr<TokenObject> token = LookupHandleAs<TokenObject>(TokenHandle);
    if (!token) return Fail(ERROR_INVALID_HANDLE);
    // The only tokens the host hands out are process (primary) tokens.
    return Fail(ERROR_NO_IMPERSONATION_TOKEN);
  }
  const SID* sid = static_cast<const SID*>(SidToCheck);
  if (!IsWellFormedSid(sid)) return Fail(ERROR_INVALID_SID);
  *IsMember = UserIsMember(sid) ? TRUE : FALSE;
  return TRUE;
}

QZHOST_API void QzHostSetUserAdministrator(BOOL isAdministrator) {
  // Hooking the root before storing the value lets a later root change reset it.
  WatchRoot();
  userAdministrator.store(isAdministrator != FALSE);
}

}  // extern "C"
