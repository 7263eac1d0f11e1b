/*
 * Builds the database package's single palette picture from a 24 by 24 text grid, using the same
 * kBitmapKey as the core pictures, so any key character changes both packages.
 */
#include "kivo/design/KivoBitmaps.h"

namespace kivo::bitmaps {

namespace {

// A grey database unit with a green arrow pointing to a red book.
const char* const kDBDD[24] = {
    "........................", "........................", "........................",
    ".kkkkkkk................", "kWWWWWWWk....kkkkkkkkkkk", "kswwwwwsk.k..kmmpppppppk",
    "kSSSSSSSk.ek.kmmrrrrrrpk", "kWsssssSk.gekkmmrrrrrrpk", "kWsssssSk.ggekmmrrllrrpk",
    "kWsssssSkkgggekmrroorrpk", "kWssssskeeggggemrrrrrrpk", "kWssssskgggggggkrrrrrrpk",
    "kSSSSSSk22gggg2mrrrrrrpk", "kWsssssSkkggg2kmrrrrrrpk", "kWsssssSk.gg2kmmrrrrrrpk",
    "kWsssssSk.g2kkmmrrrrrrpk", "kWsssssSk.2k.kmmrrrrrrpk", "kWsssssSk.k..kmmrrrrrrpk",
    "kWsssssSk....kmssssssssk", "kdddddddk....kWwwwwwwwwk", ".kkkkkkk.....kkkkkkkkkkk",
    "........................", "........................", "........................",
};

}  // namespace

std::pair<std::string, std::vector<uint8_t>> DBBitmap() {
  // The name must stay TKivoMultiDBDD, the database component's class name in capitals.
  return {"TKIVOMULTIDBDD", TextToDib(kDBDD, kBitmapKey)};
}

}  // namespace kivo::bitmaps
