// form-corpus: the measuring half of scripts/form_corpus.sh, which runs the kivo tool over a folder
// of real form files. It defines which texts of a form a user sees, from the form's syntax tree
// alone (ParseFormText), so that the measure does not depend on the tool's own rules:
//
//   - a string property whose name (its last dotted segment, in any class) is Caption, Hint,
//     TextHint or Title;
//   - each description of a Filter ('Text files|*.txt|All|*.*' has two: the parts at even places);
//   - each string of Items.Strings;
//   - in the items of a collection (columns, panels, sections), Caption, Text and Title as well;
//   - not Lines.Strings (a memo's content is data) and not Text outside collections;
//   - never an empty string, a string without a letter, or a menu separator '-'.
//
//   form-corpus dict OUT.ktc FORM...  writes a dictionary (CSV flavour, code page 65001) that
//                                     translates every visible text of the forms to a marked
//                                     one: "«" text "»" (a Filter: each description marked)
//   form-corpus match FORM LIST       reads LIST, the output of `kivo translate FORM --list`, and
//                                     writes one line per visible text of FORM:
//                                     yes|no TAB CLASS TAB PROPERTY TAB PATH TAB QUOTED TEXT
//                                     where PROPERTY has its indexes as [] (Columns[].Caption)
//
// A text counts as translated when LIST has a line for its object path and property whose new
// text differs from the old one (for a Filter: the description at the same place differs).
// Paths and properties are named as `kivo translate --list` names them. Exit status 0, 1 on an
// error (`form-corpus: MESSAGE` on standard error), 2 on a usage error.
#include <clocale>
#include <cstddef>
#include <cwchar>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kivo/rtl/formfile/FormFile.h"
#include "tools/kivo/Options.h"

namespace {

constexpr const char* kUsage =
    "usage: form-corpus dict OUT.ktc FORM...\n"
    "       form-corpus match FORM LIST\n";
constexpr std::size_t kMaxFile = std::size_t{64} << 20;  // a form or a list larger is refused

// One visible text: where it is and what it says.
struct VisibleText {
  std::string path;        // object path, as --list names it
  std::string property;    // property path, as --list names it (Items.Strings[2])
  std::string class_name;  // the class of the object the property belongs to
  std::string text;        // the whole string value
  int part = -1;           // a Filter's description: its place among the '|' parts
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open \"" + path + "\"");
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFile) throw std::runtime_error("\"" + path + "\" is too large");
  }
  if (in.bad()) throw std::runtime_error("cannot read \"" + path + "\"");
  return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string LastSegment(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// True when `text` holds a letter: an ASCII one, or a Unicode one in well-formed UTF-8 (glibc's
// C.UTF-8 classes), or any byte of a text that is not UTF-8 (a form in an 8-bit code page).
bool HasLetter(const std::string& text) {
  std::mbstate_t state{};
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    wchar_t c = 0;
    const std::size_t n = std::mbrtowc(&c, p, static_cast<std::size_t>(end - p), &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) return true;
      }
      return false;
    }
    if (std::iswalpha(static_cast<wint_t>(c)) != 0) return true;
    p += n == 0 ? 1 : n;
  }
  return false;
}

bool Counts(const std::string& text) { return !text.empty() && text != "-" && HasLetter(text); }

// Collects the visible texts of a syntax tree.
class Collector {
 public:
  explicit Collector(std::vector<VisibleText>& out) : out_(out) {}

  void Object(const kivo::TFormObject& object, const std::string& path) {
    for (const kivo::TFormValue::Property& property : object.properties) {
      Value(object, path, property.name, property.value, false);
    }
    for (std::size_t i = 0; i < object.children.size(); ++i) {
      const kivo::TFormObject& child = object.children[i];
      std::string child_path = path;
      child_path += '.';
      if (child.name.empty()) {
        child_path += "(" + child.class_name + "#" + std::to_string(i) + ")";
      } else {
        child_path += child.name;
      }
      Object(child, child_path);
    }
  }

 private:
  void Value(const kivo::TFormObject& object, const std::string& path, const std::string& name,
             const kivo::TFormValue& value, bool in_collection) {
    const std::string last = LastSegment(name);
    if (value.kind == kivo::TFormValue::kString) {
      if (last == "Filter") {
        const std::vector<std::string> parts = Split(value.text, '|');
        for (std::size_t i = 0; i < parts.size(); i += 2) {
          if (Counts(parts[i])) Add(object, path, name, value.text, static_cast<int>(i));
        }
      } else if (last == "Caption" || last == "Hint" || last == "TextHint" || last == "Title" ||
                 (in_collection && last == "Text")) {
        if (Counts(value.text)) Add(object, path, name, value.text, -1);
      }
    } else if (value.kind == kivo::TFormValue::kList &&
               (name == "Items.Strings" || name.ends_with(".Items.Strings"))) {
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        const kivo::TFormValue& item = value.items[i];
        if (item.kind == kivo::TFormValue::kString && Counts(item.text)) {
          Add(object, path, name + "[" + std::to_string(i) + "]", item.text, -1);
        }
      }
    } else if (value.kind == kivo::TFormValue::kCollection) {
      for (std::size_t i = 0; i < value.collection.size(); ++i) {
        for (const kivo::TFormValue::Property& property : value.collection[i]) {
          Value(object, path, name + "[" + std::to_string(i) + "]." + property.name, property.value,
                true);
        }
      }
    }
  }

  void Add(const kivo::TFormObject& object, const std::string& path, const std::string& property,
           const std::string& text, int part) {
    out_.push_back({path, property, object.class_name, text, part});
  }

  std::vector<VisibleText>& out_;
};

std::vector<VisibleText> VisibleTexts(const std::string& form_path) {
  const kivo::TFormObject root = kivo::ParseFormText(ReadFile(form_path), form_path);
  std::vector<VisibleText> texts;
  Collector(texts).Object(root, root.name.empty() ? "(" + root.class_name + "#0)" : root.name);
  return texts;
}

std::string Marked(const std::string& text) { return "\u00AB" + text + "\u00BB"; }

// A Filter with each counted description marked.
std::string MarkedFilter(const std::string& filter) {
  std::vector<std::string> parts = Split(filter, '|');
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '|';
    out += i % 2 == 0 && Counts(parts[i]) ? Marked(parts[i]) : parts[i];
  }
  return out;
}

// A value of the CSV flavour: quoted, quotes doubled, % CR LF NUL as escapes.
std::string CsvValue(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\"\"";
        break;
      case '%':
        out += "%%";
        break;
      case '\r':
        out += "%c";
        break;
      case '\n':
        out += "%n";
        break;
      case '\0':
        out += "%0";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text at `pos` of `line`; false when there is none.
bool Unquote(const std::string& line, std::size_t& pos, std::string& text) {
  if (pos >= line.size() || line[pos] != '"') return false;
  text.clear();
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    switch (line[pos]) {
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case 'n':
        text += '\n';
        break;
      case 'x': {
        if (pos + 2 >= line.size()) return false;
        text += static_cast<char>(std::stoi(line.substr(pos + 1, 2), nullptr, 16));
        pos += 2;
        break;
      }
      default:
        text += line[pos];
    }
  }
  return false;
}

// The changed texts of a --list output, by object path and property.
std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> ReadList(
    const std::string& list) {
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> changes;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    const std::size_t colon = line.find(": \"", space == std::string::npos ? 0 : space);
    if (space == std::string::npos || colon == std::string::npos) continue;
    std::size_t pos = colon + 2;
    std::string before;
    std::string after;
    if (!Unquote(line, pos, before) || line.compare(pos, 4, " -> ") != 0) continue;
    pos += 4;
    if (!Unquote(line, pos, after)) continue;
    changes[{line.substr(0, space), line.substr(space + 1, colon - space - 1)}] = {before, after};
  }
  return changes;
}

// A property path with its indexes left out: Columns[3].Caption -> Columns[].Caption.
std::string Pattern(const std::string& property) {
  std::string out;
  bool in_index = false;
  for (const char c : property) {
    if (c == '[') in_index = true;
    if (c == ']') in_index = false;
    if (!in_index || c == '[') out += c;
  }
  return out;
}

int Dict(const std::string& out_path, const std::vector<std::string>& forms) {
  std::map<std::string, std::string> records;
  int failed = 0;
  for (const std::string& form : forms) {
    std::vector<VisibleText> texts;
    try {
      texts = VisibleTexts(form);
    } catch (const std::exception& e) {
      std::cerr << "form-corpus: warning: " << e.what() << '\n';
      ++failed;
      continue;
    }
    for (const VisibleText& text : texts) {
      if (text.part < 0) {
        records.emplace(text.text, Marked(text.text));
      } else {
        records.emplace(text.text, MarkedFilter(text.text));
        const std::string description = Split(text.text, '|')[static_cast<std::size_t>(text.part)];
        records.emplace(description, Marked(description));
      }
    }
  }
  std::ofstream out(out_path, std::ios::binary);
  out << "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
  for (const auto& [key, translation] : records) {
    out << CsvValue(key) << ",\"65001\",," << CsvValue(translation) << ",\r\n";
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write \"" + out_path + "\"");
  std::cerr << "form-corpus: " << records.size() << " records from " << forms.size() - failed
            << " of " << forms.size() << " forms in \"" << out_path << "\"\n";
  return 0;
}

int Match(const std::string& form, const std::string& list_path) {
  const std::vector<VisibleText> texts = VisibleTexts(form);
  const auto changes = ReadList(ReadFile(list_path));
  for (const VisibleText& text : texts) {
    bool translated = false;
    const auto found = changes.find({text.path, text.property});
    if (found != changes.end()) {
      const auto& [before, after] = found->second;
      if (text.part < 0) {
        translated = before != after;
      } else {
        const std::vector<std::string> old_parts = Split(before, '|');
        const std::vector<std::string> new_parts = Split(after, '|');
        const auto place = static_cast<std::size_t>(text.part);
        translated = place < old_parts.size() &&
                     (place >= new_parts.size() || old_parts[place] != new_parts[place]);
      }
    }
    const std::string shown =
        text.part < 0 ? text.text : Split(text.text, '|')[static_cast<std::size_t>(text.part)];
    std::cout << (translated ? "yes" : "no") << '\t' << text.class_name << '\t'
              << Pattern(text.property) << '\t' << text.path << '\t' << text.property << '\t'
              << kivo::tool::Quoted(shown)  // as `kivo translate --list` quotes
              << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    if (args.size() >= 3 && args[0] == "dict") {
      return Dict(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    if (args.size() == 3 && args[0] == "match") return Match(args[1], args[2]);
    std::cerr << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "form-corpus: " << e.what() << '\n';
    return 1;
  }
}
