// Translating what the form-file reader kept: the texts of classes the platform does not know,
// and of properties a known class does not model, chosen by a rule table (TextRules.h).
//
// Lenient reading keeps each such property with the component it belongs to, as it was read
// (detail::FindFormExtra, FormFile.h); the writer writes it back from there. The handler that
// RegisterKeptTexts installs translates those kept values in place, for every component a walk
// visits, after the handler the component's class had before, so that a form read from another
// application comes out translated where the table says, and otherwise as it was.
//
//   kivo::TKivoCore core;
//   kivo::RegisterMoreClassMethods(*kivo::KivoClassMethodStorage);   // first: handlers to chain
//   kivo::RegisterKeptTexts(kivo::TTextRules::Default());
//   std::unique_ptr<kivo::TComponent> form = kivo::ReadForm(text, lenient_options);
//   dictionary->ReplaceComLanguage(form.get(), "1252", "", nullptr, true, true, true, false);
//   kivo::UnRegisterKeptTexts();
//
// How it chains. RegisterKeptTexts puts its handler in the place of every entry of the global
// registry (KivoClassMethodStorage) and remembers the handler it replaced; it also registers
// itself for TComponent (so that classes without a handler of their own get it too) and for
// the four classes of lenient reading (TUnknownComponent, TUnknownControl, TUnknownForm,
// TUnknownDataModule). When the walk calls it for an object, it first calls the handler the
// object's class had — the replaced one, or for a class it added, that of the nearest ancestor
// entry — then translates the object's kept values. A handler registered after
// RegisterKeptTexts takes its place for that class, and that class's kept values are then not
// translated: register the other handlers first.
//
// A kept value is translated at most once per visit of its component, and only when the table
// says so for the component's class (for a class of lenient reading, the class name the file
// gave; for a known class, its name and its ancestors' names) and the value's path. Values the
// reader kept with a sub-object of a known class (an unknown `Font.Foo`, an unknown property of
// a known collection's item) are left as read.
//
// Threads: user-interface thread only, like the registry and the walk.
#pragma once

#include <string>

#include "kivo/core/DataLocate.h"
#include "kivo/formtexts/TextRules.h"
#include "kivo/rtl/Persistent.h"

namespace kivo {

// Translates the values kept with `object` (none when it has none) that `rules` names, with
// `locate`, for `code_page` and `seq_no`: each string, each string of a list, each string of a
// collection item, looked up with GetDisplayValue; a Filter only in its descriptions
// (TranslateFilter). The class names the rules match are those described in the file comment.
// Throws: whatever `locate` raises; the values translated before keep their new text.
void TranslateKeptTexts(IDataLocate& locate, TPersistent& object, const TTextRules& rules,
                        const std::string& code_page, const std::string& seq_no);

// Installs the handler of kept texts with `rules` in KivoClassMethodStorage, as the file comment
// tells. Calling it again replaces the rules, and takes the place of entries registered since.
// REQUIRES: the core is initialised (KivoClassMethodStorage is not null).
void RegisterKeptTexts(TTextRules rules);

// Gives back to each entry the handler RegisterKeptTexts replaced, removes the entries it
// added, and forgets the rules. Entries whose handler has been replaced since are left alone.
// Does nothing when the handler is not installed or the registry is gone.
void UnRegisterKeptTexts();

}  // namespace kivo
