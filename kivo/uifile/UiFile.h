// Qt Designer forms (.ui): the texts the Qt bridge translates, and the form with new texts.
//
// ReadUiTexts lists every <string> of the form that the bridge's standard handlers
// (kivo/qt/KivoQtClassMethod.h) translate once the window is built from the form, in the order
// of the file: the string properties of widgets and actions, the items, columns and rows of
// combo boxes, list, tree and table widgets, and the tab and tool box page titles (attributes).
// A string marked notr="true" is left out. Classes are known by name: Qt's own, and an
// application's classes by the <extends> chain of the form's <customwidgets>. PatchUiTexts
// replaces the raw content of chosen strings and leaves every other byte as it was.
//
//   std::vector<kivo::TUiText> texts = kivo::ReadUiTexts(xml, "MainWindow.ui");
//   std::vector<kivo::TUiPatch> patches = {{&texts[0], "Kunden"}};
//   std::string translated = kivo::PatchUiTexts(xml, patches);
//
// The XML is read by pugixml (the system's libpugixml): it reads from a buffer and tells each
// node's offset in it (offset_debug), which is what replacing the raw text of a string in place
// needs, and it never expands entities declared in a DOCTYPE. A form with a DOCTYPE is refused
// all the same, and so are forms above kMaxUiFileSize bytes and elements nested deeper than
// kMaxUiDepth, so that a hostile file costs no more than its size.
//
// Threads: no shared state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Message formats (placeholders: the file, then what the message names).
inline constexpr const char* SUiSyntax = "%s:%d: not a well-formed XML document: %s";
inline constexpr const char* SUiNotAForm =
    "%s: not a Qt Designer form (the root is <%s>, not <ui>)";
inline constexpr const char* SUiDoctype = "%s:%d: a Qt Designer form has no DOCTYPE";
inline constexpr const char* SUiTooDeep = "%s:%d: elements nested deeper than %d levels";
inline constexpr const char* SUiTooLarge = "%s: %s bytes, more than the %s a form may have";
inline constexpr const char* SUiElementInString = "%s:%d: <string> holds the element <%s>";
inline constexpr const char* SUiNoXmlCharacter =
    "the text for %s %s holds the character U+%s, which XML 1.0 cannot hold";

// The largest form ReadUiTexts reads, and the deepest nesting of elements.
inline constexpr size_t kMaxUiFileSize = size_t{64} << 20;
inline constexpr int kMaxUiDepth = 256;

// One translated string of a form.
struct TUiText {
  std::string text;      // its value, entities and character references resolved (UTF-8)
  std::string object;    // the names of its widget and the widgets around it: "Main.tabs.nameLabel"
  std::string property;  // "text", "title" (a page's attribute), "item[2].text",
                         // "item[0][1].text" (a tree's item path), "column[1].toolTip"
  int line = 0;          // of the <string> element, from 1
  size_t begin = 0;      // the raw content in the file: [begin, end); for an empty element
  size_t end = 0;        // (<string/>) the whole element
  bool empty_element = false;
};

// A new text for one string.
struct TUiPatch {
  const TUiText* text;  // not owned
  std::string value;    // UTF-8
};

// The texts of the form `xml`; `file_name` names it in messages.
// Throws: Exception with SUiSyntax (pugixml's description, at the line of its offset),
// SUiNotAForm, SUiDoctype, SUiTooDeep, SUiTooLarge, SUiElementInString.
std::vector<TUiText> ReadUiTexts(std::string_view xml, const std::string& file_name);

// `xml` with the content of each patched string replaced by its value, escaped for XML ('&',
// '<', '>'); an empty element gets a start and an end tag. Every other byte stays.
// REQUIRES: the patches' texts come from ReadUiTexts(xml, …) and each is patched at most once.
// Throws: Exception SUiNoXmlCharacter when a value holds a control character XML 1.0 cannot
// hold.
std::string PatchUiTexts(std::string_view xml, const std::vector<TUiPatch>& patches);

}  // namespace kivo
