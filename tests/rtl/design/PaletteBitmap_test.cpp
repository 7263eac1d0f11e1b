/*
 * Checks that a picture written as text rows becomes an 8-bit, uncompressed, bottom-up DIB that
 * carries the whole shared 256-entry palette. It checks fixed entries of that palette, the errors
 * for rows of the wrong length and for characters missing from the key, and that a BMP file is a
 * 14-byte file header followed by the unchanged DIB. Le32 and Le16 read the little-endian header
 * fields out of the byte vectors.
 */
#include "kivo/rtl/design/PaletteBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// The top byte is widened to uint32_t before the shift by 24. Otherwise it is promoted to int, and
// a byte of 0x80 or more shifted into the sign bit would overflow.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// A picture with a marked top-left and bottom-right pixel, so that row order shows.
const char* const kCorners[24] = {
    "a.......................", "........................", "........................",
    "........................", "........................", "........................",
    "........................", "........................", "........................",
    "........................", "........................", "........................",
    "........................", "........................", "........................",
    "........................", "........................", "........................",
    "........................", "........................", "........................",
    "........................", "........................", ".......................b",
};
// The '.' background maps to the transparent index, and the two corner marks map to palette
// entries 9 and 12. The pixel checks below therefore tell the corners apart.
const TBitmapKey kKey[] = {{'.', kTransparentIndex}, {'a', 9}, {'b', 12}};

TEST(PaletteBitmap, TextBecomesABottomUpDibWithTheSharedPalette) {
  const std::vector<uint8_t> dib = TextToDib(kCorners, kKey);
  // 40 header bytes + 256 palette entries × 4 bytes + 24 × 24 pixel bytes = 40 + 1024 + 576 =
  // 1640. A 24-byte row is already a multiple of 4, so no row padding is added.
  ASSERT_EQ(dib.size(), 1640u);
  EXPECT_EQ(Le32(dib, 0), 40u);    // header size
  EXPECT_EQ(Le32(dib, 4), 24u);    // width
  EXPECT_EQ(Le32(dib, 8), 24u);    // height, positive: bottom up
  EXPECT_EQ(Le16(dib, 12), 1u);    // planes
  EXPECT_EQ(Le16(dib, 14), 8u);    // bits per pixel
  EXPECT_EQ(Le32(dib, 16), 0u);    // no compression
  EXPECT_EQ(Le32(dib, 20), 576u);  // image size
  EXPECT_EQ(Le32(dib, 32), 0u);    // colours used
  // Each palette entry is stored as blue, green, red, then a zero byte, starting right after the
  // 40-byte header.
  for (int i = 0; i < 256; ++i) {
    const TRgb c = SharedPalette()[i];
    const size_t at = 40 + 4 * static_cast<size_t>(i);
    ASSERT_EQ(std::vector<uint8_t>(dib.begin() + at, dib.begin() + at + 4),
              (std::vector<uint8_t>{c.blue, c.green, c.red, 0}))
        << "entry " << i;
  }
  EXPECT_EQ(DibColor(dib, kTransparentIndex), (TRgb{255, 0, 255}));
  // The first stored row is the picture's bottom row.
  EXPECT_EQ(dib[1064], kTransparentIndex);
  // The pixels start at 40 + 1024 = 1064. Byte 1064 + 23 is the last pixel of the first stored
  // row, which holds 'b' from the picture's bottom-right corner, key 12.
  EXPECT_EQ(dib[1064 + 23], 12);
  // 1639 - 23 = 1616 = 1064 + 23 × 24. This is the first pixel of the last stored row, which holds
  // 'a' from the picture's top-left corner, key 9.
  EXPECT_EQ(dib[1639 - 23], 9);
  // DibPixel counts from the picture's top-left corner, so it undoes the bottom-up row order of
  // the stored pixels.
  EXPECT_EQ(DibPixel(dib, 0, 0), 9);
  EXPECT_EQ(DibPixel(dib, 23, 23), 12);
}

TEST(PaletteBitmap, TheSharedPaletteHasTheStandardColoursCubeAndGreys) {
  const auto& p = SharedPalette();
  EXPECT_EQ(p[9], (TRgb{255, 0, 0}));
  // 16 + 36 × 5 + 6 × 3 = 214 is the colour-cube entry with red step 5, green step 3 and blue step
  // 0. It is expected to be (255, 153, 0).
  EXPECT_EQ(p[16 + 36 * 5 + 6 * 3], (TRgb{255, 153, 0}));
  // The grey ramp runs from black at 232 to white at 252. Entry 253 after it holds the magenta
  // that the transparent index also shows.
  EXPECT_EQ(p[232], (TRgb{0, 0, 0}));
  EXPECT_EQ(p[252], (TRgb{255, 255, 255}));
  EXPECT_EQ(p[253], (TRgb{255, 0, 255}));
}

TEST(PaletteBitmap, RefusesMisshapenTextAndCharactersOutsideTheKey) {
  const char* rows[24];
  for (auto& r : rows) r = "........................";
  // This row is one character short. The message counts rows from 1, so index 4 is reported as row
  // 5.
  rows[4] = ".......................";
  EXPECT_TRUE(Raises<Exception>([&] { TextToDib(rows, kKey); },
                                "Bitmap row 5 has 23 characters; 24 expected"));
  rows[4] = "........................";
  // Row index 6, column index 6 are reported 1-based as row 7, column 7.
  rows[6] = "......z.................";
  EXPECT_TRUE(Raises<Exception>([&] { TextToDib(rows, kKey); },
                                "Bitmap character 'z' at row 7, column 7 is not in the key"));
}

TEST(PaletteBitmap, ABitmapFileIsTheFileHeaderAndTheDib) {
  const std::vector<uint8_t> dib = TextToDib(kCorners, kKey);
  const std::vector<uint8_t> file = DibToBmpFile(dib);
  ASSERT_EQ(file.size(), 14u + 1640u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // The file-size field is 14 + 1640 = 1654.
  EXPECT_EQ(Le32(file, 2), 1654u);
  // The pixel-data offset skips the 14-byte file header, the 40-byte DIB header and the 1024-byte
  // palette: 14 + 1064 = 1078.
  EXPECT_EQ(Le32(file, 10), 14u + 1064u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 14, file.end()), dib);
}

}  // namespace
}  // namespace kivo
