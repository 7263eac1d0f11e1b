// PNG pictures of palette bitmaps, for the palette page of `kivo design palette --html`.
//
// Relies on zlib (package zlib1g-dev) for the compressed image data and the checksums.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::tool {

// The PNG file of a 1640-byte palette bitmap (kivo/rtl/design/PaletteBitmap.h): 24×24, 8-bit
// RGBA, the pixels of palette index 253 (magenta) fully transparent, all others opaque.
// REQUIRES: dib.size() == kDibSize.
std::string DibToPng(const std::vector<uint8_t>& dib);

// `bytes` in base64 (RFC 4648, with padding), for a data: URL.
std::string Base64(const std::string& bytes);

}  // namespace kivo::tool
