// Resource ids of the test module.
#pragma once

#define IDS_GREETING 100
#define IDS_ENGLISH_ONLY 200
#define IDS_LAST_OF_BLOCK 111
#define IDR_BLOB 6
#define IDT_GLYPHS 260
#define IDR_INLINE 7
