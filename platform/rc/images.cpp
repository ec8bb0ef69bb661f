// BITMAP and ICON resources from files: a bitmap is its .bmp file without the
// 14-byte file header; an icon file becomes one RT_ICON resource per image
// and an RT_GROUP_ICON directory that names them by id.
#include "rc.h"

namespace qzrc {
namespace {

uint32_t Read16(const std::vector<uint8_t>& d, size_t at) { return (uint32_t)d[at] | ((uint32_t)d[at + 1] << 8); }
uint32_t Read32(const std::vector<uint8_t>& d, size_t at) { return Read16(d, at) | (Read16(d, at + 2) << 16); }

std::vector<uint8_t> FileOf(Parser& p, uint16_t* language) {
  p.ResourceOptions(language);
  Token at = p.Peek();
  if (at.kind != TokenKind::String) p.Fail(at, "expected a file name");
  return p.ReadFile(p.String(), at);
}

}  // namespace

void ParseBitmap(Parser& p, const ResId& name) {
  Resource r;
  r.type.id = 2;
  r.name = name;
  r.language = p.Language();
  Token at = p.Peek();
  std::vector<uint8_t> file = FileOf(p, &r.language);
  if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') p.Fail(at, "not a BMP file");
  r.data.assign(file.begin() + 14, file.end());
  p.Add(std::move(r));
}

void ParseIcon(Parser& p, const ResId& name) {
  uint16_t language = p.Language();
  Token at = p.Peek();
  std::vector<uint8_t> file = FileOf(p, &language);
  // ICONDIR: reserved 0, type 1, count; then 16-byte entries.
  if (file.size() < 6 || Read16(file, 0) != 0 || Read16(file, 2) != 1) p.Fail(at, "not an ICO file");
  uint32_t count = Read16(file, 4);
  if (count == 0 || file.size() < 6 + 16 * (size_t)count) p.Fail(at, "ICO directory is cut short");
  Resource group;
  group.type.id = 14;
  group.name = name;
  group.language = language;
  Put16(&group.data, 0);
  Put16(&group.data, 1);
  Put16(&group.data, count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 6 + 16 * (size_t)i;
    uint32_t bytes = Read32(file, e + 8);
    uint32_t offset = Read32(file, e + 12);
    if (offset > file.size() || bytes > file.size() - offset) p.Fail(at, "ICO image lies outside the file");
    Resource image;
    image.type.id = 3;
    image.name.id = p.NextId(3);
    image.language = language;
    image.data.assign(file.begin() + offset, file.begin() + offset + bytes);
    // GRPICONDIRENTRY: the first 12 bytes of the file's entry, then the id.
    group.data.insert(group.data.end(), file.begin() + (long)e, file.begin() + (long)e + 12);
    Put16(&group.data, image.name.id);
    p.Add(std::move(image));
  }
  p.Add(std::move(group));
}

}  // namespace qzrc
