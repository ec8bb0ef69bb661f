// The dialog test module: its resources are what the tests load; the dialog
// procedures live in the tests.
#include "platform/base.h"

extern "C" QZ_EXPORT int QzUiModMarker() { return 14; }
