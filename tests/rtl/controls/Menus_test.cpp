/*
 * Tests the menu item tree: how items are added, moved, refused, taken out and destroyed. The
 * MenuTree fixture builds a form that owns a main menu and six items. Each item is owned by the
 * form but attached with Add, either under the menu's root item (Items()) or under another item,
 * so an item's owner and its tree parent differ. Outline flattens a subtree, depth first, into a
 * string of captions so a test can compare the whole structure at once. Further tests cover
 * SetParentComponent nesting as form files use it, which properties a linked action keeps from
 * being stored, and destruction order.
 */
#include "kivo/rtl/controls/Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/rtl/controls/Forms.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// A form with a main menu: File (Open, Recent (One, Two)), Edit.
class MenuTree : public ::testing::Test {
 protected:
  // The menu is owned by the form, and so are the items. Deleting the form in the destructor
  // therefore frees the menu and every item the test has not already destroyed.
  MenuTree() : form(new TForm(nullptr)), menu(new TMainMenu(form)) {
    file = Item("File", menu->Items());
    open = Item("Open", file);
    recent = Item("Recent", file);
    one = Item("One", recent);
    two = Item("Two", recent);
    edit = Item("Edit", menu->Items());
  }
  ~MenuTree() override { delete form; }

  // Every caption is the name with a leading "&", so an outline reads like "&File &Open".
  TMenuItem* Item(const std::string& name, TMenuItem* parent) {
    auto* item = new TMenuItem(form);
    item->SetName(name);
    item->SetCaption("&" + name);
    parent->Add(item);
    return item;
  }
  // The captions below `item`, depth first, each before its sub-items.
  static std::string Outline(const TMenuItem* item) {
    std::string out;
    // Each caption is followed by a space, including the last. For example, Outline(recent) gives
    // "&One &Two ", and an item without sub-items gives "".
    for (int i = 0; i < item->Count(); ++i) {
      out += item->Items(i)->Caption() + " ";
      out += Outline(item->Items(i));
    }
    return out;
  }

  TForm* form;
  TMainMenu* menu;
  TMenuItem *file, *open, *recent, *one, *two, *edit;
};

TEST_F(MenuTree, ItemsFormATreeBelowTheMenusRootItem) {
  EXPECT_EQ(Outline(menu->Items()), "&File &Open &Recent &One &Two &Edit ");
  EXPECT_EQ(two->Parent(), recent);
  EXPECT_EQ(file->Parent(), menu->Items());
  EXPECT_EQ(two->GetParentMenu(), menu);
  EXPECT_EQ(recent->IndexOf(two), 1);
  // The root belongs to the menu, not to the form's components.
  EXPECT_EQ(menu->ComponentCount(), 0);
  // The seven components are the menu plus the six items.
  EXPECT_EQ(form->ComponentCount(), 7);
}

TEST_F(MenuTree, InsertRejectsItemsThatWouldBreakTheTree) {
  struct Row {
    const char* name;
    TMenuItem* parent;
    int index;
    TMenuItem* item;
    const char* message;
  };
  // loose is owned by the form but has no parent, so the rows that use it fail for reasons other
  // than "already has a parent".
  auto* loose = new TMenuItem(form);
  // edit has no sub-items, so index 0 is valid and index 1 is past the end. The first two rows
  // fail because open already has a parent and the root belongs to its menu.
  const Row rows[] = {
      {"already has a parent", edit, 0, open, "Menu inserted twice"},
      {"a menu's root", edit, 0, menu->Items(), "Menu inserted twice"},
      {"into itself", loose, 0, loose, "Cannot insert a menu item into itself"},
      {"index past the end", edit, 1, loose, "Menu index out of range"},
      {"negative index", edit, -1, loose, "Menu index out of range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The outline taken before each call must match the outline after it, so a refused insert must
    // leave no partial change.
    const std::string before = Outline(menu->Items());
    EXPECT_TRUE(Raises<EMenuError>([&] { row.parent->Insert(row.index, row.item); }, row.message));
    EXPECT_EQ(Outline(menu->Items()), before);
  }
  // An item that holds the target cannot go below it either.
  recent->Remove(one);
  one->Add(loose);
  EXPECT_TRUE(
      Raises<EMenuError>([&] { loose->Add(one); }, "Cannot insert a menu item into itself"));
  // one still has loose beneath it when it moves under edit. loose has an empty caption, so
  // Outline(edit) is "&One " + "" + " ", which gives the two spaces.
  edit->Insert(0, one);
  EXPECT_EQ(Outline(edit), "&One  ");
}

TEST_F(MenuTree, DeleteAndRemoveTakeItemsOutWithoutDestroyingThem) {
  // Delete only detaches Open: the object survives and is still one of the form's components.
  file->Delete(0);
  EXPECT_EQ(open->Parent(), nullptr);
  EXPECT_EQ(form->FindComponent("Open"), open);
  file->Remove(recent);
  EXPECT_EQ(file->Count(), 0);
  // recent is no longer in file, so removing it again raises. With file now empty, index 0 is out
  // of range.
  EXPECT_TRUE(Raises<EMenuError>([&] { file->Remove(recent); }, "Sub-menu is not in menu"));
  EXPECT_TRUE(Raises<EMenuError>([&] { file->Delete(0); }, "Menu index out of range"));
  // A detached item keeps its sub-items, and the subtree can be attached elsewhere.
  edit->Add(recent);
  EXPECT_EQ(Outline(edit), "&Recent &One &Two ");
}

TEST_F(MenuTree, DestroyingAnItemRemovesItAndDestroysItsSubItems) {
  // Deleting recent also destroys One and Two, which leaves the form with 7 − 3 = 4 components:
  // the menu, File, Open and Edit.
  delete recent;
  EXPECT_EQ(Outline(menu->Items()), "&File &Open &Edit ");
  // The sub-items went with it and left the form's components.
  EXPECT_EQ(form->FindComponent("One"), nullptr);
  EXPECT_EQ(form->FindComponent("Two"), nullptr);
  EXPECT_EQ(form->ComponentCount(), 4);
  // Unlike Delete, Clear destroys the items it removes: Open disappears from the form's
  // components. Clearing the empty edit does nothing.
  edit->Clear();
  file->Clear();
  EXPECT_EQ(form->FindComponent("Open"), nullptr);
}

// Form files nest menu items in their menu and in their parent items.
TEST_F(MenuTree, SetParentComponentMakesEntriesAndSubItems) {
  auto* help = new TMenuItem(form);
  help->SetName("Help");
  help->SetCaption("&Help");
  // With a menu as parent component, the item is appended to the menu's root item. With an item as
  // parent component, it becomes that item's last sub-item.
  help->SetParentComponent(menu);
  auto* about = new TMenuItem(form);
  about->SetName("About");
  about->SetCaption("&About");
  about->SetParentComponent(help);
  EXPECT_EQ(Outline(menu->Items()), "&File &Open &Recent &One &Two &Edit &Help &About ");
  EXPECT_EQ(help->GetParentMenu(), menu);
  // open leaves File and becomes the last sub-item of Edit, as the second outline shows.
  open->SetParentComponent(edit);   // moves, as a child control does
  one->SetParentComponent(recent);  // already there: stays in place
  // Neither the form nor nullptr is a menu or an item, so both calls leave About under Help.
  about->SetParentComponent(form);  // neither a menu nor an item: ignored
  about->SetParentComponent(nullptr);
  EXPECT_EQ(Outline(menu->Items()), "&File &Recent &One &Two &Edit &Open &Help &About ");
  for (TMenuItem* target : {recent, one}) {
    SCOPED_TRACE(target->Name());
    // Both recent itself and its own child one are refused as new parents, and recent stays under
    // File after each failure.
    EXPECT_TRUE(Raises<EMenuError>([&] { recent->SetParentComponent(target); },
                                   "Cannot insert a menu item into itself"));
    EXPECT_EQ(recent->Parent(), file);
  }

  // The menu lists its entries, not its root item; an item its sub-items.
  std::vector<TComponent*> children;
  // GetChildren appends only the direct entries, in order, to the caller's vector, so the vector
  // is cleared between calls.
  menu->GetChildren(children);
  EXPECT_EQ(children, (std::vector<TComponent*>{file, edit, help}));
  children.clear();
  recent->GetChildren(children);
  EXPECT_EQ(children, (std::vector<TComponent*>{one, two}));
  children.clear();
  two->GetChildren(children);
  EXPECT_TRUE(children.empty());
}

TEST(Menus, WhatALinkedActionSuppliesIsNotStoredWithTheItem) {
  TForm form(nullptr);
  auto* action = new TAction(&form);
  auto* item = new TMenuItem(&form);
  // A non-default shortcut, so its stored flag can be checked in both states.
  item->SetShortCut(0x4053);
  const TClass cls = TMenuItem::StaticClass();
  const char* supplied[] = {"Caption", "Hint", "Checked", "Enabled", "Visible"};
  // Each of the five supplied properties is stored exactly when no action is linked. ShortCut and
  // Action are stored in both states.
  for (bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked" : "unlinked");
    item->SetAction(linked ? action : nullptr);
    for (const char* name : supplied) {
      SCOPED_TRACE(name);
      EXPECT_EQ(cls->FindProperty(name)->IsStored(*item), !linked);
    }
    EXPECT_TRUE(cls->FindProperty("ShortCut")->IsStored(*item));
    EXPECT_TRUE(cls->FindProperty("Action")->IsStored(*item));
  }
}

TEST(MenusTeardown, AMenuDestroyedBeforeItsItemsTakesThemWithIt) {
  auto* form = new TForm(nullptr);
  auto* item = new TMenuItem(form);  // created before the menu: the menu goes first
  auto* sub = new TMenuItem(form);
  item->Add(sub);
  auto* popup = new TPopupMenu(form);
  popup->Items()->Add(item);
  int popups = 0;
  popup->OnPopup = [&](TObject*) { ++popups; };
  // One Popup call fires OnPopup once.
  popup->Popup(10, 20);
  EXPECT_EQ(popups, 1);
  // Deleting the form tears down a popup whose tree holds item and sub, which the form also owns.
  // The test expects this to finish without error.
  delete form;

  // Items without owner are destroyed by their parent item.
  TMainMenu menu(nullptr);
  // The menu lives on the stack, so the end of the scope starts destroying the chain from the root
  // down. No delete is written for lone or its sub-item.
  auto* lone = new TMenuItem(nullptr);
  lone->Add(new TMenuItem(nullptr));
  menu.Items()->Add(lone);
}

}  // namespace
}  // namespace kivo
