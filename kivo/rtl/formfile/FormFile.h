// Form files: the text format in which a form (or data module, or frame) stores its components
// and their published properties, with a reader that builds the components from it and a writer
// that writes them back.
//
//   object MainForm: TMainForm
//     Caption = 'Main'
//     object Button1: TButton
//       Left = 8
//       Caption = 'O''K'#13#10'next'
//       Font.Name = 'Arial'
//       OnClick = Button1Click
//     end
//     object Dict: TKivoMultiStreamDD
//       DDName = 'Main'
//       Dictionary.Data = {
//         4444…}
//     end
//   end
//
// An object block is `object Name: TClass` … `end` (`inherited` and `inline` are read like
// `object`; an unnamed component is `object TClass`). Inside it come its properties, `Name =
// value`, then the objects nested in it. Values: integers (decimal or `$` hexadecimal, with a
// sign, within the 64-bit signed range), floats, strings (single-quoted pieces with doubled quotes,
// `#nnn` character codes, pieces joined with `+` across lines; UTF-8, see ParseFormText),
// identifiers (enumeration values, True/False, component references `Button1` or `Form1.Button1`,
// method names of events), sets `[a, b]`, lists `( … )` (string lists), collections `< item … end
// >` and binary data `{ hex digits }`. Dotted names reach into sub-objects: `Font.Name`,
// `Items.Strings`, `Dictionary.Data`.
//
// Reading (ReadForm, ReadFormInto): components are created by registered class name and owned
// by the root, except those declared inside an `inline` block (a frame placed on the form): an
// inline frame owns the components declared inside it, so two frames of one class each have
// their own `Inner` (names are unique per owner). Each nested object is handed to its enclosing
// component through `SetParentComponent`, which decides what it becomes (a child control, a
// sub-item, a page). An `inherited` block names a component that the enclosing inline frame (or,
// outside every frame, the root) already has from its ancestor; when it has none, the block
// creates it. The loading state is set on every component while it is read; component
// references are resolved once the whole file is read, so forward references work: a name is
// looked up in the nearest enclosing inline frame first, then in the form (`Frame1.Inner` names a
// frame's component from outside it). Then `Loaded` runs on every component read, in creation
// order, the root first. Binary and string-list data that is not a published property goes
// through `DefineProperties`. Event values name published methods of the root's class. A control
// linked to an action while it is read keeps the values the file stored for it; the action
// supplies only the others (ActnList.h).
//
// Strict and lenient reading: in strict mode an unknown class, an unknown property, a value that
// does not fit its property and an event naming an unknown method are errors. In lenient mode
// (for forms written by other applications) they are kept: an unknown class loads as a
// `TUnknownAction` inside an action list (an action of a class this library does not model,
// TEditCopy say, so that it stays in its list and the controls naming it link to it), as a
// `TUnknownControl` when it has a position, a size or nested objects, is an inline frame or lies
// in a windowed control, and as a `TUnknownComponent` otherwise; each keeps its class name and its
// nested objects. An unknown or unfitting property is kept with the object it belongs to, as it
// was read, and written back after the object's known properties; so is a reference to a
// component that does not fit its property, and a reference to a component of another form that
// is not found. A reference within the form that names no component is an error in both modes.
// The root's own class (the application's form class) need not be registered in either mode: an
// unregistered root is read as a `TUnknownForm`, or as a `TUnknownDataModule` when it plainly is
// one (no client size, caption, colour or font of its own and nothing visual inside), whose
// events are kept as method names. A caller that wants to tell its user what was kept passes a
// list in `TFormReadOptions::kept`: each entry carries the message strict reading would have
// raised for it.
//
// Writing (WriteForm): the root and the components it owns, each as an object block with its
// name, its class and the keyword it was read with; inside, `Tag`, then the published properties
// in declared order that are stored and differ from their defaults (sub-objects as dotted names,
// collections, string lists, events by method name), then the properties defined through
// `DefineProperties`, then kept unknown properties, then the nested objects: a component's
// children (`GetChildren`) and, at the root and in an inline frame, the components it owns that no
// other component lists as a child; siblings in the order they were read, components created
// later after them. A component read nested in one that did not take it as a child (GetChildren
// does not list it) is written nested there again, in its place among that one's children. An
// `inherited` or `inline` block, and an object of an unknown class, is written with only the
// properties the file stored for it (also those at their defaults) and those changed since it
// was read: its other values come from its ancestor, and a size or a default this library would
// add is not the unknown class's. A linked control's caption, hint, enabled and visible state are
// written where they differ from its action's. A reference is written as it is looked up: by
// name within the form or the frame, `Frame.Name` into a frame. Strings are written as
// FormObjectToText writes them. Reading what the writer wrote gives the same tree
// (owners, parents, order, values), and writing it again gives the same bytes.
//
// Errors: every reading error is an EFormFileError whose message names the file and line, and,
// where there is one, the component (name and class) and the property:
//   Unknown property 'Captionx' of Button1 (TButton) at MainForm.dfm:14
//   data dictionary: "Main" already exists. (DDName of Dict1 (TKivoMultiStreamDD) at Main.dfm:5)
// A failed read destroys every component it created (so no dictionary it created stays
// registered); properties already set on a root given to ReadFormInto keep their new values.
// Lines longer than kMaxFormLine bytes and nesting deeper than kMaxFormDepth levels are refused.
//
// Threads: user-interface thread only, like the components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/controls/Controls.h"
#include "kivo/rtl/controls/Forms.h"

namespace kivo {

inline constexpr size_t kMaxFormLine = 1 << 20;  // bytes in one line of a form file
inline constexpr int kMaxFormDepth = 200;        // nesting of objects and values

// The place of a reading error, after its message: "<message> at <file>:<line>".
inline constexpr const char* SFormFileAt = "%s at %s:%d";

// A form file that cannot be read.
class EFormFileError : public EReadError {
 public:
  using EReadError::EReadError;
};

// --- The syntax tree of a form file

// One value as written in a form file.
struct TFormValue {
  enum Kind {
    kInteger,     // integer
    kFloat,       // float; text keeps the digits as read
    kString,      // text
    kIdent,       // text: an identifier, possibly dotted (True, alClient, Form1.Button1)
    kSet,         // items: identifiers
    kList,        // items: any values ( … )
    kCollection,  // collection: items < item … end >
    kBinary,      // text: the bytes
  };
  struct Property;
  using Properties = std::vector<Property>;

  Kind kind = kInteger;
  int64_t integer = 0;
  double number = 0;
  std::string text;
  std::vector<TFormValue> items;
  std::vector<Properties> collection;  // one property list per collection item
  // Where the parser read the value: the byte offsets of its first and one past its last
  // character in the parsed text (a string's `+` pieces included). Zero in a tree built
  // otherwise.
  size_t source_begin = 0;
  size_t source_end = 0;
  std::vector<size_t> item_offsets;  // kCollection: the offset of each item's `item` keyword
};

struct TFormValue::Property {
  std::string name;  // possibly dotted: Font.Name
  TFormValue value;
  int line = 0;
  size_t source_begin = 0;  // the offset of the name in the parsed text
};

// One object block.
struct TFormObject {
  std::string keyword = "object";  // object, inherited or inline
  std::string name;                // empty for an unnamed component
  std::string class_name;
  TFormValue::Properties properties;
  std::vector<TFormObject> children;
  int line = 0;
  // Where the parser read the block: the offsets of its keyword, of the end of its header
  // (after the class name or the creation index) and of its `end`. Zero in a tree built otherwise.
  size_t source_begin = 0;
  size_t header_end = 0;
  size_t source_end = 0;
};

// Parses form-file text. `file_name` names the file in messages. Strings come out as UTF-8:
// a `#nnn` code is a UTF-16 code unit (a high and a low surrogate in a row make one character),
// except that codes below 128 are the bytes themselves (control characters among them); bytes
// above 127 inside quotes are UTF-8, or, when `charset` names a character set (an iconv name
// such as "CP1251"), text in that set, converted to UTF-8 through glibc's iconv.
// Throws: EFormFileError for text that is not a form file, for a surrogate code without its
// partner and for quoted bytes that are not valid UTF-8 (or not valid in `charset`); for a
// `charset` iconv does not know, before anything is read.
TFormObject ParseFormText(std::string_view text, const std::string& file_name,
                          const std::string& charset = "");
// Writes a syntax tree back as text, in the writer's layout. Strings are written inside quotes
// as UTF-8, but for control characters (below 32, and 127) as `#nn` codes; a byte that is not
// part of valid UTF-8 is written as the code of its value (it reads back as that Latin-1
// character).
std::string FormObjectToText(const TFormObject& object);

// --- Components

// One thing that lenient reading kept without understanding it: what strict reading refuses.
struct TFormKept {
  enum Kind {
    kClass,      // an object of a class that is not registered (the root's class is not listed)
    kProperty,   // a property its object does not have (every kept property of a kClass object)
    kValue,      // a value that does not fit its property
    kMethod,     // an event naming a method that the root's registered class does not have
    kReference,  // a reference to a component of another form that is not loaded
  };
  Kind kind = kProperty;
  std::string class_name;  // kClass: the class as the file names it; otherwise empty
  std::string message;     // the error strict reading raises for it, with the file and line
  int line = 0;
};

struct TFormReadOptions {
  std::string file_name = "form";  // named in messages
  bool strict = true;
  bool designing = false;  // read the components in the designing state (as a form designer)
  // When set, lenient reading appends to it one entry per thing it kept, in the order it met
  // them (references to other forms last, as they are resolved once the file is read); strict
  // reading appends nothing. Not owned; must outlive the read. Entries appended before a read
  // fails stay.
  std::vector<TFormKept>* kept = nullptr;
  // The character set of the bytes above 127 inside the file's quoted strings, as iconv names
  // it (see ParseFormText); empty for UTF-8.
  std::string charset;
};

// Registers every class of the form-file layer and of the layers below it, so that form files
// find them by name. Calling it again does nothing; the reading functions below call it.
void RegisterFormFileClasses();

// Reads a form file whose root class is registered (or, see above, unregistered) and returns the
// new root with everything it owns.
// Throws: EFormFileError; whatever a component's constructor raises (as it raised it, without
// the file and line).
std::unique_ptr<TComponent> ReadForm(std::string_view text, const TFormReadOptions& options);
// Reads a form file into an existing root: the root takes the file's name and properties and
// owns the components read. The file's root class must be the root's class or an ancestor's
// name.
// Throws: EFormFileError; whatever a component's constructor raises (as it raised it, without
// the file and line).
void ReadFormInto(TComponent& root, std::string_view text, const TFormReadOptions& options);
// Reads the file at `path` (named in messages by its path).
// Throws: EFOpenError; EReadError when the file cannot be read; as ReadForm.
std::unique_ptr<TComponent> ReadFormFile(const std::string& path, TFormReadOptions options);

// Writes `root` and what it owns as form-file text.
std::string WriteForm(const TComponent& root);
// The syntax tree that WriteForm writes (FormObjectToText(WriteFormObject(root)) ==
// WriteForm(root)); useful for comparing two states of a form property by property.
TFormObject WriteFormObject(const TComponent& root);

// --- Classes that lenient reading creates for classes it does not know

// What every class of lenient reading has: the class name it was read under, and the components
// read nested in it (the reader lists them through AddNested).
class TUnknownClass {
 public:
  const std::string& OriginalClassName() const { return class_name_; }
  void SetOriginalClassName(std::string name) { class_name_ = std::move(name); }
  // Lists `child` as read nested in this object; the base forgets it (a form's or a data
  // module's children are its own components and controls).
  virtual void AddNested(TComponent* /*child*/) {}

 protected:
  TUnknownClass() = default;
  ~TUnknownClass() = default;

 private:
  std::string class_name_;
};

namespace detail {

// The components read nested in a component, in read order; not owned. Its holder asks each
// for free notification and calls Remove when one goes.
class TNestedComponents {
 public:
  void Add(TComponent& holder, TComponent* child);
  void Remove(const TComponent* child) { std::erase(items_, child); }
  bool Contains(const TComponent* child) const;
  const std::vector<TComponent*>& Items() const { return items_; }

 private:
  std::vector<TComponent*> items_;
};

}  // namespace detail

// A component of an unknown class: writes its nested components back inside itself.
class TUnknownComponent : public TComponent, public TUnknownClass {
  KIVO_CLASS(TUnknownComponent, TComponent)

  explicit TUnknownComponent(TComponent* owner);

  void GetChildren(std::vector<TComponent*>& children) const override;
  void Notification(TComponent* component, TOperation operation) override;
  void AddNested(TComponent* child) override { nested_.Add(*this, child); }

 private:
  detail::TNestedComponents nested_;
};

// A windowed control of an unknown class: its child controls stay its children.
class TUnknownControl : public TCustomControl, public TUnknownClass {
  KIVO_CLASS(TUnknownControl, TCustomControl)

  explicit TUnknownControl(TComponent* owner);

  // The nested components in read order (child controls among them while they stay its
  // children), then child controls added later.
  void GetChildren(std::vector<TComponent*>& children) const override;
  void Notification(TComponent* component, TOperation operation) override;
  void AddNested(TComponent* child) override { nested_.Add(*this, child); }

 private:
  detail::TNestedComponents nested_;
};

// The root of a form whose class is not registered.
class TUnknownForm : public TForm, public TUnknownClass {
  KIVO_CLASS(TUnknownForm, TForm)

  explicit TUnknownForm(TComponent* owner);
};

class TUnknownDataModule : public TDataModule, public TUnknownClass {
  KIVO_CLASS(TUnknownDataModule, TDataModule)

  explicit TUnknownDataModule(TComponent* owner);
};

// An object of an unknown class read inside an action list: an action (the standard actions of
// other class libraries, TEditCopy say), so that it stays in its list and the controls naming it
// in `Action` link to it. It has the properties of TAction (and is translated as one); the others
// are kept.
class TUnknownAction : public TAction, public TUnknownClass {
  KIVO_CLASS(TUnknownAction, TAction)

  explicit TUnknownAction(TComponent* owner);
};

namespace detail {

// The component a component was read nested in when that one did not take it as a child (a
// control read inside a menu, say, or an unknown class inside an action list), so that the
// writer writes it there again instead of among the root's own objects. The link asks the
// holder for free notification and forgets it when the holder is destroyed first; it lives
// outside every owner tree, owned by the reader's extra data of the nested component.
class TNestedInLink : public TComponent {
 public:
  explicit TNestedInLink(TComponent* holder);

  // The holder, or null once it has been destroyed.
  TComponent* Holder() const { return holder_; }
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent* holder_;  // Not owned; cleared by Notification.
};

// What the reader keeps with an object it has read: the properties it could not apply (lenient
// mode), with names relative to the object, the keyword of a component's block when it was not
// `object`, and the component it was read nested in when that one did not take it.
//
// For every component read it also keeps the place of its block in the file (`sequence`), by
// which the writer puts siblings back in the order they were read, and the names of the
// properties the file stored for it (`read`, as paths relative to the component: `Font.Name`).
// A component whose block was `inherited` or `inline`, or whose class is unknown, is written with
// only those properties and the ones that changed since it was read (`loaded`: what the writer
// would have written for it right after the read), since its other values come from an ancestor
// or from a class this library does not know.
struct TFormExtra : TFilerExtra {
  std::string keyword;
  TFormValue::Properties properties;
  std::unique_ptr<TNestedInLink> nested_in;
  int sequence = -1;              // the block's place among all blocks of the file; -1: not read
  std::vector<std::string> read;  // the property paths the file stored, letter case as read
  bool restricted = false;        // written with only `read` and what changed since `loaded`
  TFormValue::Properties
      loaded;  // restricted: the properties as the writer saw them after the read
};

// The extra data of `object`, created when missing.
TFormExtra& FormExtraOf(TPersistent& object);
// The extra data of `object`, or null.
const TFormExtra* FindFormExtra(const TPersistent& object);
// The properties the writer writes for `component` of the form `root` when it writes every
// stored property (as for a component that is not restricted); `read` properties are written
// even at their defaults.
TFormValue::Properties UnrestrictedProperties(const TComponent& root, const TComponent& component);

}  // namespace detail

// The class name a writer writes for `component`: the original name of an unknown class, else
// the class name.
std::string FormClassName(const TComponent& component);

}  // namespace kivo
