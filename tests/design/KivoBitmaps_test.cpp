/*
 * Checks the design-time bitmaps: six in all. Each is a 1640-byte device-independent bitmap made
 * of a 40-byte header, 256 four-byte palette entries from SharedPalette and 24 by 24 one-byte
 * pixels. Palette index 253, magenta, is in the bottom-left corner, and each picture's pixels
 * differ from the others. A second test checks that the core package and the DB package each
 * register the bitmaps of their own classes under upper-case class names.
 */
#include "kivo/design/KivoBitmaps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kivo/design/KivoMultiDBReg.h"
#include "kivo/design/KivoMultiReg.h"
#include "kivo/rtl/design/DesignIntf.h"

namespace kivo {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // Little-endian read. The top byte is cast to uint32_t before the 24-bit shift because a
  // promoted int would shift into its sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> AllBitmaps() {
  auto all = bitmaps::CoreBitmaps();
  all.push_back(bitmaps::DBBitmap());
  return all;
}

TEST(KivoBitmaps, EveryBitmapIsA24By24DibOnTheSharedPaletteOverMagenta) {
  const auto all = AllBitmaps();
  ASSERT_EQ(all.size(), 6u);
  std::set<std::vector<uint8_t>> pictures;
  for (const auto& [name, dib] : all) {
    SCOPED_TRACE(name);
    ASSERT_EQ(dib.size(), 1640u);
    EXPECT_EQ(Le32(dib, 0), 40u);
    EXPECT_EQ(Le32(dib, 4), 24u);
    EXPECT_EQ(Le32(dib, 8), 24u);
    EXPECT_EQ(dib[12] | dib[13] << 8, 1);  // planes
    EXPECT_EQ(dib[14] | dib[15] << 8, 8);  // bits per pixel
    EXPECT_EQ(Le32(dib, 16), 0u);          // no compression
    // The image size: 24 × 24 = 576 one-byte pixels.
    EXPECT_EQ(Le32(dib, 20), 576u);
    EXPECT_EQ(Le32(dib, 32), 0u);  // colours used
    for (int i = 0; i < 256; ++i) {
      const TRgb& expected = SharedPalette()[i];
      ASSERT_EQ(DibColor(dib, static_cast<uint8_t>(i)), expected) << "entry " << i;
      // The fourth byte of each four-byte palette entry must be zero.
      ASSERT_EQ(dib[40 + 4 * i + 3], 0) << "entry " << i;
    }
    EXPECT_EQ(DibColor(dib, 253), (TRgb{255, 0, 255}));
    EXPECT_EQ(dib[1064], 253) << "the bottom-left pixel";
    EXPECT_EQ(DibPixel(dib, 0, 23), 253);
    // The pixels begin at 1064, after the 40-byte header and 256 × 4 palette bytes, and run to
    // 1640.
    const std::set<uint8_t> colours(dib.begin() + 1064, dib.end());
    EXPECT_GE(colours.size(), 13u);
    EXPECT_LE(colours.size(), 18u);
    EXPECT_TRUE(colours.count(253));
    pictures.insert(std::vector<uint8_t>(dib.begin() + 1064, dib.end()));
  }
  EXPECT_EQ(pictures.size(), 6u) << "each picture differs";
}

TEST(KivoBitmaps, EachPackageRegistersTheBitmapsOfItsClassesByUpperCaseName) {
  // The registry is reset before and after, so registrations neither come from nor leak into other
  // tests. Until the DB package registers, its class has no bitmap.
  ResetDesignRegistry();
  KivoMultiReg::RegisterResources();
  for (const char* name : {"TKIVOMULTIFILEDD", "TKIVOMULTISTREAMDD", "TKIVOMULTIREPLACER",
                           "TKIVOMSGBOX", "TKIVOMULTISCREENEYE"}) {
    ASSERT_NE(FindResource(name), nullptr) << name;
    EXPECT_EQ(FindResource(name)->size(), 1640u);
  }
  EXPECT_EQ(FindResource("TKIVOMULTIDBDD"), nullptr);
  KivoMultiDBReg::RegisterResources();
  EXPECT_NE(FindResource("TKIVOMULTIDBDD"), nullptr);
  ResetDesignRegistry();
}

}  // namespace
}  // namespace kivo
