// The rule table of texts for the user: which properties of a form file, among those the
// platform does not model, hold texts to translate.
//
// A form written by another application holds classes the platform does not know (its own, a
// third party's) and properties a known class does not model. Lenient reading keeps them as
// they were read (FormFile.h); the table says which of those values are texts for the user, so
// that a walk translates them too (KeptTexts.h). It does not govern what the platform models:
// a modelled property is translated by its class's handler, or not at all (an edit's Text).
//
// The table is text, one rule a line:
//
//   # Comments start with '#'; blank lines are ignored.
//   +TMyGrid Columns.Title.Caption    # translate this property of TMyGrid
//   -TSynEdit Hint                    # do not translate it
//   +TJv* Caption                     # of every class whose name starts with TJv
//   +* Prompt                         # of every class
//
// A rule is '+' (a text to translate) or '-' (not one), a class, blanks, a property, and an
// optional comment after blanks. The class is a class name as the form file names it, a prefix
// followed by '*', or '*' alone for every class; letter case does not count. A known class
// also answers to the names of its ancestors (a rule for TCustomEdit applies to TEdit). The
// property is a dotted path as the form file writes it: `Caption`, `Items.Strings` (each string
// of the list), `Columns.Title.Caption` (in each item of the collection Columns, Title.Caption).
// A '*' part stands for any one name: `*.Caption` is the Caption of the items of any collection
// or of any sub-object.
//
// A value is translated when the last rule that matches its class and its path is a '+' rule;
// a value no rule matches is not. Translated are string values and the strings of list values;
// a property whose last name is `Filter` is a file-dialog filter, of which only the
// descriptions are translated (TranslateFilter). A user's table is read after the default one,
// so that its rules add to the default rules and override them.
//
// The default table (kDefaultTextRules): Caption, Hint, TextHint, Title, Filter, DisplayLabel,
// Items.Strings and Tabs.Strings of every class, and Caption, Hint, Text and Title of the items
// of collections and of sub-objects, one or two levels down (`Columns.Caption`, `Panels.Text`,
// `Columns.Title.Caption`, `EditLabel.Caption`). An edit's or a combo box's Text and a memo's
// Lines are data, as for the classes the platform models, and are left out.
//
//   kivo::TTextRules rules = kivo::TTextRules::Default();
//   rules.Parse("-TSynEdit Hint\n+TMyGrid Columns.Title.Hint\n", "texts.rules");  // additions
//   rules.Translates({"TMyGrid"}, {"Columns", "Title", "Caption"});  // true: *.*.Caption
//   rules.Translates({"TSynEdit"}, {"Hint"});                        // false
//
// Threads: a table is a value; one that is not changed may be read from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// A line that is not a rule, with the place: "<message> at <file>:<line>".
inline constexpr const char* STextRuleAt = "%s at %s:%d";
inline constexpr const char* STextRuleSign = "text rule \"%s\" does not start with '+' or '-'";
inline constexpr const char* STextRuleNoProperty = "text rule \"%s\" names no property";
inline constexpr const char* STextRuleExtra =
    "text rule \"%s\" has more than a class and a property";
inline constexpr const char* STextRuleClass = "text rule \"%s\": invalid class \"%s\"";
inline constexpr const char* STextRuleProperty = "text rule \"%s\": invalid property \"%s\"";

// The default table, in the table's own format.
extern const char* const kDefaultTextRules;

// One rule of the table.
struct TTextRule {
  bool translate = true;          // '+'
  std::string class_pattern;      // "TMyGrid", "TJv*" or "*"
  std::vector<std::string> path;  // {"Columns", "Title", "Caption"}; "*" for any name
  std::string file_name;          // where the rule was read
  int line = 0;
};

class TTextRules {
 public:
  // An empty table: nothing is translated.
  TTextRules() = default;

  // The default table (kDefaultTextRules).
  static TTextRules Default();

  // Appends the rules of the table `text`; `file_name` names it in errors and in the rules.
  // Throws: Exception with one of the STextRule… messages and the place ("text rule "TMyGrid"
  // names no property at texts.rules:3"); the rules of the lines before the faulty one stay.
  void Parse(std::string_view text, const std::string& file_name);
  // Appends the rule of the line `line` (a rule, a comment or a blank line).
  // Throws: as Parse.
  void ParseLine(std::string_view line, const std::string& file_name, int line_number);

  // True when a value at `path` (its dotted names, collection names included) of an object
  // whose class answers to `class_names` (the class, then its ancestors) is a text to
  // translate: the last rule that matches is a '+' rule.
  bool Translates(const std::vector<std::string>& class_names,
                  const std::vector<std::string>& path) const;

  const std::vector<TTextRule>& Rules() const { return rules_; }

 private:
  std::vector<TTextRule> rules_;
};

}  // namespace kivo
