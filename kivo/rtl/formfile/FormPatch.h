// Patching form files: the bytes of a form file with some of its strings replaced, everything
// else as it was.
//
// A tool that translates a form writes it back for review; rewriting it in the writer's layout
// would bury the translated texts in changes of layout. PatchFormText instead splices each new
// text into the input at the place of the old one and leaves every other byte alone: line ends,
// indentation, the order of the properties, binary data, classes and properties the platform
// does not know, and the way each unchanged string is written.
//
//   const std::string text = ReadText("Main.dfm");
//   std::vector<TFormChange> changes = {{"MainForm.OkButton", "Caption", "Abbrechen"}};
//   const std::string patched = PatchFormText(text, changes, {.file_name = "Main.dfm"});
//
// A new text is written in the style of the string it replaces: non-ASCII characters as `#nnn`
// codes where that string (or, when it has none, the form) writes them so, else inside quotes as
// UTF-8 or, for a form read in another character set, as that set's bytes (a character the set
// lacks as its code); a string written in `+` pieces over several lines is written in pieces of
// about the same length, joined as they were. A string the input does not have (a property left
// at its default, or a property of a collection item) is added as a new line after the last
// property of its object or item, with that property's indentation and line end.
//
// A change whose text is the string's own text changes nothing. The result is checked: it is
// parsed again and must hold every new text at its place.
// Threads: any; no shared state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {

// One string of a form file: where it is and its text.
struct TFormChange {
  // The object's path: the names of the objects from the root down, joined by '.'; an unnamed
  // object is "(TClass#i)", i its index among its siblings ("MainForm.Pages.(TButton#2)").
  // Names and classes are matched without regard to letter case; an object not found at its
  // path is looked for by its name among the objects nested deeper.
  std::string object;
  // The property's path: its name, possibly dotted, then "[i]" for the i-th value of a list or
  // item of a collection, and after an item's index '.' and the item's property
  // ("Caption", "Items.Strings[2]", "Columns[0].Caption").
  std::string property;
  std::string text;  // UTF-8
};

struct TFormPatchOptions {
  std::string file_name = "form";  // named in messages
  std::string charset;             // the character set the form is read in (see ParseFormText)
};

// The string values of `object` and of the objects nested in it, in the order of the text, with
// their paths as TFormChange names them.
std::vector<TFormChange> FormStrings(const TFormObject& object);

// The form file `input` with the string of each of `changes` set to its text (see above). With
// no changes the result is `input`.
// Throws: EFormFileError when `input` does not parse (as ParseFormText), and "Cannot place the
// text of <object> <property>: <reason> at <file>:<line>" when a change names no object, a
// value that is not a string, an item the input does not have, or a string that cannot be added
// there; then nothing is returned.
std::string PatchFormText(std::string_view input, const std::vector<TFormChange>& changes,
                          const TFormPatchOptions& options);

}  // namespace kivo
