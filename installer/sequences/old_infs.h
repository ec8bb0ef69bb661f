// The model's driver packages among the system's copied INF files: the INF
// folder holds every package installed from outside the system as
// oem<N>.inf with its precompiled oem<N>.PNF. One scan and one match rule
// serve the start-up's version check and the two removals.
#pragma once

constexpr int kOemInfPathSize = 340;
constexpr int kOemInfValueSize = 80;  // longer values come back cut to 79 characters
constexpr int kVersionCheckBound = 100;
constexpr int kOemInfRemovalBound = 1000;

// The maker's name a package's maker field holds.
constexpr char kOemInfMakerName[] = "KOVA";

// One value of a package's INF: its section and key.
struct OemInfField {
  const char* section;  // NULL: the field is not used
  const char* key;
};

// A maker field and the driver fields that go with it: a package matches
// when the maker field holds exactly the maker's name and one of its driver
// fields is not empty.
struct OemInfMakerField {
  OemInfField maker;
  OemInfField drivers[3];
};

struct OemInfModelRow {
  OemInfMakerField makers[2];
};

// The match table's row of the model; NULL for a model without one.
const OemInfModelRow* OemInfRowOf(int modelIndex);

// <Windows>\inf\oem<number>.inf; false when it does not fit.
bool OemInfPath(int number, char (&path)[kOemInfPathSize]);
// The PNF beside an INF: the INF path up to the last dot of its file name,
// then ".PNF"; false when it does not fit.
bool OemPnfPath(const char* infPath, char (&path)[kOemInfPathSize]);
// 1 when the INF (a missing file matches nothing) is a package of the row.
int IsModelPackage(const OemInfModelRow& row, const char* infPath);

// Delete every matching oem<N>.inf with its PNF file (before Windows 8); 1.
int RemoveOldOemInfs(int modelIndex);
// Have the system remove every matching package (Windows 8 and later); 0
// when the system's package tool cannot be started at all.
int UninstallOldOemInfs(int modelIndex);
