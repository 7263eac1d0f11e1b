/*
 * Builds the 24×24 palette pictures as 8-bit bitmaps that use one fixed 256-colour palette.
 * SharedPalette builds that palette once, on first use. TextToDib checks the text rows, then
 * writes the header, the palette and the pixel indices into one byte vector. DibPixel and DibColor
 * read that layout back, and DibToBmpFile puts a file header in front of it.
 */
#include "kivo/rtl/design/PaletteBitmap.h"

#include <cstring>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Format.h"

namespace kivo {

namespace {

// Little-endian whatever the host: the header size 40 is written as 28 00.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// The lambda runs once, on the first call; every later call returns the same array.
const std::array<TRgb, 256>& SharedPalette() {
  static const std::array<TRgb, 256> palette = [] {
    std::array<TRgb, 256> p{};
    const TRgb standard[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                               {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                               {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                               {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) p[i] = standard[i];
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          // Six levels per channel, each step 51 (0, 51 … 255). For example r=5, g=0, b=0 gives
          // index 16+180 = 196, which is (255, 0, 0).
          p[16 + 36 * r + 6 * g + b] = {static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                        static_cast<uint8_t>(b * 51)};
        }
      }
    }
    for (int i = 0; i <= 20; ++i) {
      // 21 steps from 0 to 255, rounded to the nearest value: i=1 gives (255+10)/20 = 13, i=10
      // gives 128 and i=20 gives 255 at index 252.
      const auto level = static_cast<uint8_t>((i * 255 + 10) / 20);
      p[232 + i] = {level, level, level};
    }
    p[253] = {255, 0, 255};
    p[254] = {192, 192, 192};
    p[255] = {255, 255, 255};
    return p;
  }();
  return palette;
}

std::vector<uint8_t> TextToDib(const char* const (&rows)[24], std::span<const TBitmapKey> key) {
  // -1 marks a character that is not in the key. A character listed twice takes the index of its
  // last entry.
  int map[256];
  for (int& m : map) m = -1;
  for (const TBitmapKey& k : key) map[static_cast<unsigned char>(k.character)] = k.index;
  // Every row is checked before any byte is written, so a malformed picture produces no partial
  // bitmap.
  for (int y = 0; y < kPaletteBitmapSize; ++y) {
    const size_t length = std::strlen(rows[y]);
    if (length != kPaletteBitmapSize)
      throw Exception(Format("Bitmap row %d has %d characters; 24 expected",
                             {y + 1, static_cast<int>(length)}));
  }
  std::vector<uint8_t> dib;
  dib.reserve(kDibSize);
  Put32(dib, kDibHeaderSize);
  Put32(dib, kPaletteBitmapSize);  // width
  Put32(dib, kPaletteBitmapSize);  // height: positive, rows bottom up
  Put16(dib, 1);                   // planes
  Put16(dib, 8);                   // bits per pixel
  Put32(dib, 0);                   // BI_RGB, no compression
  Put32(dib, 24 * 24);             // image size
  Put32(dib, 0);                   // horizontal resolution
  Put32(dib, 0);                   // vertical resolution
  Put32(dib, 0);                   // colours used: all 256
  Put32(dib, 0);                   // important colours: all
  for (const TRgb& c : SharedPalette()) {
    dib.push_back(c.blue);
    dib.push_back(c.green);
    dib.push_back(c.red);
    dib.push_back(0);
  }
  // The bottom row (y=23) is written first, as the positive height requires. A row of 24 one-byte
  // pixels is already a multiple of 4, so no row padding is needed.
  for (int y = kPaletteBitmapSize - 1; y >= 0; --y) {
    for (int x = 0; x < kPaletteBitmapSize; ++x) {
      const char c = rows[y][x];
      const int index = map[static_cast<unsigned char>(c)];
      if (index < 0)
        throw Exception(Format("Bitmap character '%s' at row %d, column %d is not in the key",
                               {std::string(1, c), y + 1, x + 1}));
      dib.push_back(static_cast<uint8_t>(index));
    }
  }
  return dib;
}

uint8_t DibPixel(const std::vector<uint8_t>& dib, int x, int y) {
  // Picture row y is stored as row 23-y. For example x=0, y=0 is at 1064 + 23·24 = 1616.
  return dib[kDibPixelsOffset + static_cast<size_t>((kPaletteBitmapSize - 1 - y) * 24 + x)];
}

TRgb DibColor(const std::vector<uint8_t>& dib, uint8_t index) {
  const size_t at = kDibHeaderSize + size_t{4} * index;
  // Palette entries are stored blue, green, red, so the bytes are read in reverse to build the
  // TRgb.
  return {dib[at + 2], dib[at + 1], dib[at]};
}

std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> file;
  file.reserve(14 + dib.size());
  file.push_back('B');
  file.push_back('M');
  // The whole file size: 14 + 1640 = 1654 for a bitmap from TextToDib.
  Put32(file, static_cast<uint32_t>(14 + dib.size()));
  Put32(file, 0);  // reserved
  // The pixels start after the file header, the info header and the palette: 14 + 1064 = 1078.
  Put32(file, static_cast<uint32_t>(14 + kDibPixelsOffset));
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

}  // namespace kivo
