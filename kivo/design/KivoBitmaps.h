// The palette bitmaps of the six components, drawn as text with one key (PaletteBitmap.h).
//
// Each picture is named after its class in capital letters and is 1640 bytes of DIB:
//   TKIVOMULTIFILEDD     an open yellow folder in front of a red book
//   TKIVOMULTISTREAMDD   a small grid of blue cells in front of a red book
//   TKIVOMULTIREPLACER   a green arrow over a yellow cog with a grey cylinder
//   TKIVOMSGBOX          a small message window over the cog and the cylinder
//   TKIVOMULTISCREENEYE  a yellow face over the cog and the cylinder
//   TKIVOMULTIDBDD       a grey database unit with a green arrow pointing to a red book
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kivo/rtl/design/PaletteBitmap.h"

namespace kivo::bitmaps {

// The key of every picture. Outlines are black; each colour comes with a lighter and a darker
// shade where the picture shades it.
inline constexpr TBitmapKey kBitmapKey[] = {
    {'.', kTransparentIndex},        // magenta: the background
    {'k', 0},                        // black
    {'m', 1},                        // maroon: a book's spine, a mouth's corners
    {'2', 2},                        // green: an arrow's shadow
    {'o', 3},                        // olive: a yellow's shadow
    {'B', 4},                        // navy
    {'t', 6},                        // teal
    {'s', 7},                        // silver
    {'S', 8},                        // grey
    {'r', 9},                        // red
    {'g', 10},                       // lime: an arrow
    {'y', 11},                       // yellow
    {'b', 12},                       // blue
    {'w', 15},                       // white
    {'n', 16 + 36 * 3 + 6 * 2},      // brown: the cog's hub
    {'c', 16 + 36 * 3 + 6 * 4 + 5},  // light blue
    {'W', 16 + 36 * 4 + 6 * 4 + 4},  // light grey
    {'e', 16 + 36 * 3 + 6 * 5 + 3},  // light green
    {'h', 16 + 36 * 5 + 6 * 3},      // orange: a yellow's shade
    {'p', 16 + 36 * 5 + 6 * 3 + 3},  // pink: a red's light
    {'l', 16 + 36 * 5 + 6 * 5 + 3},  // light yellow
    {'d', 237},                      // dark grey
};

// The core package's five bitmaps, in palette order: name and DIB.
std::vector<std::pair<std::string, std::vector<uint8_t>>> CoreBitmaps();
// The database package's bitmap.
std::pair<std::string, std::vector<uint8_t>> DBBitmap();

}  // namespace kivo::bitmaps
