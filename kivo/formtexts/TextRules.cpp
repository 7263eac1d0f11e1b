/*
 * Rule-table text is parsed line by line into TTextRule values, which are appended to rules_.
 * Queries scan those rules from last to first. Parse splits the text at line ends. ParseLine reads
 * the words of one line, checks the sign, the class pattern and the path, and appends the rule
 * only when every check passes. Translates matches a path part by part, with '*' standing for any
 * part. A class matches by name, by prefix or by '*', with letter case ignored throughout.
 */
#include "kivo/formtexts/TextRules.h"

#include <cstddef>
#include <utility>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

const char* const kDefaultTextRules =
    "# Texts for the user, in any class.\n"
    "+* Caption\n"
    "+* Hint\n"
    "+* TextHint\n"
    "+* Title\n"
    "+* Filter\n"
    "+* DisplayLabel\n"
    "+* Items.Strings\n"
    "+* Tabs.Strings\n"
    "# In the items of collections (columns, panels, sections, buttons) and in sub-objects.\n"
    "+* *.Caption\n"
    "+* *.Hint\n"
    "+* *.Text\n"
    "+* *.Title\n"
    "+* *.*.Caption\n";

namespace {

// Counting '\r' as a blank keeps a CRLF line end out of the last word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsName(std::string_view s) {
  // Names may hold only ASCII letters, digits and '_', and may not start with a digit.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

// A class pattern: a name, a name followed by '*', or '*'.
bool IsClassPattern(std::string_view s) {
  if (s == "*") return true;
  // "TJv*" is checked as "TJv". "**" and "T*x" fail because '*' is not a name character.
  if (!s.empty() && s.back() == '*') s.remove_suffix(1);
  return IsName(s);
}

// Splits "a.b.c" at its dots; false when a part is neither a name nor '*'.
bool SplitPath(std::string_view s, std::vector<std::string>& parts) {
  // An empty part, as in "a..b" or a trailing dot, fails IsName. "Columns.*.Caption" gives
  // {"Columns", "*", "Caption"}.
  parts.clear();
  for (size_t start = 0;;) {
    const size_t dot = s.find('.', start);
    const std::string_view part =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part != "*" && !IsName(part)) return false;
    parts.emplace_back(part);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The next blank-separated word of `line` from `pos`, or "" at the end or at a comment.
std::string_view NextWord(std::string_view line, size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  // '#' starts a comment only at the start of a word; "Caption#x" stays one word and then fails as
  // a property.
  if (pos >= line.size() || line[pos] == '#') return {};
  const size_t start = pos;
  while (pos < line.size() && !IsBlank(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

bool ClassMatches(const std::string& pattern, const std::vector<std::string>& class_names) {
  if (pattern == "*") return true;
  // The pattern is never empty, because ParseLine checks it first. "TJv*" matches "TJvEdit" but
  // not "TJ", and any one of the names is enough.
  const bool prefix = pattern.back() == '*';
  const std::string_view stem(pattern.data(), pattern.size() - (prefix ? 1 : 0));
  for (const std::string& name : class_names) {
    if (prefix ? name.size() >= stem.size() &&
                     SameText(std::string_view(name).substr(0, stem.size()), stem)
               : SameText(name, stem))
      return true;
  }
  return false;
}

bool PathMatches(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
  // The lengths must be equal: "*.Caption" matches {"Columns", "Caption"} but not {"Caption"} or a
  // three-part path.
  if (pattern.size() != path.size()) return false;
  for (size_t i = 0; i < path.size(); ++i)
    if (pattern[i] != "*" && !SameText(pattern[i], path[i])) return false;
  return true;
}

}  // namespace

TTextRules TTextRules::Default() {
  TTextRules rules;
  rules.Parse(kDefaultTextRules, "(default text rules)");
  return rules;
}

void TTextRules::Parse(std::string_view text, const std::string& file_name) {
  int line_number = 0;
  // Lines are numbered from 1, and empty lines still count. A final '\n' adds no extra line.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ParseLine(text.substr(start, end - start), file_name, ++line_number);
    start = end + 1;
  }
}

void TTextRules::ParseLine(std::string_view line, const std::string& file_name, int line_number) {
  // fail throws, so the faulty line adds no rule and the lines before it keep theirs.
  auto fail = [&](const std::string& message) {
    throw Exception(FormatMessage(STextRuleAt, {message, file_name, std::to_string(line_number)}));
  };
  size_t pos = 0;
  const std::string_view first = NextWord(line, pos);
  if (first.empty()) return;  // blank or comment
  // The rule as shown in messages: the line without its comment and outer blanks.
  size_t shown_end = line.find('#', pos);
  if (shown_end == std::string_view::npos) shown_end = line.size();
  while (shown_end > 0 && IsBlank(line[shown_end - 1])) --shown_end;
  const size_t shown_start = static_cast<size_t>(first.data() - line.data());
  const std::string shown(line.substr(shown_start, shown_end - shown_start));

  if (first[0] != '+' && first[0] != '-') fail(FormatMessage(STextRuleSign, {shown}));
  TTextRule rule;
  rule.translate = first[0] == '+';
  std::string_view class_pattern = first.substr(1);
  // "+TMyGrid" and "+ TMyGrid" are both accepted.
  if (class_pattern.empty()) class_pattern = NextWord(line, pos);  // "+ TMyGrid Caption"
  const std::string_view property = NextWord(line, pos);
  if (class_pattern.empty() || property.empty()) fail(FormatMessage(STextRuleNoProperty, {shown}));
  // A comment after the property is not a word, so only a real fourth word fails.
  if (!NextWord(line, pos).empty()) fail(FormatMessage(STextRuleExtra, {shown}));
  if (!IsClassPattern(class_pattern))
    fail(FormatMessage(STextRuleClass, {shown, std::string(class_pattern)}));
  if (!SplitPath(property, rule.path))
    fail(FormatMessage(STextRuleProperty, {shown, std::string(property)}));
  rule.class_pattern = std::string(class_pattern);
  rule.file_name = file_name;
  rule.line = line_number;
  rules_.push_back(std::move(rule));
}

bool TTextRules::Translates(const std::vector<std::string>& class_names,
                            const std::vector<std::string>& path) const {
  // Scanning from the back lets later rules win. After "+* Hint" and then "-TSynEdit Hint",
  // TSynEdit's Hint gives false while TEdit's gives true.
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (PathMatches(rule->path, path) && ClassMatches(rule->class_pattern, class_names))
      return rule->translate;
  }
  // A value that no rule matches is not translated.
  return false;
}

}  // namespace kivo
