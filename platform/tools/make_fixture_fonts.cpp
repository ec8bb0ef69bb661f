// Writes the package's fixture TrueType fonts into a folder:
//   make_fixture_fonts DIR
// DIR/CGTIMES.TTF (family "CG Times") and DIR/CGTRIUMV.TTF ("CG Triumvirate"),
// the fonts the driver INI lists for the install.
#include "fixture_font.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fixture_fonts DIR\n");
    return 2;
  }
  const struct {
    const char* file;
    const char* family;
  } fonts[] = {{"CGTIMES.TTF", "CG Times"}, {"CGTRIUMV.TTF", "CG Triumvirate"}};
  for (const auto& font : fonts) {
    std::string path = std::string(argv[1]) + "/" + font.file;
    std::string bytes = MakeFixtureFont({font.family});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
