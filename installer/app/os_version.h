// The Windows version as the installer tells versions apart.
#pragma once

// OsCode values: Windows 2000 (3) to Server 2016 and later servers (16).
enum OsCodeValue {
  kOsUnknown = -1,
  kOsWindows2000 = 3,
  kOsWindowsXp = 5,
  kOsServer2003 = 6,
  kOsVista = 7,
  kOsServer2008 = 8,
  kOsWindows7 = 9,
  kOsServer2008R2 = 10,
  kOsWindows8 = 11,
  kOsServer2012 = 12,
  kOsWindows81 = 13,
  kOsServer2012R2 = 14,
  kOsWindows10 = 15,
  kOsServer2016 = 16,
};

int IsWindowsVersionOrGreater(unsigned major, unsigned minor, unsigned servicePackMajor);
int IsWindowsServer();
// Not a server (a server) and at least that version, service pack 0.
int IsClientAtLeast(unsigned major, unsigned minor);
int IsServerAtLeast(unsigned major, unsigned minor);

// The OsCode of this system. refused is set for the systems the installer
// does not start on (major version 4 of the Windows 95 family and NT 4.0).
int DetectOsCode(bool* refused);
