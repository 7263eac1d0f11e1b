// Palette bitmaps: the 24×24 pictures of the component palette, drawn as text.
//
// A picture is 24 rows of 24 characters, top row first, and a key that maps each character to an
// index of the shared 256-colour palette. TextToDib turns it into a device-independent bitmap as
// a bitmap resource holds it (no file header), 1640 bytes:
//
//   offset 0     a 40-byte BITMAPINFOHEADER: width 24, height 24, 1 plane, 8 bits per pixel, no
//                compression, image size 576, resolution 0, colours used 0, important 0
//   offset 40    the palette, 256 entries of blue, green, red, 0
//   offset 1064  576 pixels, one palette index each, rows from the bottom up
//
// Index 253 is magenta (255, 0, 255), the transparent background.
//
//   static const char* const kRows[24] = {"........................", …};
//   static const kivo::TBitmapKey kKey[] = {{'.', 253}, {'k', 0}, {'r', 9}};
//   std::vector<uint8_t> dib = kivo::TextToDib(kRows, kKey);
//
// All values little-endian, whatever the host's byte order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kivo {

inline constexpr int kPaletteBitmapSize = 24;    // width and height in pixels
inline constexpr size_t kDibHeaderSize = 40;     // BITMAPINFOHEADER
inline constexpr size_t kDibPaletteSize = 1024;  // 256 entries of 4 bytes
inline constexpr size_t kDibPixelsOffset = kDibHeaderSize + kDibPaletteSize;
inline constexpr size_t kDibSize = kDibPixelsOffset + size_t{24} * 24;  // 1640
inline constexpr uint8_t kTransparentIndex = 253;                       // magenta

struct TRgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const TRgb&) const = default;
};

// The shared palette: 0–15 the sixteen standard colours (black, maroon, green, olive, navy,
// purple, teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua, white), 16–231 the colour
// cube of six levels per channel (16 + 36·r + 6·g + b, level × 51), 232–252 21 greys from black
// to white, 253 magenta, 254 silver, 255 white.
const std::array<TRgb, 256>& SharedPalette();

// A character of a picture and its palette index.
struct TBitmapKey {
  char character;
  uint8_t index;
};

// The 1640-byte DIB of the picture `rows` (top row first) drawn with `key`.
// Throws: Exception "Bitmap row N has M characters; 24 expected" (N from 1),
// "Bitmap character 'c' at row N, column M is not in the key".
std::vector<uint8_t> TextToDib(const char* const (&rows)[24], std::span<const TBitmapKey> key);

// The palette index of the pixel at column `x` and row `y` (0 the top row) of a 1640-byte DIB.
// REQUIRES: dib.size() == kDibSize, 0 <= x, y < 24.
uint8_t DibPixel(const std::vector<uint8_t>& dib, int x, int y);
// The colour of palette entry `index` of a 1640-byte DIB.
TRgb DibColor(const std::vector<uint8_t>& dib, uint8_t index);
// A bitmap file (".bmp") of a DIB: the 14-byte file header, then the DIB.
std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& dib);

}  // namespace kivo
