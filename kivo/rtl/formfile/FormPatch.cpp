#include "kivo/rtl/formfile/FormPatch.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <unordered_map>

#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/formfile/FormCharset.h"

namespace kivo {

namespace {

// Object path, property path, reason; followed by SFormFileAt.
constexpr const char* SCannotPlace = "Cannot place the text of %s %s: %s";
constexpr const char* SNoObject = "the form has no object \"%s\"";
constexpr const char* SNotAString = "the value there is not a string";
constexpr const char* SNoItem = "the value has no item %s";
constexpr const char* SNoValue = "the form has no value \"%s\" to hold it";
constexpr const char* SBadPath = "the property path is malformed";
constexpr const char* SNoLine = "no line to add it after";
constexpr const char* SNotUtf8 = "the text is not valid UTF-8";
constexpr const char* STwice = "two texts for one value";
constexpr const char* SReadsBack = "the patched form does not read back the text";

// --- Paths

// One step of a property path: a (dotted) name, or an index into a list or collection.
struct TStep {
  std::string name;  // empty for an index
  size_t index = 0;
};

// Splits "Columns[0].Caption" into Columns, [0], Caption; false for a malformed path.
bool SplitProperty(std::string_view path, std::vector<TStep>& steps) {
  while (!path.empty()) {
    if (path[0] == '[') {
      const size_t close = path.find(']');
      if (close == std::string_view::npos) return false;
      TStep step;
      const auto [p, ec] = std::from_chars(path.data() + 1, path.data() + close, step.index);
      if (ec != std::errc() || p != path.data() + close) return false;
      steps.push_back(step);
      path.remove_prefix(close + 1);
      if (!path.empty() && path[0] == '.') {
        path.remove_prefix(1);
        if (path.empty() || path[0] == '[') return false;
      }
    } else {
      const size_t open = path.find('[');
      const std::string_view name = path.substr(0, open);
      if (name.empty()) return false;
      steps.push_back({std::string(name), 0});
      path.remove_prefix(name.size());
    }
  }
  return !steps.empty() && !steps[0].name.empty();
}

std::string ObjectSegment(const TFormObject& object, size_t index) {
  return object.name.empty() ? "(" + object.class_name + "#" + std::to_string(index) + ")"
                             : object.name;
}

// The children of each object of one tree by name (letter case ignored; the first of a name
// wins), built for an object when it is first asked about: a form with many objects is looked up
// once per change.
class TNameIndex {
 public:
  const TFormObject* Child(const TFormObject& parent, std::string_view name) {
    auto [it, added] = by_parent_.try_emplace(&parent);
    if (added) {
      for (const TFormObject& child : parent.children) {
        if (!child.name.empty()) it->second.try_emplace(LowerCase(child.name), &child);
      }
    }
    const auto found = it->second.find(LowerCase(name));
    return found == it->second.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<const TFormObject*, std::unordered_map<std::string, const TFormObject*>>
      by_parent_;
};

// The object named `name` among the children of `object`, else the first found among their
// descendants, depth first.
const TFormObject* FindNamed(const TFormObject& object, std::string_view name, TNameIndex& index) {
  if (const TFormObject* child = index.Child(object, name)) return child;
  for (const TFormObject& child : object.children)
    if (const TFormObject* found = FindNamed(child, name, index)) return found;
  return nullptr;
}

// The child of `parent` that the path segment names, or null.
const TFormObject* FindChild(const TFormObject& parent, const TFormObject& root,
                             std::string_view segment, TNameIndex& index) {
  if (segment.size() > 2 && segment.front() == '(' && segment.back() == ')') {
    const size_t hash = segment.rfind('#');
    if (hash == std::string_view::npos) return nullptr;
    const std::string_view class_name = segment.substr(1, hash - 1);
    size_t index = 0;
    const auto [p, ec] =
        std::from_chars(segment.data() + hash + 1, segment.data() + segment.size() - 1, index);
    if (ec != std::errc()) return nullptr;
    const auto fits = [&](const TFormObject& o) {
      return o.name.empty() && SameText(o.class_name, class_name);
    };
    if (index < parent.children.size() && fits(parent.children[index]))
      return &parent.children[index];
    const TFormObject* only = nullptr;
    for (const TFormObject& child : parent.children) {
      if (!fits(child)) continue;
      if (only != nullptr) return nullptr;  // ambiguous
      only = &child;
    }
    return only;
  }
  if (const TFormObject* found = FindNamed(parent, segment, index)) return found;
  return FindNamed(root, segment, index);
}

const TFormObject* FindObject(const TFormObject& root, std::string_view path, TNameIndex& index) {
  size_t dot = path.find('.');
  const std::string_view first = path.substr(0, dot);
  const bool unnamed = root.name.empty() && !first.empty() && first.front() == '(';
  if (!unnamed && !SameText(root.name, first)) return nullptr;
  const TFormObject* object = &root;
  while (object != nullptr && dot != std::string_view::npos) {
    path.remove_prefix(dot + 1);
    dot = path.find('.');
    object = FindChild(*object, root, path.substr(0, dot), index);
  }
  return object;
}

// --- Where a change goes

// A string to replace, or a property list to add a line to.
struct TPlace {
  const TFormValue* value = nullptr;  // the string, when the input has it
  // Otherwise: the properties to add to, and what the new line follows when they are empty.
  const TFormValue::Properties* properties = nullptr;
  size_t anchor = 0;   // the end of the header (object or item) the list follows
  size_t opening = 0;  // the offset of that header's first byte, for its indentation
  std::string name;    // the property to add
  int line = 0;
};

// Finds the place of `steps` in `properties`; returns a reason when there is none.
std::string Locate(const TFormValue::Properties& properties, size_t anchor, size_t opening,
                   int line, const std::vector<TStep>& steps, size_t first, TPlace& place) {
  const TFormValue::Property* property = nullptr;
  for (const TFormValue::Property& p : properties)
    if (SameText(p.name, steps[first].name)) property = &p;  // the last one counts
  if (property == nullptr) {
    if (first + 1 != steps.size()) return FormatMessage(SNoValue, {steps[first].name});
    place.properties = &properties;
    place.anchor = anchor;
    place.opening = opening;
    place.name = steps[first].name;
    place.line = line;
    return "";
  }
  place.line = property->line;
  const TFormValue* value = &property->value;
  for (size_t i = first + 1; i < steps.size(); ++i) {
    const TStep& step = steps[i];
    if (!step.name.empty()) return SBadPath;
    if (value->kind == TFormValue::kList) {
      if (step.index >= value->items.size())
        return FormatMessage(SNoItem, {std::to_string(step.index)});
      value = &value->items[step.index];
    } else if (value->kind == TFormValue::kCollection) {
      if (step.index >= value->collection.size() || step.index >= value->item_offsets.size())
        return FormatMessage(SNoItem, {std::to_string(step.index)});
      if (i + 1 >= steps.size() || steps[i + 1].name.empty()) return SNotAString;
      const size_t item = value->item_offsets[step.index];
      return Locate(value->collection[step.index], item + 4, item, property->line, steps, i + 1,
                    place);
    } else {
      return SNotAString;
    }
  }
  if (value->kind != TFormValue::kString) return SNotAString;
  place.value = value;
  return "";
}

// --- Writing a string in a style

struct TStyle {
  bool codes = true;        // non-ASCII characters as #nnn codes
  std::string separator;    // between `+` pieces; empty when the string is one piece
  size_t piece_length = 0;  // the length of the longest piece of the original
};

// What a written string uses for non-ASCII characters: +1 codes, -1 raw bytes, 0 neither.
int NonAsciiStyle(std::string_view written) {
  bool quoted = false;
  for (size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    if (c == '\'') {
      quoted = !quoted;  // a doubled quote toggles twice
    } else if (quoted && static_cast<unsigned char>(c) >= 0x80) {
      return -1;
    } else if (!quoted && c == '#') {
      uint32_t code = 0;
      const bool hex = i + 1 < written.size() && written[i + 1] == '$';
      size_t j = i + (hex ? 2 : 1);
      for (; j < written.size(); ++j) {
        const char d = written[j];
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        if (v < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        if (code > 0x10FFFF) break;
      }
      if (code >= 0x80) return 1;
    }
  }
  return 0;
}

// The pieces of a written string: the spans of its string tokens between the `+` signs.
std::vector<std::pair<size_t, size_t>> Pieces(std::string_view text, size_t begin, size_t end) {
  std::vector<std::pair<size_t, size_t>> pieces;
  size_t i = begin;
  while (i < end) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '+') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < end) {
      if (text[i] == '\'') {
        ++i;
        while (i < end && text[i] != '\'') ++i;
        ++i;  // the closing quote; a doubled quote opens the next run at once
      } else if (text[i] == '#') {
        ++i;
        if (i < end && text[i] == '$') ++i;
        while (i < end && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
      } else {
        break;
      }
    }
    pieces.emplace_back(start, std::min(i, end));
    if (i == start) ++i;  // never stuck
  }
  return pieces;
}

// One written character: inside quotes or as a code.
struct TUnit {
  bool quoted;
  std::string text;
};

// `text` written in `style`; false when it is not valid UTF-8.
bool WriteString(std::string_view text, const TStyle& style, TFormCharset* charset,
                 std::string& out) {
  std::vector<TUnit> units;
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    const size_t n = Utf8CharLength(text);
    if (n == 0) return false;
    const std::string_view ch = text.substr(0, n);
    text.remove_prefix(n);
    if (c < 32 || c == 127) {
      units.push_back({false, "#" + std::to_string(c)});
    } else if (c < 0x80) {
      units.push_back({true, c == '\'' ? std::string("''") : std::string(ch)});
    } else {
      if (!style.codes) {
        if (charset == nullptr) {
          units.push_back({true, std::string(ch)});
          continue;
        }
        std::string bytes;
        if (charset->FromUtf8(ch, bytes) && bytes.find('\'') == std::string::npos) {
          units.push_back({true, bytes});
          continue;
        }
      }
      const uint32_t code = Utf8CodePoint(ch);
      if (code < 0x10000) {
        units.push_back({false, "#" + std::to_string(code)});
      } else {
        const uint32_t v = code - 0x10000;
        units.push_back({false, "#" + std::to_string(0xD800 + (v >> 10)) + "#" +
                                    std::to_string(0xDC00 + (v & 0x3FF))});
      }
    }
  }
  if (units.empty()) {
    out += "''";
    return true;
  }
  // Pieces of about the original's length, when it was written in pieces; a piece ends after a
  // space where one lies in its second half.
  std::vector<std::pair<size_t, size_t>> pieces;  // unit ranges
  const auto cost_of = [&](size_t from, size_t to) {
    size_t length = 0;
    for (size_t i = from; i < to; ++i)
      length +=
          units[i].text.size() + (units[i].quoted && (i == from || !units[i - 1].quoted) ? 2 : 0);
    return length;
  };
  size_t start = 0, length = 0, space = 0;  // space: one past the last space of the piece
  for (size_t i = 0; i < units.size(); ++i) {
    // A quoted run costs its two quotes once.
    const bool opens = units[i].quoted && (i == start || !units[i - 1].quoted);
    const size_t cost = units[i].text.size() + (opens ? 2 : 0);
    if (!style.separator.empty() && i > start && length + cost > style.piece_length) {
      const size_t end = space > start && (space - start) * 2 >= i - start ? space : i;
      pieces.emplace_back(start, end);
      start = end;
      length = cost_of(start, i + 1);
    } else {
      length += cost;
    }
    if (units[i].quoted && units[i].text == " ") space = i + 1;
  }
  pieces.emplace_back(start, units.size());
  for (size_t p = 0; p < pieces.size(); ++p) {
    if (p > 0) out += style.separator;
    bool quoted = false;
    for (size_t i = pieces[p].first; i < pieces[p].second; ++i) {
      if (units[i].quoted != quoted) {
        if (quoted) out += '\'';
        if (units[i].quoted) out += '\'';
        quoted = units[i].quoted;
      }
      out += units[i].text;
    }
    if (quoted) out += '\'';
  }
  return true;
}

// --- Lines

size_t LineStart(std::string_view text, size_t pos) {
  const size_t nl = text.rfind('\n', pos == 0 ? 0 : pos - 1);
  return (pos == 0 || nl == std::string_view::npos) ? 0 : nl + 1;
}

// The blanks that start the line holding `pos`, when only blanks come before `pos` on it.
std::optional<std::string> Indentation(std::string_view text, size_t pos) {
  const size_t start = LineStart(text, pos);
  const std::string_view before = text.substr(start, pos - start);
  if (before.find_first_not_of(" \t") != std::string_view::npos) return std::nullopt;
  return std::string(before);
}

struct TEdit {
  size_t begin;
  size_t end;
  std::string text;
  size_t order;
};

void CollectStrings(const TFormValue& value, const std::string& object, const std::string& property,
                    std::vector<TFormChange>& out) {
  switch (value.kind) {
    case TFormValue::kString:
      out.push_back({object, property, value.text});
      break;
    case TFormValue::kList:
      for (size_t i = 0; i < value.items.size(); ++i)
        CollectStrings(value.items[i], object, property + "[" + std::to_string(i) + "]", out);
      break;
    case TFormValue::kCollection:
      for (size_t i = 0; i < value.collection.size(); ++i)
        for (const TFormValue::Property& field : value.collection[i])
          CollectStrings(field.value, object,
                         property + "[" + std::to_string(i) + "]." + field.name, out);
      break;
    default:
      break;
  }
}

void CollectObjectStrings(const TFormObject& object, const std::string& parent, size_t index,
                          std::vector<TFormChange>& out) {
  const std::string name = ObjectSegment(object, index);
  const std::string path = parent.empty() ? name : parent + "." + name;
  for (const TFormValue::Property& property : object.properties)
    CollectStrings(property.value, path, property.name, out);
  for (size_t i = 0; i < object.children.size(); ++i)
    CollectObjectStrings(object.children[i], path, i, out);
}

// Counts the strings of `value` written with codes (+) and with raw bytes (-) for non-ASCII.
void CountStyles(std::string_view text, const TFormValue& value, int& codes, int& raw) {
  if (value.kind == TFormValue::kString && value.source_end > value.source_begin) {
    const int style =
        NonAsciiStyle(text.substr(value.source_begin, value.source_end - value.source_begin));
    codes += style > 0;
    raw += style < 0;
  }
  for (const TFormValue& item : value.items) CountStyles(text, item, codes, raw);
  for (const TFormValue::Properties& item : value.collection)
    for (const TFormValue::Property& p : item) CountStyles(text, p.value, codes, raw);
}

void CountStyles(std::string_view text, const TFormObject& object, int& codes, int& raw) {
  for (const TFormValue::Property& p : object.properties) CountStyles(text, p.value, codes, raw);
  for (const TFormObject& child : object.children) CountStyles(text, child, codes, raw);
}

}  // namespace

std::vector<TFormChange> FormStrings(const TFormObject& object) {
  std::vector<TFormChange> out;
  CollectObjectStrings(object, "", 0, out);
  return out;
}

std::string PatchFormText(std::string_view input, const std::vector<TFormChange>& changes,
                          const TFormPatchOptions& options) {
  if (changes.empty()) return std::string(input);
  const TFormObject tree = ParseFormText(input, options.file_name, options.charset);
  std::optional<TFormCharset> charset;
  if (!options.charset.empty()) charset.emplace(options.charset);
  int codes = 0, raw = 0;
  CountStyles(input, tree, codes, raw);
  // Where neither the string nor the form shows a style: codes keep an ASCII form ASCII, text in a
  // declared character set is meant to be read as such.
  const bool form_codes = codes > raw || (codes == raw && options.charset.empty());

  std::vector<TEdit> edits;
  TNameIndex index;
  for (size_t c = 0; c < changes.size(); ++c) {
    const TFormChange& change = changes[c];
    const auto fail = [&](const std::string& reason, int line) {
      throw EFormFileError(FormatMessage(
          SFormFileAt, {FormatMessage(SCannotPlace, {change.object, change.property, reason}),
                        options.file_name, std::to_string(line)}));
    };
    const TFormObject* object = FindObject(tree, change.object, index);
    if (object == nullptr) fail(FormatMessage(SNoObject, {change.object}), tree.line);
    std::vector<TStep> steps;
    if (!SplitProperty(change.property, steps)) fail(SBadPath, object->line);
    TPlace place;
    const std::string reason = Locate(object->properties, object->header_end, object->source_begin,
                                      object->line, steps, 0, place);
    if (!reason.empty()) fail(reason, place.line != 0 ? place.line : object->line);

    TStyle style;
    if (place.value != nullptr) {
      const TFormValue& value = *place.value;
      if (value.text == change.text) continue;  // written as it was
      const int own =
          NonAsciiStyle(input.substr(value.source_begin, value.source_end - value.source_begin));
      style.codes = own != 0 ? own > 0 : form_codes;
      const auto pieces = Pieces(input, value.source_begin, value.source_end);
      if (pieces.size() > 1) {
        style.separator =
            std::string(input.substr(pieces[0].second, pieces[1].first - pieces[0].second));
        for (const auto& [b, e] : pieces) style.piece_length = std::max(style.piece_length, e - b);
      }
      std::string text;
      if (!WriteString(change.text, style, charset ? &*charset : nullptr, text))
        fail(SNotUtf8, place.line);
      edits.push_back({value.source_begin, value.source_end, std::move(text), c});
      continue;
    }
    // A new property line after the last property, or after the header.
    style.codes = form_codes;
    size_t after = place.anchor;
    std::optional<std::string> indent;
    if (!place.properties->empty()) {
      const TFormValue::Property& last = place.properties->back();
      after = last.value.source_end;
      indent = Indentation(input, last.source_begin);
    } else if (auto header = Indentation(input, place.opening)) {
      indent = *header + "  ";
    }
    const size_t nl = input.find('\n', after);
    if (!indent || nl == std::string_view::npos ||
        input.substr(after, nl - after).find_first_not_of(" \t\r") != std::string_view::npos)
      fail(SNoLine, place.line);
    const bool crlf = nl > 0 && input[nl - 1] == '\r';
    std::string line = *indent + place.name + " = ";
    if (!WriteString(change.text, style, charset ? &*charset : nullptr, line))
      fail(SNotUtf8, place.line);
    line += crlf ? "\r\n" : "\n";
    edits.push_back({nl + 1, nl + 1, std::move(line), c});
  }

  std::stable_sort(edits.begin(), edits.end(),
                   [](const TEdit& a, const TEdit& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(input.size());
  size_t pos = 0;
  for (const TEdit& edit : edits) {
    if (edit.begin < pos) {
      const TFormChange& change = changes[edit.order];
      throw EFormFileError(FormatMessage(
          SFormFileAt, {FormatMessage(SCannotPlace, {change.object, change.property, STwice}),
                        options.file_name, std::to_string(tree.line)}));
    }
    out.append(input.substr(pos, edit.begin - pos));
    out += edit.text;
    pos = edit.end;
  }
  out.append(input.substr(pos));

  // The patched form must read back with every new text in its place.
  const TFormObject patched = ParseFormText(out, options.file_name, options.charset);
  TNameIndex patched_index;
  for (const TFormChange& change : changes) {
    const TFormObject* object = FindObject(patched, change.object, patched_index);
    std::vector<TStep> steps;
    TPlace place;
    if (object == nullptr || !SplitProperty(change.property, steps) ||
        !Locate(object->properties, 0, 0, 0, steps, 0, place).empty() || place.value == nullptr ||
        place.value->text != change.text)
      throw EFormFileError(FormatMessage(
          SFormFileAt,
          {FormatMessage(SCannotPlace, {change.object, change.property, SReadsBack}),
           options.file_name, std::to_string(object != nullptr ? object->line : tree.line)}));
  }
  return out;
}

}  // namespace kivo
