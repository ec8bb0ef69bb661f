// Version queries, answering for the Windows version the host pretends to be:
// QzHostSetWindowsVersion, else $QZHOST_WINVER ("major.minor.build.productType"),
// else Windows 10 (10.0.19045) workstation.
#include "host_internal.h"
#include "platform/host.h"
#include "platform/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Serves the host's version API from one process-wide record guarded by a mutex. Readers copy the
// record through Current, which fills it from the environment on first use unless the setter ran
// before. The GetVersionEx pair copies the fields to the caller, while the VerifyVersionInfo pair
// goes through VerifyImpl to Satisfies, which tests requested fields against that copy.
// VerSetConditionMask packs the conditions that ConditionOf later unpacks, so both must keep the
// same layout of three bits per field.
struct PretendedVersion {
  DWORD major = 10;
  DWORD minor = 0;
  DWORD build = 19045;
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  WORD suiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS, as a plain desktop reports
  BYTE productType = VER_NT_WORKSTATION;
};

// Guards versionSet and version together; neither may be touched without it.
std::mutex versionMutex;
// True once the environment has been consulted or a version was set explicitly, even if the
// variable was absent or rejected.
bool versionSet = false;
PretendedVersion version;

// Returns a copy made under the lock, so a caller works with one consistent version even if
// another thread sets a new one meanwhile.
PretendedVersion Current() {
  std::lock_guard<std::mutex> lock(versionMutex);
  if (!versionSet) {
    // Set before parsing, so a missing or malformed variable is not read again and its warning is
    // not repeated until a reset.
    versionSet = true;
    const char* env = std::getenv("QZHOST_WINVER");
    if (env != nullptr && *env != 0) {
      unsigned major = 0, minor = 0, build = 0, product = VER_NT_WORKSTATION;
      // The count of converted fields decides what was given: "6.1" yields 2, leaving build at 0
      // and product at workstation, while "6.1.7601.3" yields 4.
      int n = std::sscanf(env, "%u.%u.%u.%u", &major, &minor, &build, &product);
      // The product range is checked before the narrowing to BYTE below; 257 would otherwise
      // become 1 and pass as a workstation. Nothing is stored until the checks pass, so a rejected
      // value leaves the defaults.
      if (n >= 2 && product >= 1 && product <= 3) {
        version.major = major;
        version.minor = minor;
        version.build = n >= 3 ? build : 0;
        version.productType = (BYTE)product;
        version.suiteMask = product == VER_NT_WORKSTATION ? 0x0100 : 0;
      } else {
        std::fprintf(stderr, "qzhost: QZHOST_WINVER \"%s\" is not major.minor.build.productType; ignored\n", env);
      }
    }
  }
  return version;
}

// Requires size of at least 1, because the empty case writes the terminator unconditionally. Major
// 2 gives "Service Pack 2"; the minor number does not appear.
void ServicePackText(const PretendedVersion& v, char* out, size_t size) {
  if (v.servicePackMajor == 0) {
    out[0] = 0;
  } else {
    std::snprintf(out, size, "Service Pack %u", (unsigned)v.servicePackMajor);
  }
}

// The pretended value is the left operand, so VER_GREATER asks whether the host is newer than the
// request. It only ever clears *valid, so the caller must set it to true first.
bool Compare(DWORD actual, DWORD wanted, BYTE condition, bool* valid) {
  switch (condition) {
    case VER_EQUAL:
      return actual == wanted;
    case VER_GREATER:
      return actual > wanted;
    case VER_GREATER_EQUAL:
      return actual >= wanted;
    case VER_LESS:
      return actual < wanted;
    case VER_LESS_EQUAL:
      return actual <= wanted;
    default:
      *valid = false;
      return false;
  }
}

// Finds the bit's position and reads the three bits at three times that position. VER_MAJORVERSION
// is 2, so its position is 1 and a mask of 0x18 yields 3, VER_GREATER_EQUAL. Pass a single type
// bit.
BYTE ConditionOf(DWORDLONG mask, DWORD typeBit) {
  int index = 0;
  while (index < 8 && (typeBit >> index) != 1) ++index;
  return (BYTE)((mask >> (index * 3)) & 0x7);
}

// Evaluates the request; false with *valid cleared when the request is malformed.
bool Satisfies(const OSVERSIONINFOEXW& wanted, DWORD typeMask, DWORDLONG conditionMask, bool* valid) {
  // One snapshot serves all the comparisons, so they cannot mix two versions.
  PretendedVersion v = Current();
  *valid = true;
  // Stays true when no hierarchical field is requested, leaving the decision to the independent
  // fields below.
  bool ok = true;

  // Major, minor and service-pack numbers compare as one hierarchical number:
  // a field decides unless it is equal, in which case the next one does.
  struct Level {
    DWORD bit;
    DWORD actual;
    DWORD wanted;
  };
  // Must stay ordered from most to least significant, since the loop lets the first differing
  // field decide.
  const Level levels[] = {
      {VER_MAJORVERSION, v.major, wanted.dwMajorVersion},
      {VER_MINORVERSION, v.minor, wanted.dwMinorVersion},
      {VER_SERVICEPACKMAJOR, v.servicePackMajor, wanted.wServicePackMajor},
      {VER_SERVICEPACKMINOR, v.servicePackMinor, wanted.wServicePackMinor},
  };
  BYTE previous = 0;
  for (const Level& level : levels) {
    if (!(typeMask & level.bit)) continue;
    BYTE condition = ConditionOf(conditionMask, level.bit);
    if (condition == 0) condition = previous;  // a lower field follows the higher one's condition
    // A first selected field without a condition has nothing to inherit and is rejected here, as
    // are VER_AND and VER_OR, which belong to the suite test.
    if (condition < VER_EQUAL || condition > VER_LESS_EQUAL) {
      *valid = false;
      return false;
    }
    previous = condition;
    ok = Compare(level.actual, level.wanted, condition, valid);
    // With host 10.0 and a request of at least 6.1, major 10 against 6 settles it and minor 0 is
    // never held against 1.
    if (level.actual != level.wanted) break;
  }
  // Tested only after the loop, because an equal field under VER_GREATER gives false that a lower
  // field may still overturn: 10.1 is greater than 10.0.
  if (!ok) return false;

  // These fields are independent: each needs its own condition, inherits none, and must hold by
  // itself.
  const Level singles[] = {
      {VER_BUILDNUMBER, v.build, wanted.dwBuildNumber},
      {VER_PLATFORMID, v.platformId, wanted.dwPlatformId},
      {VER_PRODUCT_TYPE, v.productType, wanted.wProductType},
  };
  for (const Level& single : singles) {
    if (!(typeMask & single.bit)) continue;
    if (!Compare(single.actual, single.wanted, ConditionOf(conditionMask, single.bit), valid)) return false;
  }
  // The suite is a bit set, so only VER_AND (all wanted bits present) and VER_OR (at least one)
  // apply. With a host mask of 0x0100, a request for 0x0110 fails the first and passes the second;
  // an empty request passes either.
  if (typeMask & VER_SUITENAME) {
    BYTE condition = ConditionOf(conditionMask, VER_SUITENAME);
    if (condition == VER_AND) {
      if ((v.suiteMask & wanted.wSuiteMask) != wanted.wSuiteMask) return false;
    } else if (condition == VER_OR) {
      if (wanted.wSuiteMask != 0 && (v.suiteMask & wanted.wSuiteMask) == 0) return false;
    } else {
      *valid = false;
      return false;
    }
  }
  return true;
}

BOOL VerifyImpl(const OSVERSIONINFOEXW& wanted, DWORD typeMask, DWORDLONG conditionMask) {
  if (typeMask == 0 || conditionMask == 0) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  bool valid = true;
  bool ok = Satisfies(wanted, typeMask, conditionMask, &valid);
  // Checked before ok, because a malformed request also returns false and must not be reported as
  // an unmet version.
  if (!valid) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

extern "C" {

// Replaces the whole record and marks it set, so a later Current does not overwrite it from the
// environment.
QZHOST_API void QzHostSetWindowsVersion(DWORD major, DWORD minor, DWORD build, BYTE productType, WORD servicePackMajor,
                                        DWORD platformId) {
  std::lock_guard<std::mutex> lock(versionMutex);
  versionSet = true;
  version.major = major;
  version.minor = minor;
  version.build = build;
  version.productType = productType;
  version.servicePackMajor = servicePackMajor;
  version.servicePackMinor = 0;
  version.platformId = platformId;
  version.suiteMask = productType == VER_NT_WORKSTATION ? 0x0100 : 0;
}

// Restores the defaults as well as the flag, because Current does not assign the platform or
// service-pack fields; the next query reads the environment again.
QZHOST_API void QzHostResetWindowsVersion() {
  std::lock_guard<std::mutex> lock(versionMutex);
  versionSet = false;
  version = PretendedVersion();
}

QZHOST_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's size field selects the plain or extended record and must be filled in before the
  // call; other sizes are refused before anything is written.
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  PretendedVersion v = Current();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platformId;
  char text[128];
  ServicePackText(v, text, sizeof(text));
  size_t i = 0;
  for (; text[i] != 0; ++i) info->szCSDVersion[i] = (WCHAR)(unsigned char)text[i];
  // Clears the rest of the array so no earlier caller data remains after the text.
  for (; i < 128; ++i) info->szCSDVersion[i] = 0;
  if (size == sizeof(OSVERSIONINFOEXW)) {
    // The extended record begins with the same fields, so the cast is valid once the size has
    // shown that the caller supplied the longer one.
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = v.servicePackMajor;
    ex->wServicePackMinor = v.servicePackMinor;
    ex->wSuiteMask = v.suiteMask;
    ex->wProductType = v.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

QZHOST_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  PretendedVersion v = Current();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platformId;
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  ServicePackText(v, info->szCSDVersion, sizeof(info->szCSDVersion));
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    ex->wServicePackMajor = v.servicePackMajor;
    ex->wServicePackMinor = v.servicePackMinor;
    ex->wSuiteMask = v.suiteMask;
    ex->wProductType = v.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

QZHOST_API BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD dwTypeMask, DWORDLONG dwlConditionMask) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return VerifyImpl(*info, dwTypeMask, dwlConditionMask);
}

QZHOST_API BOOL WINAPI VerifyVersionInfoA(LPOSVERSIONINFOEXA info, DWORD dwTypeMask, DWORDLONG dwlConditionMask) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the numeric fields are carried over; the service-pack text stays zero because Satisfies
  // does not read it.
  OSVERSIONINFOEXW wide{};
  wide.dwOSVersionInfoSize = sizeof(wide);
  wide.dwMajorVersion = info->dwMajorVersion;
  wide.dwMinorVersion = info->dwMinorVersion;
  wide.dwBuildNumber = info->dwBuildNumber;
  wide.dwPlatformId = info->dwPlatformId;
  wide.wServicePackMajor = info->wServicePackMajor;
  wide.wServicePackMinor = info->wServicePackMinor;
  wide.wSuiteMask = info->wSuiteMask;
  wide.wProductType = info->wProductType;
  return VerifyImpl(wide, dwTypeMask, dwlConditionMask);
}

// Sets the condition of one field: the first of the type bits, in the order
// Windows checks them, when several are given.
QZHOST_API ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
  static const DWORD kOrder[] = {VER_PRODUCT_TYPE, VER_SUITENAME,    VER_PLATFORMID,       VER_BUILDNUMBER,
                                 VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR};
  if (TypeMask == 0) return ConditionMask;
  // Keeps the condition within its three bits so it cannot spill into the next field.
  Condition &= 0x07;
  for (DWORD bit : kOrder) {
    if (TypeMask & bit) {
      int index = 0;
      while ((bit >> index) != 1) ++index;
      // The value is combined with OR, so begin with a zero mask and set each field once: 1
      // followed by 2 on the same field would read as 3. VER_MAJORVERSION with VER_GREATER_EQUAL
      // adds 3 << 3, or 0x18.
      return ConditionMask | ((ULONGLONG)Condition << (index * 3));
    }
  }
  return ConditionMask;
}

}  // extern "C"
