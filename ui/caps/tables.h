// The capability tables of the printer: its one input bin, its media types,
// the paper-size extents, and the paper list of a settings record.
#pragma once

#include "platform/base.h"
#include "settings/records.h"

#include <cstdint>

struct BinRow {
  WCHAR Name[24];
  uint32_t Id;
};

struct MediaTypeRow {
  WCHAR Name[64];
  uint32_t Id;
};

// Name slots of the DC_ name lists, in characters with the terminator.
constexpr int kBinNameChars = 24;
constexpr int kPaperNameChars = 64;
constexpr int kMediaTypeNameChars = 64;

extern const BinRow BinTable[];
extern const MediaTypeRow MediaTypeTable[];

int GetBinCount();
void GetBinName(int row, WCHAR* slot);
DWORD GetBinId(int row);
int GetMediaTypeCount();
void GetMediaTypeName(int row, WCHAR* slot);
DWORD GetMediaTypeId(int row);

// The paper list: the registered papers, then the free-size paper.
void GetPaperName(const DriverSettings* settings, int index, WCHAR* slot);
int GetPaperIdByIndex(const DriverSettings* settings, int index);
BOOL GetMinPaperExtent(POINT* extent);
BOOL GetMaxPaperExtent(POINT* extent);
int GetMediaReadyCount(const DriverSettings* settings);
void GetMediaReadyName(const DriverSettings* settings, int index, WCHAR* slot);
// Write the first count names of the list in 64-character slots.
void FillPaperNames(const DriverSettings* settings, int count, WCHAR* slots);
void FillMediaReadyNames(const DriverSettings* settings, int count, WCHAR* slots);
