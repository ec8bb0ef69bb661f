// Text functions: bounded formatting, number parsing, code-page conversion and
// printer names.
#pragma once

#include "platform/base.h"

#include <cstdarg>
#include <cstddef>

// The printer's code pages: Shift-JIS for faces of SHIFTJIS_CHARSET, else Latin.
constexpr UINT kCodePageShiftJis = 932;
constexpr UINT kCodePageLatin = 1252;

int FormatStringA(char* buffer, const char* format, ...);
int FormatStringW(WCHAR* buffer, const WCHAR* format, ...);
// Bounded forms: capacity counts characters including the terminator; the
// output is always terminated and -1 is returned when it was cut.
int FormatStringNA(char* buffer, size_t capacity, const char* format, ...);
int FormatStringNW(WCHAR* buffer, size_t capacity, const WCHAR* format, ...);
int FormatStringVA(char* buffer, size_t capacity, const char* format, va_list args);
int FormatStringVW(WCHAR* buffer, size_t capacity, const WCHAR* format, va_list args);
int ParseInt(const char* text);
int WideToMultiByteText(const WCHAR* wide, int wideLength, char* out, int outSize, UINT codePage);
int MultiByteToWideName(const char* text, int ignored, WCHAR* out, int ignored2, UINT codePage);
WCHAR* ExtractPrinterName(WCHAR* out, const WCHAR* name, int ignored, int mode);
