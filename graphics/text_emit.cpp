// The page's captured device-font text, sent ahead of the image.
#include "graphics/encoder.h"

// Device-font text is not captured yet; the text commands arrive with the font
// work, until then a page carries its image only.
void EmitTextItems(PDEV* pdev) {}
