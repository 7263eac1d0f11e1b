/*
 * Tests standard controls. It covers the combo box's coupling of ItemIndex and Text (also in load
 * order), the memo's text as lines, edit change events, radio buttons grouped by parent,
 * speed-button groups and the list box's published Items. Most of it tests the item lists of
 * sorted list boxes and combo boxes (TListControlStrings). Rewriting an entry with SetStrings
 * moves it, with its object, to its sorted place. Inside a BeginUpdate/EndUpdate bracket, the
 * entry keeps its place until the outermost EndUpdate sorts the list. Entries are tagged with
 * objects from the tags array, so Entries shows where each original entry went. ForEachListControl
 * runs every body against both control kinds.
 */
#include "kivo/rtl/controls/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/controls/Buttons.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Forms.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

TEST(StdCtrls, ComboBoxItemIndexPutsTheItemIntoTheEditText) {
  TComboBox box(nullptr);
  std::vector<std::string> changes;
  // The handler logs Text at each change, so the vector holds the text as it was after each event.
  box.OnChange = [&](TObject*) { changes.push_back(box.Text()); };
  box.Items()->Add("Red");
  box.Items()->Add("Green");
  box.SetItemIndex(1);
  EXPECT_EQ(box.Text(), "Green");
  // Trace: index 1 gives "Green", the same index again gives no event, and SetText gives "Blue".
  // Index 5 is out of range, which sets ItemIndex to -1 and the text to "", so there are three
  // events.
  box.SetItemIndex(1);  // same text: no change reported
  box.SetText("Blue");  // the edit text is free; the items stay
  EXPECT_EQ(box.Items()->Count(), 2);
  box.SetItemIndex(5);
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_EQ(box.Text(), "");
  EXPECT_EQ(changes, (std::vector<std::string>{"Green", "Blue", ""}));
  box.SetItemIndex(0);
  // Clearing the items resets ItemIndex to -1.
  box.Items()->Clear();
  EXPECT_EQ(box.ItemIndex(), -1);
}

TEST(StdCtrls, ComboBoxLoadedWithItsIndexBeforeItsItemsKeepsIt) {
  // A form file stores ItemIndex and Text before Items.
  TComboBox box(nullptr);
  // While loading, index 1 is accepted although there are no items yet. Loaded applies it once
  // both items exist.
  box.BeginLoading();
  box.SetItemIndex(1);
  box.SetText("Green");
  box.Items()->Add("Red");
  box.Items()->Add("Green");
  box.Loaded();
  EXPECT_EQ(box.ItemIndex(), 1);
  EXPECT_EQ(box.Text(), "Green");
}

TEST(StdCtrls, MemoTextIsItsLines) {
  TMemo memo(nullptr);
  int changes = 0;
  memo.OnChange = [&](TObject*) { ++changes; };
  // CRLF and bare LF both split lines, and the whole text fires one change. The text read back
  // ends every line with CRLF, including the last.
  memo.SetText("one\r\ntwo\nthree");
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(memo.Lines()->Count(), 3);
  EXPECT_EQ(memo.Lines()->Strings(2), "three");
  const TControl& control = memo;  // the text read through the control's own getter
  EXPECT_EQ(control.GetText(), "one\r\ntwo\r\nthree\r\n");
  // Changing one line through Lines also fires the memo's OnChange.
  memo.Lines()->SetStrings(1, "zwei");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(control.GetText(), "one\r\nzwei\r\nthree\r\n");
  EXPECT_EQ(memo.Text(), "one\r\nzwei\r\nthree\r\n");
}

TEST(StdCtrls, EditReportsOnlyRealTextChanges) {
  TEdit edit(nullptr);
  int changes = 0;
  edit.OnChange = [&](TObject*) { ++changes; };
  edit.SetText("a");
  edit.SetText("a");
  // SetCaption sets the same text as SetText, so "b" is the second real change.
  edit.SetCaption("b");
  EXPECT_EQ(changes, 2);
}

TEST(StdCtrls, CheckingARadioButtonUnchecksItsSiblingsOnly) {
  TForm form(nullptr);
  auto* left = new TGroupBox(&form);
  auto* right = new TGroupBox(&form);
  auto make = [&](TWinControl* parent) {
    auto* r = new TRadioButton(&form);
    r->SetParent(parent);
    return r;
  };
  TRadioButton* a = make(left);
  TRadioButton* b = make(left);
  TRadioButton* c = make(right);
  auto* check = new TCheckBox(&form);
  check->SetParent(left);
  check->SetChecked(true);
  // Order: a, then c, then b. Checking b unchecks a because they share the left group box. c sits
  // in the right box and is unaffected, and the check box is not a radio button.
  a->SetChecked(true);
  c->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked());
  EXPECT_TRUE(check->Checked());
}

TEST(StdCtrls, PressingAGroupedSpeedButtonReleasesItsGroup) {
  TPanel panel(nullptr);
  std::vector<TSpeedButton*> buttons;
  // The buttons are in groups 1, 1, 2 and 0, and each is pressed as it is created, so button 1
  // releases button 0. Pressing button 0 again releases button 1. Group 2 has one member, and
  // group 0 is not grouped, so both stay down.
  for (int group : {1, 1, 2, 0}) {
    auto* s = new TSpeedButton(&panel);
    s->SetParent(&panel);
    s->SetGroupIndex(group);
    s->SetDown(true);
    buttons.push_back(s);
  }
  buttons[0]->SetDown(true);
  EXPECT_TRUE(buttons[0]->Down());
  EXPECT_FALSE(buttons[1]->Down());
  EXPECT_TRUE(buttons[2]->Down());
  EXPECT_TRUE(buttons[3]->Down());
}

TEST(StdCtrls, ListBoxItemsArePublishedAsAStringList) {
  TListBox box(nullptr);
  const TPropInfo* items = TListBox::StaticClass()->FindProperty("Items");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->kind, TPropKind::kStringList);
  TStringList source;
  source.Add("x");
  // set_object copies the source's strings into the box's own list. get_object returns the box's
  // list, not the source.
  items->set_object(box, &source);
  EXPECT_EQ(box.Items()->Text(), "x\r\n");
  EXPECT_EQ(items->get_object(box), box.Items());
}

// --- The items of list boxes and combo boxes

// Objects to tag entries with; Entries names each by its position here.
TObject tags[5];

// The entries as "string+tag" separated by spaces: "b0 d1" ("-" for an untagged entry).
std::string Entries(const TStrings& items) {
  std::string out;
  for (int i = 0; i < items.Count(); ++i) {
    if (i > 0) out += ' ';
    out += items.Strings(i);
    TObject* o = items.Objects(i);
    // The pointer difference is the tag's index in tags, so an entry tagged with &tags[2] prints
    // its string followed by 2.
    out += o == nullptr ? std::string("-") : std::to_string(o - tags);
  }
  return out;
}

// Fills `items` with `strings`, the i-th tagged with tags[i].
void Fill(TStrings& items, const std::vector<std::string>& strings) {
  // On a sorted list AddObject places each entry by its string, so the tag keeps the position the
  // entry had in `strings`.
  for (size_t i = 0; i < strings.size(); ++i) items.AddObject(strings[i], &tags[i]);
}

// Runs `body` on the items of a list box and of a combo box whose Sorted is set to `sorted`;
// `control_sorted` reads the control's Sorted.
void ForEachListControl(
    bool sorted, const std::function<void(TListControlStrings& items,
                                          const std::function<bool()>& control_sorted)>& body) {
  {
    SCOPED_TRACE("TListBox");
    TListBox box(nullptr);
    box.SetSorted(sorted);
    // The getter captures the box, so a body can check that the control's Sorted agrees with the
    // items' Sorted.
    body(*box.Items(), [&box] { return box.Sorted(); });
  }
  {
    SCOPED_TRACE("TComboBox");
    TComboBox box(nullptr);
    box.SetSorted(sorted);
    body(*box.Items(), [&box] { return box.Sorted(); });
  }
}

// Counts the change events of `items`.
struct ChangeCounter {
  // Only events after construction are counted; the counter replaces any handlers the items had.
  explicit ChangeCounter(TStringList& items) {
    items.OnChanging = [this](TObject*) { ++changing; };
    items.OnChange = [this](TObject*) { ++change; };
  }
  int changing = 0;
  int change = 0;
};

TEST(StdCtrls, RewritingAnItemOfASortedControlMovesItWithItsObject) {
  struct Row {
    const char* name;
    TDuplicates duplicates;
    int index;
    const char* s;
    const char* expected;
  };
  // Every row starts from "b0 d1 f2". For example, "moves down" turns b0 into e0, which sorts to
  // d1 e0 f2. Strings compare without case, so "B" equals "b" and is placed before it. A rewrite
  // to an equal string is kept even under dupError.
  const Row rows[] = {
      {"moves down", dupIgnore, 0, "e", "d1 e0 f2"},
      {"moves up", dupIgnore, 2, "a", "a2 b0 d1"},
      {"stays", dupIgnore, 1, "c", "b0 c1 f2"},
      {"moves to the end", dupIgnore, 0, "z", "d1 f2 z0"},
      {"same string", dupIgnore, 1, "d", "b0 d1 f2"},
      {"equal string: kept, before it (dupIgnore)", dupIgnore, 2, "B", "B2 b0 d1"},
      {"equal string: kept, before it (dupError)", dupError, 0, "D", "D0 d1 f2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ForEachListControl(true, [&](TListControlStrings& items, const std::function<bool()>& sorted) {
      Fill(items, {"f", "b", "d"});
      // Filling a sorted list reorders it: f0 b1 d2 becomes b1 d2 f0. The list is then refilled
      // already in order, so the rows can name the starting indexes.
      ASSERT_EQ(Entries(items), "b1 d2 f0");
      items.Clear();
      Fill(items, {"b", "d", "f"});
      items.SetDuplicates(row.duplicates);
      ChangeCounter counter(items);
      // A single rewrite fires exactly one changing and one change event, and leaves sorting and
      // Duplicates as they were on both the items and the control.
      items.SetStrings(row.index, row.s);
      EXPECT_EQ(Entries(items), row.expected);
      EXPECT_EQ(counter.changing, 1);
      EXPECT_EQ(counter.change, 1);
      EXPECT_TRUE(items.Sorted());
      EXPECT_TRUE(sorted());
      EXPECT_EQ(items.Duplicates(), row.duplicates);
    });
  }
}

TEST(StdCtrls, RewritingAnItemOutsideASortedControlRaisesAndChangesNothing) {
  ForEachListControl(true, [](TListControlStrings& items, const std::function<bool()>&) {
    Fill(items, {"a", "b"});
    ChangeCounter counter(items);
    // Index 2 equals Count, and -1 is below the start. Both raise with the index in the message
    // and fire no events.
    for (int index : {2, -1}) {
      EXPECT_TRUE(Raises<EListError>([&] { items.SetStrings(index, "x"); },
                                     "List index out of bounds (" + std::to_string(index) + ")"));
    }
    EXPECT_EQ(Entries(items), "a0 b1");
    EXPECT_EQ(counter.changing + counter.change, 0);
  });
}

TEST(StdCtrls, RewritesInsideAnUpdateBracketKeepTheirPlaceUntilTheOutermostEndUpdate) {
  const std::map<std::string, std::string> translation = {
      {"a", "z"}, {"b", "y"}, {"c", "x"}, {"d", "w"}};
  ForEachListControl(true, [&](TListControlStrings& items, const std::function<bool()>& sorted) {
    Fill(items, {"a", "b", "c", "d"});
    ChangeCounter counter(items);
    std::map<std::string, int> translated;  // how often each original was rewritten
    // The brackets are nested twice, so the inner EndUpdate must not sort.
    items.BeginUpdate();
    items.BeginUpdate();
    // Entries keep their places inside the bracket, so walking by index visits each original
    // exactly once. If "a" moved to the end as "z" at once, "b" would be skipped. The translated
    // map catches this.
    for (int i = 0; i < items.Count(); ++i) {
      const std::string original = items.Strings(i);
      ++translated[original];
      items.SetStrings(i, translation.at(original));
      EXPECT_EQ(items.Strings(i), translation.at(original));
      EXPECT_EQ(items.Objects(i), &tags[i]);
    }
    EXPECT_EQ(translated, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}));
    EXPECT_EQ(Entries(items), "z0 y1 x2 w3");
    EXPECT_TRUE(items.Sorted());
    EXPECT_TRUE(sorted());

    // While the sort is pending the list still acts as a sorted one.
    auto expect_sorted_error = [](const char* what, const std::function<void()>& operation) {
      SCOPED_TRACE(what);
      EXPECT_TRUE(Raises<EStringListError>(operation, "Operation not allowed on sorted list"));
    };
    // With a sort pending, every operation that needs a free order still raises.
    expect_sorted_error("Insert", [&] { items.Insert(0, "q"); });
    expect_sorted_error("InsertObject", [&] { items.InsertObject(0, "q", nullptr); });
    expect_sorted_error("Exchange", [&] { items.Exchange(0, 1); });
    expect_sorted_error("Move", [&] { items.Move(0, 1); });
    expect_sorted_error("CustomSort",
                        [&] { items.CustomSort([](const TStringList&, int, int) { return 0; }); });
    // Sort inside the bracket leaves the order alone as well.
    items.Sort();
    EXPECT_EQ(Entries(items), "z0 y1 x2 w3");
    // "Y" equals the existing "y" at index 1, so Add returns 1 and adds nothing, as the entry list
    // after "m" shows.
    EXPECT_EQ(items.Add("Y"), 1);  // dupIgnore: the equal string's index
    items.SetDuplicates(dupError);
    EXPECT_TRUE(
        Raises<EStringListError>([&] { items.Add("X"); }, "String list does not allow duplicates"));
    items.SetDuplicates(dupIgnore);
    // Appended at the end while the sort waits, so its index is 4.
    EXPECT_EQ(items.AddObject("m", &tags[4]), 4);
    EXPECT_EQ(Entries(items), "z0 y1 x2 w3 m4");

    // The inner EndUpdate neither sorts nor reports a change.
    items.EndUpdate();
    EXPECT_EQ(Entries(items), "z0 y1 x2 w3 m4");
    EXPECT_EQ(counter.change, 0);
    // The outermost EndUpdate sorts once and fires one changing and one change event for the whole
    // bracket.
    items.EndUpdate();
    EXPECT_EQ(Entries(items), "m4 w3 x2 y1 z0");
    EXPECT_EQ(counter.changing, 1);
    EXPECT_EQ(counter.change, 1);
    EXPECT_TRUE(items.Sorted());
    EXPECT_TRUE(sorted());
    int index = -1;
    // Find also ignores case: "X" finds "x" at index 2 of the sorted list.
    EXPECT_TRUE(items.Find("X", index));
    EXPECT_EQ(index, 2);

    // Outside the bracket a rewrite moves the entry again.
    items.SetStrings(0, "zz");
    EXPECT_EQ(Entries(items), "w3 x2 y1 z0 zz4");
  });
}

TEST(StdCtrls, TurningSortingOffInsideTheBracketKeepsTheRewrittenOrder) {
  ForEachListControl(true, [](TListControlStrings& items, const std::function<bool()>& sorted) {
    Fill(items, {"a", "b", "c"});
    {
      // TStringsUpdate opens the bracket, and leaving the scope closes it.
      TStringsUpdate update(items);
      items.SetStrings(0, "z");
      // Turning sorting off drops the pending sort, so the rewritten order stays and Insert is
      // allowed. The control's Sorted follows.
      items.SetSorted(false);
      EXPECT_FALSE(items.Sorted());
      items.Insert(0, "q");
    }
    EXPECT_EQ(Entries(items), "q- z0 b1 c2");
    EXPECT_FALSE(items.Sorted());
    EXPECT_FALSE(sorted());
  });
}

TEST(StdCtrls, AnUpdateBracketLeftByAnExceptionStillSortsTheItems) {
  ForEachListControl(true, [](TListControlStrings& items, const std::function<bool()>&) {
    Fill(items, {"a", "b", "c"});
    try {
      // Unwinding the exception still ends the bracket: UpdateCount returns to 0 and the pending
      // sort moves z0 to the end.
      TStringsUpdate update(items);
      items.SetStrings(0, "z");
      throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(items.UpdateCount(), 0);
    EXPECT_EQ(Entries(items), "b1 c2 z0");
    EXPECT_TRUE(items.Sorted());
  });
}

TEST(StdCtrls, RewritingAnItemOfAnUnsortedControlKeepsItsPlace) {
  ForEachListControl(false, [](TListControlStrings& items, const std::function<bool()>& sorted) {
    Fill(items, {"b", "a", "c"});
    ChangeCounter counter(items);
    // Unsorted: the rewrite stays at index 0 and still fires one changing and one change event.
    items.SetStrings(0, "z");
    EXPECT_EQ(Entries(items), "z0 a1 c2");
    EXPECT_EQ(counter.changing, 1);
    EXPECT_EQ(counter.change, 1);
    {
      TStringsUpdate update(items);
      // "0" sorts before the letters, but the list is unsorted, so it stays last, during the
      // bracket and after it.
      items.SetStrings(2, "0");
      EXPECT_EQ(Entries(items), "z0 a1 02");
    }
    EXPECT_EQ(Entries(items), "z0 a1 02");
    EXPECT_FALSE(items.Sorted());
    EXPECT_FALSE(sorted());
    items.Insert(0, "q");  // still allowed
    EXPECT_EQ(Entries(items), "q- z0 a1 02");
  });
}

}  // namespace
}  // namespace kivo
