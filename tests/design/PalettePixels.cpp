// Checks a browser's screenshot of the palette page of `kivo design palette --html`: every pixel
// of each icon has the colour of its bitmap, and the transparent pixels (palette index 253) the
// page's colour.
//
//   palette-pixels SHOT.png BMPDIR NAME...
//
// NAME... are the resource names of the first page's icons in palette order; BMPDIR holds their
// bitmap files (`kivo design palette --bmp`). Icon i lies at left 20 + 40·i, top 20, 24×24 CSS
// pixels, on the page colour #3a7d44. Exit status 0 when every pixel matches (within 2 per
// channel), 1 otherwise with one line per icon that differs; 2 on a file that cannot be read.
// Relies on libpng (package libpng-dev) to decode the screenshot.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kLeft = 20;
constexpr int kStep = 40;
constexpr int kTop = 20;
constexpr int kSide = 24;
constexpr unsigned char kPage[3] = {0x3a, 0x7d, 0x44};

bool Near(int a, int b) { return std::abs(a - b) <= 2; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: palette-pixels SHOT.png BMPDIR NAME...\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
    std::fprintf(stderr, "palette-pixels: cannot read \"%s\": %s\n", argv[1], image.message);
    return 2;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> shot(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, shot.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "palette-pixels: cannot decode \"%s\": %s\n", argv[1], image.message);
    return 2;
  }
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  int failures = 0;
  for (int i = 0; i + 3 < argc; ++i) {
    const std::string name = argv[i + 3];
    const std::string path = std::string(argv[2]) + "/" + name + ".bmp";
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bmp((std::istreambuf_iterator<char>(in)), {});
    if (bmp.size() != 14 + 1640) {
      std::fprintf(stderr, "palette-pixels: \"%s\" is no palette bitmap file\n", path.c_str());
      return 2;
    }
    const unsigned char* palette = bmp.data() + 14 + 40;
    const unsigned char* pixels = bmp.data() + 14 + 1064;
    const int left = kLeft + kStep * i;
    if (left + kSide > width || kTop + kSide > height) {
      std::printf("%s: outside the screenshot (%dx%d)\n", name.c_str(), width, height);
      ++failures;
      continue;
    }
    int wrong = 0;
    int transparent = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const int index = pixels[(kSide - 1 - y) * kSide + x];
        unsigned char want[3] = {palette[4 * index + 2], palette[4 * index + 1],
                                 palette[4 * index]};
        if (index == 253) {
          ++transparent;
          for (int c = 0; c < 3; ++c) want[c] = kPage[c];
        }
        const unsigned char* got = shot.data() + 3 * ((kTop + y) * width + left + x);
        if (!Near(got[0], want[0]) || !Near(got[1], want[1]) || !Near(got[2], want[2])) {
          if (wrong == 0)
            std::printf("%s: pixel (%d, %d) is #%02x%02x%02x, not #%02x%02x%02x\n", name.c_str(), x,
                        y, got[0], got[1], got[2], want[0], want[1], want[2]);
          ++wrong;
        }
      }
    }
    if (wrong != 0) {
      std::printf("%s: %d of 576 pixels differ\n", name.c_str(), wrong);
      ++failures;
    } else {
      std::printf("%s: 576 pixels match, %d of them transparent\n", name.c_str(), transparent);
    }
  }
  return failures == 0 ? 0 : 1;
}
