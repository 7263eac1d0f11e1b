/*
 * Lists the translatable <string> elements of a Qt Designer form and rewrites their raw content in
 * place. ReadUiTexts caps the size, strips a UTF-8 byte order mark, parses the rest with pugixml
 * and hands the document to a TUiReader. The reader walks the element tree with an explicit stack,
 * carrying each element's nearest widget and item path, and records a TUiText for each string the
 * handlers translate, with its byte range in the full buffer. PatchUiTexts sorts the patches by
 * the start of that range and copies the buffer around them, splicing in escaped values.
 */
#include "kivo/uifile/UiFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "kivo/rtl/Exceptions.h"

namespace kivo {

namespace {

// The base of each Qt class the handlers know, and of the classes between them and QWidget.
const std::map<std::string, std::string, std::less<>>& QtBases() {
  // IsA walks this map one step at a time, so a chain is followed only as far as it is listed:
  // QCommandLinkButton goes to QPushButton, then QAbstractButton, which has no entry and ends the
  // walk.
  static const std::map<std::string, std::string, std::less<>> bases = {
      {"QPushButton", "QAbstractButton"},    {"QToolButton", "QAbstractButton"},
      {"QCheckBox", "QAbstractButton"},      {"QRadioButton", "QAbstractButton"},
      {"QCommandLinkButton", "QPushButton"}, {"QTextBrowser", "QTextEdit"},
      {"QFontComboBox", "QComboBox"},        {"QTabBar", "QWidget"},
  };
  return bases;
}

// The texts the bridge translates, by class: the class's own, after those of every widget.
const std::map<std::string, std::vector<std::string>, std::less<>>& ClassTexts() {
  // Translates applies the QWidget entry to every class except QAction, and each other entry only
  // to classes that IsA finds below it.
  static const std::map<std::string, std::vector<std::string>, std::less<>> texts = {
      {"QWidget", {"windowTitle", "toolTip", "statusTip", "whatsThis"}},
      {"QLabel", {"text"}},
      {"QAbstractButton", {"text"}},
      {"QGroupBox", {"title"}},
      {"QMenu", {"title"}},
      {"QLineEdit", {"placeholderText"}},
      {"QTextEdit", {"placeholderText"}},
      {"QPlainTextEdit", {"placeholderText"}},
      {"QComboBox", {"placeholderText"}},
      {"QAction", {"text", "iconText", "toolTip", "statusTip", "whatsThis"}},
  };
  return texts;
}

class TUiReader {
 public:
  // line_starts_ begins as {0}, and each newline adds the offset just after it, so entry k is
  // where line k+1 starts.
  TUiReader(std::string_view xml, const std::string& file_name, size_t base)
      : xml_(xml), file_name_(file_name), base_(base) {
    for (size_t i = 0; i < xml.size(); ++i) {
      if (xml[i] == '\n') line_starts_.push_back(i + 1);
    }
  }

  std::vector<TUiText> Read(const pugi::xml_document& document);

 private:
  struct TWidget {
    std::string class_name;
    std::string path;
    int parent;  // index into widgets_, or -1
  };
  // What the children of an element belong to.
  enum class TKind { kOther, kWidget, kItem, kColumn, kRow };
  struct TFrame {
    pugi::xml_node node;
    int depth;
    TKind kind;        // of the parent element
    int widget;        // the nearest widget or action, or -1
    std::string item;  // the parent item's path ("item[0][2]"), for kItem
  };

  // upper_bound counts the line starts at or before the offset, which is the line from 1. With
  // "a\nb" the starts are {0, 2}: offset 1 gives 1, offset 2 gives 2.
  int Line(size_t offset) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    return static_cast<int>(it - line_starts_.begin());
  }
  int LineOf(const pugi::xml_node& node) const {
    // pugixml's offset is relative to the parsed body, which begins base_ bytes into xml_.
    return Line(static_cast<size_t>(node.offset_debug()) + base_);
  }
  [[noreturn]] void Fail(const char* format, const pugi::xml_node& node, const std::string& what);

  // True when the class `name` is `target` or descends from it.
  bool IsA(std::string_view name, std::string_view target) const;
  // True when the bridge translates the property `property` of the class `name`.
  bool Translates(std::string_view name, std::string_view property) const;
  // Records the <string> of the property or attribute `holder` when there is one.
  void Take(const pugi::xml_node& holder, const std::string& object, const std::string& property);

  std::string_view xml_;
  // Held by reference, so the reader must not outlive the caller's string; ReadUiTexts keeps it
  // within one call.
  const std::string& file_name_;
  size_t base_;  // the offset of the parsed buffer in xml_ (a byte order mark before it)
  std::vector<size_t> line_starts_{0};
  // Filled by Read before the walk; IsA looks here before QtBases, so a form's own class of a Qt
  // name takes precedence.
  std::map<std::string, std::string, std::less<>> extends_;  // of the form's own classes
  std::vector<TWidget> widgets_;
  std::vector<TUiText> texts_;
};

void TUiReader::Fail(const char* format, const pugi::xml_node& node, const std::string& what) {
  throw Exception(FormatMessage(format, {file_name_, std::to_string(LineOf(node)), what}));
}

bool TUiReader::IsA(std::string_view name, std::string_view target) const {
  std::string current(name);
  // The 64-step cap stops a loop such as A extends B, B extends A, and an empty <extends> value
  // stops the walk as well.
  for (int step = 0; step < 64 && !current.empty(); ++step) {  // a cycle of <extends> ends too
    if (current == target) return true;
    if (auto own = extends_.find(current); own != extends_.end()) {
      current = own->second;
    } else if (auto qt = QtBases().find(current); qt != QtBases().end()) {
      current = qt->second;
    } else {
      return false;
    }
  }
  return false;
}

bool TUiReader::Translates(std::string_view name, std::string_view property) const {
  for (const auto& [class_name, properties] : ClassTexts()) {
    if (class_name == "QWidget" && name == "QAction") continue;  // an action is no widget
    if (class_name != "QWidget" && !IsA(name, class_name)) continue;
    if (std::find(properties.begin(), properties.end(), property) != properties.end()) return true;
  }
  return false;
}

void TUiReader::Take(const pugi::xml_node& holder, const std::string& object,
                     const std::string& property) {
  pugi::xml_node string = holder.child("string");
  // A holder with no <string> child, such as a number property, records nothing.
  if (!string || std::string_view(string.attribute("notr").value()) == "true") return;
  size_t at = static_cast<size_t>(string.offset_debug()) + base_;
  // The offset is that of the element's name, just after its '<'.
  if (at > 0 && xml_[at - 1] == '<') --at;
  TUiText text;
  text.object = object;
  text.property = property;
  text.line = Line(at);
  // The end of the start tag: the first '>' outside the attributes' quotes.
  size_t i = at;
  char quote = 0;
  for (; i < xml_.size(); ++i) {
    char c = xml_[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      break;
    }
  }
  if (i >= xml_.size()) Fail(SUiSyntax, string, "the start tag of <string> does not end");
  // A self-closing tag has no content to replace, so the range is the whole element and
  // PatchUiTexts rebuilds it.
  if (xml_[i - 1] == '/') {
    text.empty_element = true;
    text.begin = at;
    text.end = i + 1;
  } else {
    // The content ends at the end tag; CDATA sections and comments inside may hold anything.
    text.begin = i + 1;
    size_t j = text.begin;
    for (;;) {
      size_t lt = xml_.find('<', j);
      if (lt == std::string_view::npos) Fail(SUiSyntax, string, "<string> does not end");
      std::string_view rest = xml_.substr(lt);
      // The search for the closer starts at lt + 4, past "<!--" or "<![C", and j resumes after its
      // three bytes, so a '<' inside is not taken for markup.
      if (rest.starts_with("<![CDATA[") || rest.starts_with("<!--")) {
        // rest[2] is '[' for a CDATA section and '-' for a comment.
        const char* close = rest[2] == '[' ? "]]>" : "-->";
        size_t end = xml_.find(close, lt + 4);
        if (end == std::string_view::npos) Fail(SUiSyntax, string, "<string> does not end");
        j = end + 3;
      } else if (rest.starts_with("</")) {
        text.end = lt;
        break;
      } else if (rest.starts_with("<?")) {
        // A processing instruction runs to the first "?>", whatever it holds, as the parser reads
        // it.
        size_t end = xml_.find("?>", lt + 2);
        if (end == std::string_view::npos) Fail(SUiSyntax, string, "<string> does not end");
        j = end + 2;
      } else {
        // Any other '<' opens an element; the message names the first element child of the string.
        pugi::xml_node inner = string.find_child(
            [](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
        Fail(SUiElementInString, string, inner.name());
      }
    }
  }
  // The value comes from the parsed children, so entities are resolved, while begin and end still
  // mark the raw bytes.
  for (pugi::xml_node part = string.first_child(); part; part = part.next_sibling()) {
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) {
      text.text += part.value();
    }
  }
  texts_.push_back(std::move(text));
}

std::vector<TUiText> TUiReader::Read(const pugi::xml_document& document) {
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_doctype) Fail(SUiDoctype, node, "");
  }
  pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "ui") {
    throw Exception(FormatMessage(SUiNotAForm, {file_name_, root.name()}));
  }
  for (pugi::xml_node custom : root.child("customwidgets").children("customwidget")) {
    extends_[custom.child_value("class")] = custom.child_value("extends");
  }

  std::vector<TFrame> stack;
  // The root is depth 1 and each child one more, compared against kMaxUiDepth before the node is
  // handled.
  stack.push_back({root, 1, TKind::kOther, -1, ""});
  while (!stack.empty()) {
    TFrame frame = std::move(stack.back());
    stack.pop_back();
    pugi::xml_node node = frame.node;
    if (frame.depth > kMaxUiDepth) {
      throw Exception(FormatMessage(
          SUiTooDeep, {file_name_, std::to_string(LineOf(node)), std::to_string(kMaxUiDepth)}));
    }
    std::string_view name = node.name();
    // owner is read only before the push_back below, since growing widgets_ may move its elements.
    const TWidget* owner = frame.widget >= 0 ? &widgets_[frame.widget] : nullptr;
    TKind children_kind = TKind::kOther;
    int widget = frame.widget;
    std::string item = frame.item;

    // The path joins the names of the enclosing widgets and actions with dots, for example
    // "Main.tabs.nameLabel"; an action's class is always QAction.
    if (name == "widget" || name == "action") {
      std::string path;
      if (owner != nullptr) {
        path = owner->path;
        path += '.';
      }
      path += node.attribute("name").value();
      widgets_.push_back({name == "action" ? "QAction" : node.attribute("class").value(),
                          std::move(path), frame.widget});
      widget = static_cast<int>(widgets_.size()) - 1;
      children_kind = TKind::kWidget;
    } else if (name == "property" && owner != nullptr) {
      std::string property = node.attribute("name").value();
      switch (frame.kind) {
        case TKind::kWidget:
          if (Translates(owner->class_name, property)) Take(node, owner->path, property);
          break;
        case TKind::kItem: {
          bool tree = IsA(owner->class_name, "QTreeWidget");
          bool combo = IsA(owner->class_name, "QComboBox");
          // A combo box's item toolTip is left out; text and toolTip are the only item properties
          // taken.
          if (property == "text" || (property == "toolTip" && !combo)) {
            std::string column;
            // A tree item repeats a property once per column. The third <property name="text">
            // under item[0] counts two earlier ones and becomes "item[0].text[2]".
            if (tree) {  // the n-th property of a name is the n-th column's
              int n = 0;
              for (pugi::xml_node before = node.previous_sibling("property"); before;
                   before = before.previous_sibling("property")) {
                if (property == before.attribute("name").value()) ++n;
              }
              column = "[" + std::to_string(n) + "]";
            }
            std::string place = frame.item;
            place += '.';
            place += property;
            place += column;
            Take(node, owner->path, place);
          }
          break;
        }
        case TKind::kColumn:
        case TKind::kRow:
          if (property == "text" || property == "toolTip") {
            Take(node, owner->path, frame.item + "." + property);
          }
          break;
        case TKind::kOther:
          break;
      }
    } else if (name == "attribute" && frame.kind == TKind::kWidget && owner != nullptr &&
               owner->parent >= 0) {
      // A page's attributes are the texts its tab widget or tool box shows for it.
      const std::string& container = widgets_[owner->parent].class_name;
      std::string attribute = node.attribute("name").value();
      bool tabs = IsA(container, "QTabWidget") &&
                  (attribute == "title" || attribute == "toolTip" || attribute == "whatsThis");
      bool box = IsA(container, "QToolBox") && (attribute == "label" || attribute == "toolTip");
      if (tabs || box) Take(node, owner->path, attribute);
    } else if ((name == "item" || name == "column" || name == "row") && owner != nullptr &&
               (frame.kind == TKind::kWidget || frame.kind == TKind::kItem)) {
      bool items = IsA(owner->class_name, "QComboBox") || IsA(owner->class_name, "QListWidget") ||
                   IsA(owner->class_name, "QTreeWidget") || IsA(owner->class_name, "QTableWidget");
      if (items) {
        int index = 0;
        // The index counts earlier siblings of the same element name; name.data() is
        // NUL-terminated because the view was made from node.name().
        for (pugi::xml_node before = node.previous_sibling(name.data()); before;
             before = before.previous_sibling(name.data())) {
          ++index;
        }
        // A table cell is named by its row and column attributes, so row="1" column="2" gives
        // "item[1][2]".
        if (name == "item" && node.attribute("row")) {  // a table's cell
          item = std::string("item[") + node.attribute("row").value() + "][" +
                 node.attribute("column").value() + "]";
        } else if (name == "item" && frame.kind == TKind::kItem) {
          item = frame.item + "[" + std::to_string(index) + "]";
        } else {
          item = std::string(name) + "[" + std::to_string(index) + "]";
        }
        // Only classes that hold items change the children's kind; under any other class the
        // children get kOther and their properties are ignored.
        children_kind = name == "item"  ? TKind::kItem
                        : name == "row" ? TKind::kRow
                                        : TKind::kColumn;
      }
    } else if (name == "customwidgets" || name == "resources" || name == "connections") {
      // continue skips pushing the children, so nothing inside these sections is read.
      continue;
    }

    // The children, in the order of the file.
    size_t first = stack.size();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) {
        stack.push_back({child, frame.depth + 1, children_kind, widget, item});
      }
    }
    // The children are pushed in file order and then reversed, so the first child is popped first
    // and texts come out in file order.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  }
  return std::move(texts_);
}

std::string Digits(size_t n) { return std::to_string(n); }

}  // namespace

std::vector<TUiText> ReadUiTexts(std::string_view xml, const std::string& file_name) {
  // The size is checked before any parsing, so an oversized buffer is never parsed.
  if (xml.size() > kMaxUiFileSize) {
    throw Exception(FormatMessage(
        SUiTooLarge, {file_name, Digits(xml.size()), Digits(kMaxUiFileSize) + " bytes"}));
  }
  // The byte order mark is left out of the parsed body, and its length is passed on so offsets
  // still index xml.
  size_t base = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::string_view body = xml.substr(base);
  pugi::xml_document document;
  // Comments and processing instructions are skipped; a DOCTYPE is read, to be refused.
  unsigned options = pugi::parse_default | pugi::parse_doctype;
  pugi::xml_parse_result result =
      document.load_buffer(body.data(), body.size(), options, pugi::encoding_utf8);
  TUiReader reader(xml, file_name, base);
  if (!result) {
    // A negative offset is clamped to 0; lines are counted from 1 in the body, which has no
    // newline in a removed byte order mark.
    size_t offset = static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0));
    int line = static_cast<int>(std::count(
                   body.begin(),
                   body.begin() + static_cast<ptrdiff_t>(std::min(offset, body.size())), '\n')) +
               1;
    throw Exception(
        FormatMessage(SUiSyntax, {file_name, std::to_string(line), result.description()}));
  }
  return reader.Read(document);
}

std::string PatchUiTexts(std::string_view xml, const std::vector<TUiPatch>& patches) {
  // Pointers avoid copying the values; sorting by begin lets one forward pass copy the buffer.
  std::vector<const TUiPatch*> ordered;
  ordered.reserve(patches.size());
  for (const TUiPatch& patch : patches) ordered.push_back(&patch);
  std::sort(ordered.begin(), ordered.end(),
            [](const TUiPatch* a, const TUiPatch* b) { return a->text->begin < b->text->begin; });
  std::string out;
  out.reserve(xml.size());
  size_t done = 0;
  for (const TUiPatch* patch : ordered) {
    const TUiText& text = *patch->text;
    // Copies the untouched bytes between the previous patched range and this one.
    out.append(xml.substr(done, text.begin - done));
    std::string escaped;
    for (unsigned char c : patch->value) {
      // A control character other than tab, newline or carriage return throws; 0x01 is reported as
      // "0001".
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        char code[8];
        std::snprintf(code, sizeof code, "%04X", c);
        throw Exception(FormatMessage(SUiNoXmlCharacter, {text.object, text.property, code}));
      }
      switch (c) {
        case '&':
          escaped += "&amp;";
          break;
        case '<':
          escaped += "&lt;";
          break;
        case '>':
          escaped += "&gt;";
          break;
        // A literal carriage return would become a line feed under XML line-end handling, so it is
        // written as a character reference; quotes need no escaping in element content.
        case '\r':
          escaped += "&#13;";
          break;
        default:
          escaped += static_cast<char>(c);
      }
    }
    // The element ends in "/>", so the last '/' is the one before '>': "<string notr=\"false\"/>"
    // becomes "<string notr=\"false\">value</string>".
    if (text.empty_element) {
      // "<string attributes/>" becomes "<string attributes>value</string>".
      std::string_view element = xml.substr(text.begin, text.end - text.begin);
      size_t slash = element.rfind('/');
      out.append(element.substr(0, slash));
      out += '>';
      out += escaped;
      out += "</string>";
    } else {
      out += escaped;
    }
    // For a non-empty element, end is the start of </string>, so the end tag is copied with the
    // following bytes.
    done = text.end;
  }
  out.append(xml.substr(done));
  return out;
}

}  // namespace kivo
