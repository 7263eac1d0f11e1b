// kivo design: the design-time packages, loaded as a form designer loads them, used from the
// command line.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "kivo/db/KivoDB.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Format.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/design/DesignIntf.h"
#include "kivo/rtl/design/DesignPackages.h"
#include "kivo/rtl/design/FileDialogs.h"
#include "kivo/rtl/design/PaletteBitmap.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/Png.h"
#include "tools/kivo/TempFile.h"

namespace kivo::tool {

namespace {

namespace fs = std::filesystem;

// Printed by RunDesign for --help. Each subcommand's arguments and options here must match the
// CommandSyntax that RunDesign builds for it, or the parser rejects what this text offers.
const char* const kDesignUsage =
    "usage: kivo design palette [--html OUT] [--bmp DIR] [--plugin PATH]...\n"
    "       kivo design verbs FORM COMPONENT [--plugin PATH]...\n"
    "       kivo design exec FORM COMPONENT INDEX [--file F] [-o OUT] [--plugin PATH]...\n"
    "       kivo design show FORM COMPONENT PROPERTY [--plugin PATH]...\n"
    "       kivo design values FORM COMPONENT PROPERTY [--plugin PATH]...\n"
    "\n"
    "Loads the design-time packages as a form designer does and uses their palette and editors.\n"
    "The packages come from the installed package folder (lib/kivo/plugins beside the program's\n"
    "bin folder; the build's plugins folder when the program runs from the build tree), or from\n"
    "each --plugin PATH (a package file or a folder of them) instead.\n"
    "\n"
    "palette   writes each palette page and its components in order (\"PAGE: TA, TB\").\n"
    "          --html OUT writes a page that shows the palette with its icons and each\n"
    "          component's published properties with their defaults; --bmp DIR writes each\n"
    "          component's palette bitmap as DIR/NAME.bmp.\n"
    "verbs     writes the commands of the component editor of COMPONENT (the form's root by its\n"
    "          name, or a component it owns), one per line: \"INDEX: TEXT\".\n"
    "exec      runs command INDEX. A file dialog is answered with --file F, or cancelled without\n"
    "          it. When the command changed the form, the form is written to OUT (default: FORM\n"
    "          itself, replaced once complete); otherwise nothing is written.\n"
    "show      writes the value of PROPERTY as its editor shows it, then the editor's attributes.\n"
    "          PROPERTY may name a property of a sub-object: OwnerOption.DDName.\n"
    "values    writes the values that the editor of PROPERTY offers, one per line.\n";

// The first %s is the installed folder, or "" when the program's path could not be read; the
// second is the build tree's folder.
inline constexpr const char* SNoPackageFolder =
    "no design package folder (looked in \"%s\" and \"%s\"); give --plugin PATH";
inline constexpr const char* SNoComponent = "no component \"%s\" in \"%s\"";
// The property name, the name of the component given on the command line, then the class of the
// object searched, which is a sub-object's class when the path has a dot.
inline constexpr const char* SNoProperty = "no property \"%s\" in %s (%s)";
inline constexpr const char* SNoSubObject = "property \"%s\" of %s (%s) holds no object";
inline constexpr const char* SBadVerb = "command index \"%s\" is no integer";
inline constexpr const char* SUnknownSubcommand =
    "unknown design command \"%s\" (palette, verbs, exec, show, values)";

// The page's background: the colour a transparent pixel of an icon shows.
inline constexpr const char* kPageColor = "#3a7d44";

// The folder the packages are loaded from by default: the installed one beside the program, or
// the build tree's.
std::string DefaultPackageFolder() {
  // One error_code serves every filesystem call below, so none of them throws; a failed call reads
  // as "not there".
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  // When /proc/self/exe cannot be read, the installed path stays empty and the installed-folder
  // check is skipped.
  const fs::path installed = error ? fs::path() : program.parent_path() / KIVO_PACKAGE_DIR_FROM_BIN;
  if (!installed.empty() && fs::is_directory(installed, error)) return installed.string();
  const fs::path build = KIVO_BUILD_PACKAGE_DIR;
  if (fs::is_directory(build, error)) return build.string();
  // Reached only when neither folder is a directory; the message names both places that were
  // tried.
  throw Exception(Format(SNoPackageFolder, {installed.string(), build.string()}));
}

// With no --plugin, the default folder's package files are used. Otherwise a folder is expanded to
// its package files, and any other path, even one that does not exist, is passed to
// LoadDesignPackage, which then reports it. Packages load in the order given.
void LoadPackages(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  if (paths.empty()) {
    files = DesignPackageFiles(DefaultPackageFolder());
  } else {
    for (const std::string& path : paths) {
      std::error_code error;
      if (fs::is_directory(path, error)) {
        for (const std::string& file : DesignPackageFiles(path)) files.push_back(file);
      } else {
        files.push_back(path);
      }
    }
  }
  for (const std::string& file : files) LoadDesignPackage(file);
}

// Answers the first file dialog with the file named on the command line; cancels the others.
class TCommandLineFileDialogs : public TFileDialogService {
 public:
  // Holds the --file value, or nothing when the option was absent.
  explicit TCommandLineFileDialogs(std::optional<std::string> file) : file_(std::move(file)) {}
  // The first call fills in the file name and clears file_, so each later dialog returns false and
  // is cancelled. Without --file, every dialog is cancelled.
  bool Execute(TOpenDialog& dialog) override {
    if (!file_) return false;
    dialog.SetFileName(*file_);
    file_.reset();
    return true;
  }

 private:
  std::optional<std::string> file_;
};

// A form read as a designer reads it, and the component named on the command line.
struct TDesignForm {
  std::unique_ptr<TComponent> root;
  // Points at root itself when the requested name matches the root's name, so it must never be
  // deleted apart from root.
  TComponent* component = nullptr;  // owned by root, or root itself
};

// The form is read non-strictly and in design mode, as a designer loads it. The root's own name is
// compared with letter case ignored; any other name is looked up among the components the root
// owns. Either way, a null result throws SNoComponent.
TDesignForm OpenForm(const std::string& path, const std::string& component_name) {
  TFormReadOptions options;
  options.file_name = path;
  options.strict = false;
  options.designing = true;
  TDesignForm form;
  form.root = ReadFormFile(path, options);
  form.component = SameText(form.root->Name(), component_name)
                       ? form.root.get()
                       : form.root->FindComponent(component_name);
  if (form.component == nullptr) throw Exception(Format(SNoComponent, {component_name, path}));
  return form;
}

// The object and property that `path` ("DDName", "OwnerOption.DDName") names on `component`.
std::pair<TPersistent*, const TPropInfo*> FindPropertyPath(TComponent& component,
                                                           const std::string& path) {
  // Walks the path one dotted segment at a time. For "OwnerOption.DDName", "OwnerOption" must be
  // an object-kind property whose value is a TPersistent; that value becomes `object` and "DDName"
  // is looked up on it. A segment without a dot ends the walk.
  TPersistent* object = &component;
  std::string rest = path;
  for (;;) {
    const size_t dot = rest.find('.');
    const std::string name = rest.substr(0, dot);
    const TPropInfo* prop = object->ClassType()->FindProperty(name);
    if (prop == nullptr)
      throw Exception(Format(SNoProperty, {name, component.Name(), object->ClassName()}));
    if (dot == std::string::npos) return {object, prop};
    auto* inner =
        prop->kind == TPropKind::kObject ? As<TPersistent>(prop->get_object(*object)) : nullptr;
    if (inner == nullptr)
      throw Exception(Format(SNoSubObject, {name, component.Name(), object->ClassName()}));
    object = inner;
    rest = rest.substr(dot + 1);
  }
}

// Escapes &, <, > and the double quote, but not the single quote, so attribute values must stay
// double-quoted, as PaletteHtml writes them.
std::string Html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The bytes go to the temporary file's name. Commit is reached only when the write did not throw,
// so a failed write does not replace file_name.
void WriteFile(const std::string& file_name, const std::string& bytes) {
  TTempFile temp(file_name);
  AboutFile(file_name, [&] {
    TFileStream dest(temp.Name(), fmCreate);
    dest.WriteString(bytes);
    dest.Close();
  });
  temp.Commit();
}

// The palette page: each page's icons in a row (page k's icon i at left 20 + 40·i, top
// 20 + 60·k, 24×24 pixels, on the page colour), then each component's published properties as
// a fresh instance holds them, with their editors' texts.
std::string PaletteHtml() {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Component palette</title>\n"
      "<style>\n"
      "body { margin: 0; background: " +
      std::string(kPageColor) +
      "; color: #fff; font: 13px sans-serif; }\n"
      ".icon { position: absolute; width: 24px; height: 24px; image-rendering: pixelated; }\n"
      ".page { position: absolute; left: 20px; font-weight: bold; }\n"
      "#properties { position: absolute; left: 20px; }\n"
      "table { border-collapse: collapse; margin-bottom: 16px; }\n"
      "td, th { border: 1px solid #9c9; padding: 2px 8px; text-align: left; }\n"
      "</style></head><body>\n";
  const std::vector<TPalettePage>& pages = PalettePages();
  for (size_t k = 0; k < pages.size(); ++k) {
    // Each page gets a row 60 pixels below the previous one: page 0 at top 20, page 2 at top 140.
    const int top = 20 + 60 * static_cast<int>(k);
    for (size_t i = 0; i < pages[k].classes.size(); ++i) {
      const TClass cls = pages[k].classes[i];
      // Resources are keyed by the upper-cased class name, the same name that --bmp gives its
      // files.
      const std::vector<uint8_t>* dib = FindResource(UpperCase(cls->Name()));
      const int left = 20 + 40 * static_cast<int>(i);
      // An icon without a resource, or with a resource of another size, is skipped. Its left
      // position is still derived from i, so a gap remains where it would be: icon 2 always sits
      // at left 100.
      if (dib == nullptr || dib->size() != kDibSize) continue;
      html += "<img class=\"icon\" style=\"left: " + std::to_string(left) +
              "px; top: " + std::to_string(top) + "px\" alt=\"" + Html(cls->Name()) +
              "\" title=\"" + Html(cls->Name()) + "\" src=\"data:image/png;base64," +
              Base64(DibToPng(*dib)) + "\">\n";
    }
    // The page's name goes 30 pixels below its icon row, so for page 0 at top 50.
    html += "<div class=\"page\" style=\"top: " + std::to_string(top + 30) + "px\">" +
            Html(pages[k].name) + "</div>\n";
  }
  // The property tables start below the last row: with 3 pages, at top 20 + 180 = 200.
  html += "<div id=\"properties\" style=\"top: " +
          std::to_string(20 + 60 * static_cast<int>(pages.size())) + "px\">\n";
  for (const TPalettePage& page : pages) {
    for (TClass cls : page.classes) {
      html += "<h2>" + Html(cls->Name()) +
              "</h2>\n<table>\n"
              "<tr><th>property</th><th>type</th><th>default</th><th>editor</th></tr>\n";
      // A class that cannot be created gets a table with only its header row.
      if (!cls->CanCreateComponent()) {
        html += "</table>\n";
        continue;
      }
      // Created without an owner and freed after its rows, so the values shown are those of a
      // fresh instance.
      const std::unique_ptr<TComponent> instance(cls->CreateComponent(nullptr));
      for (const TPropInfo* prop : cls->Properties()) {
        // No designer is given here, unlike Show; the editor only reports the type, the value and
        // its own class.
        auto editor = CreatePropertyEditor(nullptr, *instance, *prop);
        html += "<tr><td>" + Html(prop->name) + "</td><td>" + Html(editor->GetPropType().Name()) +
                "</td><td>" + Html(editor->GetValue()) + "</td><td>" + Html(editor->ClassName()) +
                "</td></tr>\n";
      }
      html += "</table>\n";
    }
  }
  html += "</div>\n</body></html>\n";
  return html;
}

// The text listing is always written, then --bmp, then --html. A page without components prints as
// "PAGE:".
int Palette(const CommandLine& line, std::ostream& out) {
  for (const TPalettePage& page : PalettePages()) {
    out << page.name << ':';
    for (size_t i = 0; i < page.classes.size(); ++i)
      out << (i == 0 ? " " : ", ") << page.classes[i]->Name();
    out << '\n';
  }
  if (const std::string dir = line.Option("--bmp"); !dir.empty()) {
    std::error_code error;
    // The error is ignored here; WriteFile throws when the first bitmap cannot be written.
    fs::create_directories(dir, error);  // a failure shows when the first file is written
    for (const TPalettePage& page : PalettePages()) {
      for (TClass cls : page.classes) {
        const std::string name = UpperCase(cls->Name());
        const std::vector<uint8_t>* dib = FindResource(name);
        // Unlike the HTML page, this applies no size check: every resource found is converted.
        if (dib == nullptr) continue;
        const std::vector<uint8_t> file = DibToBmpFile(*dib);
        WriteFile((fs::path(dir) / (name + ".bmp")).string(),
                  std::string(file.begin(), file.end()));
      }
    }
  }
  if (const std::string html = line.Option("--html"); !html.empty()) WriteFile(html, PaletteHtml());
  return kExitSuccess;
}

// arguments[0] is the subcommand, so [1] is FORM and [2] is COMPONENT.
int Verbs(const CommandLine& line, std::ostream& out) {
  TDesignForm form = OpenForm(line.arguments[1], line.arguments[2]);
  TDesigner designer(form.root.get());
  auto editor = GetComponentEditor(form.component, &designer);
  for (int i = 0; i < editor->GetVerbCount(); ++i) out << i << ": " << editor->GetVerb(i) << '\n';
  return kExitSuccess;
}

// The index is parsed before the form is read, so a non-integer is a usage error with nothing
// loaded. Its range is left to ExecuteVerb.
int Exec(const CommandLine& line, std::ostream& err) {
  int index = 0;
  if (!TryStrToInt(line.arguments[3], index))
    return UsageError(err, "design", Format(SBadVerb, {line.arguments[3]}));
  const std::string& path = line.arguments[1];
  TDesignForm form = OpenForm(path, line.arguments[2]);
  TDesigner designer(form.root.get());
  std::optional<std::string> file;
  // Values tells a present --file from an absent one, so "--file" with an empty value still
  // answers the first dialog.
  if (!line.Values("--file").empty()) file = line.Option("--file");
  {
    // The scope ends before the form is written, so the command-line dialogs serve only
    // ExecuteVerb.
    TScopedFileDialogService dialogs(std::make_unique<TCommandLineFileDialogs>(file));
    GetComponentEditor(form.component, &designer)->ExecuteVerb(index);
  }
  // Nothing is written unless the designer was marked modified. Without -o, FORM itself is
  // replaced.
  if (designer.IsModified()) WriteFile(line.Option("-o", path), WriteForm(*form.root));
  return kExitSuccess;
}

// One routine serves both "show" (value and attributes) and "values" (each offered value on its
// own line).
int Show(const CommandLine& line, std::ostream& out, bool values) {
  TDesignForm form = OpenForm(line.arguments[1], line.arguments[2]);
  TDesigner designer(form.root.get());
  auto [object, prop] = FindPropertyPath(*form.component, line.arguments[3]);
  auto editor = CreatePropertyEditor(&designer, *object, *prop);
  if (values) {
    editor->GetValues([&](const std::string& v) { out << v << '\n'; });
  } else {
    out << editor->GetValue() << '\n' << PropertyAttributesText(editor->GetAttributes()) << '\n';
  }
  return kExitSuccess;
}

}  // namespace

// An unknown or missing subcommand keeps the default syntax of SUBCOMMAND and --plugin, so
// "--help" still prints the usage before the unknown name is rejected.
int RunDesign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string sub = args.empty() ? std::string() : args[0];
  CommandSyntax syntax{{"SUBCOMMAND"}, {"--plugin"}, {}};
  if (sub == "palette") {
    syntax.options = {"--plugin", "--html", "--bmp"};
  } else if (sub == "verbs") {
    syntax.arguments = {"SUBCOMMAND", "FORM", "COMPONENT"};
  } else if (sub == "exec") {
    syntax.arguments = {"SUBCOMMAND", "FORM", "COMPONENT", "INDEX"};
    syntax.options = {"--plugin", "--file", "-o"};
  } else if (sub == "show" || sub == "values") {
    syntax.arguments = {"SUBCOMMAND", "FORM", "COMPONENT", "PROPERTY"};
  }
  CommandLine line;
  const std::string error = ParseCommandLine(args, syntax, line);
  if (!error.empty()) return UsageError(err, "design", error);
  if (line.help) {
    out << kDesignUsage;
    return kExitSuccess;
  }
  if (sub != "palette" && sub != "verbs" && sub != "exec" && sub != "show" && sub != "values")
    return UsageError(err, "design", Format(SUnknownSubcommand, {sub}));
  try {
    // The database object is kept alive for the whole command, while packages are loaded and their
    // editors run.
    TKivoDB db;
    LoadPackages(line.Values("--plugin"));
    if (sub == "palette") return Palette(line, out);
    if (sub == "verbs") return Verbs(line, out);
    if (sub == "exec") return Exec(line, err);
    return Show(line, out, sub == "values");
  } catch (const std::exception& e) {
    return Failure(err, e.what());
  }
}

}  // namespace kivo::tool
