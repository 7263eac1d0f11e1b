/*
 * Builds the core package's palette pictures from text grids. Each picture is an array of 24
 * strings of 24 characters, one character per pixel, and TextToDib turns every character into a
 * palette index through the shared kBitmapKey. CoreBitmaps pairs each converted picture with the
 * capitalised name of its component class, in the same order in which KivoMultiReg::Register
 * places those classes on the palette. The lower rows of kReplacer, kMsgBox and kScreenEye, from
 * the cylinder's top edge down, are repeated character for character, so changing the cog or the
 * cylinder means editing all three arrays alike.
 */
#include "kivo/design/KivoBitmaps.h"

namespace kivo::bitmaps {

namespace {

// An open yellow folder, a sheet of paper in it, in front of a red book.
const char* const kFileDD[24] = {
    "........................", ".........kkkkkkkkkkkkk..", ".........kmmpppppppppk..",
    ".........kmmrrrrrrrrpk..", ".........kmmrrrrrrrrpk..", ".........kmmrrllllrrpk..",
    ".........kmmrroooorrpk..", "..kkkkkk.kmmrrrrrrrrpk..", ".kyykkkkkkkkkkkrrrrrpk..",
    ".kyykwwwwwwwwWkrrrrrpk..", ".kkkkwSSSSSSSWkkkrrrpk..", ".kllkwwwwwwwwWklkrrrpk..",
    ".klykwSSSSSSwWkhkrrrpk..", ".klykkkkkkkkkkkkkkkkkk..", ".klyklllllllllllllllyk..",
    ".klyklyyyyyyyyyyyyyyhk..", ".klklyyyyyyyyyyyyyyhkk..", ".klklyyyyyyyyyyyyyyhkk..",
    ".kklyyyyyyyyyyyyyyhkkk..", ".kklyyyyyyyyyyyyyyhk....", ".klyyyyyyyyyyyyyohky....",
    ".klyyyyyyyyyyyyyohky....", "klnnnnnnnnnnnnnnnkyy....", ".kkkkkkkkkkkkkkkkk......",
};

// A small grid of blue cells in front of a red book.
const char* const kStreamDD[24] = {
    "........................", ".........kkkkkkkkkkkkk..", ".........kmmpppppppppk..",
    ".........kmmrrrrrrrrpk..", ".........kmmrrrrrrrrpk..", ".........kmmrrllllrrpk..",
    ".........kmmrroooorrpk..", ".........kmmrrrrrrrrpk..", ".........kmmrrrrrrrrpk..",
    ".kkkkkkkkkkkkkkrrrrrpk..", ".kccbBccbBccbBkrrrrrpk..", ".kcwbBcbbBcbbBkrrrrrpk..",
    ".kbbtBbbtBbbtBkrrrrrpk..", ".kBBBBBBBBBBBBkrrrrrpk..", ".kccbBccbBccbBkrrrrrpk..",
    ".kcbbBcwbBcbbBkrrrrrpk..", ".kbbtBbbtBbbtBkssssssk..", ".kBBBBBBBBBBBBkwwwwwwk..",
    ".kccbBccbBccbBkkkkkkkk..", ".kcbbBcbbBcwbBk.........", ".kbbtBbbtBbbtBk.........",
    ".kBBBBBBBBBBBBk.........", ".kkkkkkkkkkkkkk.........", "........................",
};

// A green arrow over a yellow cog with a grey cylinder.
const char* const kReplacer[24] = {
    "................gek.....", "................ggek....", "....kkkkkkkkkkkkgggek...",
    "...keeeeeeeeeeeegggge...", "...kgggggggggggggggggk..", "...k222222222222gggg2...",
    "....kkkkkkkkkkkkggg2k...", "................gg2k....", "................g2k.....",
    "................2k......", "...............kk.......", "..kkkkkkkk.k..klk..k....",
    ".kWWWWWWWWkklkllykykk...", ".kswwwwwwskllllyyyyy....", ".kSSSSSSSSkkllynyyyk....",
    ".kWssssssSkllynonyyyk...", ".kWsssssskllynooonyhhk..", ".kSSSSSSSSkyyynonyhhk...",
    ".kWssssssSkkyyynyhhk....", ".kWssssssSkyyyyyhhhh....", ".kWssssssSkkykyhhkhkk...",
    ".kddddddddkk..khk..k....", "..kkkkkkkk.....k........", "........................",
};

// A small message window over the yellow cog with the grey cylinder.
const char* const kMsgBox[24] = {
    "........................", ".........kkkkkkkkkkkkkk.", ".........kBBBBBBBBBBrrk.",
    ".........kbbbbbbbbbbbbk.", ".........kwwwwwwwwwwwwk.", ".........kwSSSSSSSSSwwk.",
    ".........kwwwwwwwwwwwwk.", ".........kwSSSSSSSwwwwk.", ".........kwwwwwwsssswwk.",
    ".........kwwwwwwsssswwk.", ".........kkkkkkkkkkkkkk.", "..kkkkkkkk.k..klk..k....",
    ".kWWWWWWWWkklkllykykk...", ".kswwwwwwskllllyyyyy....", ".kSSSSSSSSkkllynyyyk....",
    ".kWssssssSkllynonyyyk...", ".kWsssssskllynooonyhhk..", ".kSSSSSSSSkyyynonyhhk...",
    ".kWssssssSkkyyynyhhk....", ".kWssssssSkyyyyyhhhh....", ".kWssssssSkkykyhhkhkk...",
    ".kddddddddkk..khk..k....", "..kkkkkkkk.....k........", "........................",
};

// A yellow face over the yellow cog with the grey cylinder.
const char* const kScreenEye[24] = {
    "........................", "..............kkkkk.....", ".............kllyyyk....",
    "............kllyyyyyk...", "...........klwkyywkyyk..", "...........klykyyykyyk..",
    "...........kyyyyyyyyhk..", "...........kymyyyyymhk..", "...........kyyrrrrrhhk..",
    "............kyymmmhhk...", ".............kyyhhhk....", "..kkkkkkkk.k..kkkkkk....",
    ".kWWWWWWWWkklkllykykk...", ".kswwwwwwskllllyyyyy....", ".kSSSSSSSSkkllynyyyk....",
    ".kWssssssSkllynonyyyk...", ".kWsssssskllynooonyhhk..", ".kSSSSSSSSkyyynonyhhk...",
    ".kWssssssSkkyyynyhhk....", ".kWssssssSkyyyyyhhhh....", ".kWssssssSkkykyhhkhkk...",
    ".kddddddddkk..khk..k....", "..kkkkkkkk.....k........", "........................",
};

}  // namespace

// Returns by value and converts every grid anew on each call; RegisterResources in
// KivoMultiReg.cpp then moves each DIB out of the returned vector into its resource registration.
std::vector<std::pair<std::string, std::vector<uint8_t>>> CoreBitmaps() {
  // The names are the registered class names in capital letters, matching those listed in the
  // header, and the order follows the class order of KivoMultiReg::Register.
  return {{"TKIVOMULTIFILEDD", TextToDib(kFileDD, kBitmapKey)},
          {"TKIVOMULTISTREAMDD", TextToDib(kStreamDD, kBitmapKey)},
          {"TKIVOMULTIREPLACER", TextToDib(kReplacer, kBitmapKey)},
          {"TKIVOMSGBOX", TextToDib(kMsgBox, kBitmapKey)},
          {"TKIVOMULTISCREENEYE", TextToDib(kScreenEye, kBitmapKey)}};
}

}  // namespace kivo::bitmaps
