/*
 * Turns a palette bitmap into a PNG file and bytes into base64, so the picture can sit in a data:
 * URL. DibToPng reads each pixel's palette index and colour through DibPixel and DibColor and lays
 * the rows out as unfiltered RGBA. It then compresses them with zlib and wraps the result in IHDR,
 * IDAT and IEND chunks, which Chunk builds with Put32.
 */
#include "tools/kivo/Png.h"

#include <zlib.h>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/design/PaletteBitmap.h"

namespace kivo::tool {

namespace {

// Writes big-endian, as PNG requires: 24 becomes the bytes 00 00 00 18.
void Put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length field counts only the data, while the CRC covers the four type bytes and the data but
// not the length.
void Chunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  Put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
}

}  // namespace

std::string DibToPng(const std::vector<uint8_t>& dib) {
  constexpr int kSide = kPaletteBitmapSize;
  std::string raw;  // each row: filter byte 0, then RGBA pixels
  // Each row is one filter byte plus 4 bytes per pixel: with the 24×24 bitmap, 97 bytes a row and
  // 2328 in all.
  raw.reserve(size_t{kSide} * (1 + 4 * kSide));
  for (int y = 0; y < kSide; ++y) {
    raw += '\0';
    for (int x = 0; x < kSide; ++x) {
      const uint8_t index = DibPixel(dib, x, y);
      const TRgb c = DibColor(dib, index);
      raw += static_cast<char>(c.red);
      raw += static_cast<char>(c.green);
      raw += static_cast<char>(c.blue);
      // Only the transparent palette index gets alpha 0; every other index is fully opaque.
      raw += static_cast<char>(index == kTransparentIndex ? 0 : 255);
    }
  }
  // compressBound gives the worst-case output size; compress2 then sets `size` to the bytes
  // actually written, and the buffer is cut to that.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw Exception("Cannot compress the picture");
  compressed.resize(size);

  // The fixed eight-byte PNG file signature, which every PNG starts with.
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, kSide);
  Put32(header, kSide);
  header += '\x08';                // bits per channel
  header += '\x06';                // RGBA
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", compressed);
  Chunk(png, "IEND", "");
  return png;
}

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // The loop takes only whole groups of three bytes, each giving four digits: "Man" gives "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 |
                       static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  // One byte left over gives two digits and "==" ("M" gives "TQ=="); two bytes give three digits
  // and "=" ("Ma" gives "TWE="); empty input gives "".
  if (i + 1 == bytes.size()) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1])
                                                                  << 8;
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += '=';
  }
  return out;
}

}  // namespace kivo::tool
