#include "kivo/rtl/Component.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// A component that logs its destruction and its notifications, can watch one other component
// and can take a sibling down with it.
class TProbe : public TComponent {
  KIVO_CLASS(TProbe, TComponent)

  explicit TProbe(TComponent* owner, std::vector<std::string>* log = nullptr)
      : TComponent(owner), log_(log) {
    ReceiveInsertNotifications();
  }
  ~TProbe() override {
    Destroying();
    if (log_ != nullptr) log_->push_back("~" + Name());
    delete victim_;
  }

  void Watch(TComponent* c) {
    watched_ = c;
    if (c != nullptr) c->FreeNotification(this);
  }
  TComponent* Watched() const { return watched_; }
  // `victim` is destroyed by this component's destructor.
  void TakeDownWith(TComponent* victim) {
    victim_ = victim;
    Watch(victim);
  }

  void Notification(TComponent* c, TOperation op) override {
    Inherited::Notification(c, op);
    if (log_ != nullptr) {
      log_->push_back(Name() + (op == opInsert ? " +" : " -") + c->Name() +
                      (ComponentState().Contains(csDestroying) ? " (destroying)" : ""));
    }
    if (op == opRemove && c == watched_) watched_ = nullptr;
    if (op == opRemove && c == victim_) victim_ = nullptr;
    if (on_notify) on_notify(c, op);
  }

  std::function<void(TComponent*, TOperation)> on_notify;

 private:
  std::vector<std::string>* log_;
  TComponent* watched_ = nullptr;  // Not owned; cleared by Notification.
  TComponent* victim_ = nullptr;   // Destroyed with this component unless it goes first.
};

KIVO_DEFINE_CLASS(TProbe) {}

TProbe* MakeProbe(TComponent* owner, const std::string& name, std::vector<std::string>* log) {
  auto* p = new TProbe(owner, log);
  p->SetName(name);
  return p;
}

TEST(Component, OwnerDestroysWhatItOwnsLastFirst) {
  std::vector<std::string> log;
  {
    TProbe form(nullptr, nullptr);
    MakeProbe(&form, "A", &log);
    TProbe* b = MakeProbe(&form, "B", &log);
    MakeProbe(b, "B1", &log);
    MakeProbe(&form, "C", &log);
    ASSERT_EQ(form.ComponentCount(), 3);
    EXPECT_EQ(b->ComponentIndex(), 1);
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"~C", "~B", "~B1", "~A"}));
}

TEST(Component, ComponentDestroyedFirstLeavesItsOwner) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  auto* b = new TComponent(&form);
  delete a;
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), b);
  EXPECT_EQ(b->ComponentIndex(), 0);
  EXPECT_TRUE(Raises<EListError>([&] { form.Components(1); }, "List index out of bounds (1)"));
}

TEST(Component, ChildDestructorThatDestroysASiblingKeepsTeardownSound) {
  std::vector<std::string> log;
  {
    TComponent form(nullptr);
    TProbe* first = MakeProbe(&form, "First", &log);
    TProbe* second = MakeProbe(&form, "Second", &log);
    TProbe* third = MakeProbe(&form, "Third", &log);
    // Third is destroyed first and takes First with it; then Second goes.
    third->TakeDownWith(first);
    second->TakeDownWith(third);  // but Third is gone before Second: Second must not delete it
  }
  // First went with Third; every probe is destroyed exactly once.
  int destroyed = 0;
  for (const std::string& e : log) destroyed += e[0] == '~';
  EXPECT_EQ(destroyed, 3);
}

TEST(Component, WatchedComponentDestroyedBeforeItsWatcher) {
  TComponent form(nullptr);
  auto* watcher = new TProbe(&form);
  auto* watched = new TComponent(&form);
  watcher->Watch(watched);
  delete watched;
  EXPECT_EQ(watcher->Watched(), nullptr);
}

TEST(Component, WatcherDestroyedBeforeTheWatchedOne) {
  // The watched component must not notify a watcher that is gone (ASan reports any such use).
  TComponent other_form(nullptr);
  auto* watched = new TComponent(&other_form);
  {
    TComponent form(nullptr);
    auto* watcher = new TProbe(&form);
    watcher->Watch(watched);
  }
  delete watched;
  EXPECT_EQ(other_form.ComponentCount(), 0);
}

TEST(Component, WatchesAcrossTreesSurviveEveryTeardownOrder) {
  // Two forms whose components watch each other; destroy them in both orders.
  for (bool watched_form_first : {true, false}) {
    SCOPED_TRACE(watched_form_first ? "watched form first" : "watcher form first");
    auto* form_a = new TComponent(nullptr);
    auto* form_b = new TComponent(nullptr);
    auto* a = new TProbe(form_a);
    auto* b = new TProbe(form_b);
    a->Watch(b);
    b->Watch(a);
    auto* b2 = new TProbe(form_b);
    b2->Watch(a);
    if (watched_form_first) {
      delete form_b;
      EXPECT_EQ(a->Watched(), nullptr);
      delete form_a;
    } else {
      delete form_a;
      EXPECT_EQ(b->Watched(), nullptr);
      EXPECT_EQ(b2->Watched(), nullptr);
      delete form_b;
    }
  }
}

TEST(Component, NotificationThatChangesTheNotifyList) {
  TComponent form(nullptr);
  auto* doomed = new TComponent(&form);
  auto* w1 = new TProbe(&form);
  auto* w2 = new TProbe(&form);
  auto* w3 = new TProbe(&form);
  w1->Watch(doomed);
  w2->Watch(doomed);
  w3->Watch(doomed);
  // The last watcher hears of the removal first and destroys the first watcher, which has not
  // been told yet; the second watcher withdraws a request of the third while it is told.
  TComponent other_form(nullptr);  // siblings hear of removals through their owner anyway
  auto* w4 = new TProbe(&other_form);
  w4->Watch(w3);
  w3->on_notify = [&](TComponent* c, TOperation op) {
    if (op == opRemove && c == doomed && w1 != nullptr) {
      TProbe* victim = w1;
      w1 = nullptr;
      delete victim;
    }
  };
  w2->on_notify = [&](TComponent* c, TOperation op) {
    if (op == opRemove && c == doomed) w3->RemoveFreeNotification(w4);
  };
  delete doomed;
  EXPECT_EQ(w1, nullptr);
  EXPECT_EQ(w2->Watched(), nullptr);
  EXPECT_EQ(w3->Watched(), nullptr);
  // w4's request was withdrawn: destroying w3 no longer reaches it.
  delete w3;
  EXPECT_NE(w4->Watched(), nullptr);
}

TEST(Component, InsertAndRemoveAreReportedToTheOwnerAndItsComponents) {
  std::vector<std::string> log;
  TProbe form(nullptr, &log);
  form.SetName("Form");
  TProbe* sibling = MakeProbe(&form, "Sibling", &log);
  log.clear();
  auto* c = new TComponent(nullptr);
  c->SetName("C");
  form.InsertComponent(c);
  form.RemoveComponent(c);
  EXPECT_EQ(log, (std::vector<std::string>{"Sibling +C", "Form +C", "Sibling -C", "Form -C"}));
  EXPECT_EQ(c->Owner(), nullptr);
  delete c;
  EXPECT_EQ(sibling->Owner(), &form);
}

TEST(Component, NotificationsDuringTeardownSeeTheDestroyingState) {
  std::vector<std::string> log;
  {
    TProbe form(nullptr);
    TProbe* watcher = MakeProbe(&form, "Watcher", &log);
    TProbe* watched = MakeProbe(&form, "Watched", &log);
    watcher->Watch(watched);
    log.clear();
  }
  // Watched goes first (last inserted) and tells Watcher, which is being destroyed too.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "~Watched");
  EXPECT_EQ(log[1], "Watcher -Watched (destroying)");
}

TEST(Component, NamesAreIdentifiersUniqueWithoutRegardToCase) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  auto* b = new TComponent(&form);
  a->SetName("Button1");
  EXPECT_EQ(form.FindComponent("BUTTON1"), a);
  EXPECT_EQ(form.FindComponent(""), nullptr);

  struct Row {
    const char* name;
    const char* message;  // null: accepted
  } rows[] = {
      {"button1", "A component named button1 already exists"},
      {"1Button", "'1Button' is not a valid component name"},
      {"Button 2", "'Button 2' is not a valid component name"},
      {"Button2", nullptr},
      {"", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string before = b->Name();
    if (r.message == nullptr) {
      b->SetName(r.name);
      EXPECT_EQ(b->Name(), r.name);
    } else {
      EXPECT_TRUE(Raises<EComponentError>([&] { b->SetName(r.name); }, r.message));
      EXPECT_EQ(b->Name(), before);
    }
  }
  // A component may change the letter case of its own name.
  a->SetName("BUTTON1");
  EXPECT_EQ(a->Name(), "BUTTON1");
  // Unnamed components never clash.
  new TComponent(&form);
  EXPECT_EQ(form.ComponentCount(), 3);
}

TEST(Component, InsertComponentChecksNamesAndTrees) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  a->SetName("A");
  auto* child = new TComponent(a);

  TComponent other(nullptr);
  auto* clash = new TComponent(&other);
  clash->SetName("a");
  EXPECT_TRUE(Raises<EComponentError>([&] { form.InsertComponent(clash); },
                                      "A component named a already exists"));
  EXPECT_EQ(clash->Owner(), &other);

  EXPECT_TRUE(Raises<EComponentError>([&] { child->InsertComponent(&form); },
                                      "Cannot insert TComponent into its own tree"));

  // Moving a component to another owner takes it from the former one.
  clash->SetName("B");
  form.InsertComponent(clash);
  EXPECT_EQ(clash->Owner(), &form);
  EXPECT_EQ(other.ComponentCount(), 0);
}

// Counts the insertions it hears of; asks for them unless told not to.
class TInsertCounter : public TComponent {
  KIVO_CLASS(TInsertCounter, TComponent)

  explicit TInsertCounter(TComponent* owner, bool receive = true) : TComponent(owner) {
    if (receive) ReceiveInsertNotifications();
  }
  void Notification(TComponent* c, TOperation op) override {
    Inherited::Notification(c, op);
    if (op == opInsert && c != this) ++inserts;
  }
  int inserts = 0;
};

KIVO_DEFINE_CLASS(TInsertCounter) {}

TEST(Component, BuildingATreeCostsWorkLinearInItsSize) {
  // A form that owns groups of 100 named components, and watchers of insertions: one beside the
  // groups, one inside the first group. Each component is looked up by name once, as a reader
  // does before it names a new one.
  struct Cost {
    double notifications;  // per component
    double comparisons;    // per component
  };
  auto build = [](int n) {
    TComponent form(nullptr);
    auto* top = new TInsertCounter(&form);
    TComponent* group = nullptr;
    TInsertCounter* nested = nullptr;
    const TComponentWork before = ComponentWork();
    for (int i = 0; i < n; ++i) {
      const std::string name = "C" + std::to_string(i);
      if (i % 100 == 0) {
        group = new TComponent(&form);
        if (nested == nullptr) nested = new TInsertCounter(group);
      }
      EXPECT_EQ(form.FindComponent(name), nullptr);
      auto* c = new TComponent(i % 2 == 0 ? &form : group);
      c->SetName(name);
    }
    const TComponentWork after = ComponentWork();
    // Every watcher still hears of every insertion it heard of before: the top one of those
    // into the form, the nested one (created in the first group) also of those into its group.
    const int groups = (n + 99) / 100;
    EXPECT_EQ(top->inserts, n / 2 + groups);
    EXPECT_EQ(nested->inserts, n / 2 + (groups - 1) + 50);
    EXPECT_EQ(form.FindComponent("c0")->Name(), "C0");
    return Cost{static_cast<double>(after.notifications - before.notifications) / n,
                static_cast<double>(after.name_comparisons - before.name_comparisons) / n};
  };
  const Cost small = build(1000);
  const Cost large = build(16000);
  for (const Cost& cost : {small, large}) {
    EXPECT_LE(cost.notifications, 4.0);
    EXPECT_LE(cost.comparisons, 2.0);
  }
  EXPECT_LE(large.notifications, small.notifications * 1.1);
  EXPECT_LE(large.comparisons, small.comparisons * 1.5 + 0.01);
}

TEST(Component, InsertionsReachReceiversWhereverTheyMove) {
  TComponent form(nullptr);
  TComponent other(nullptr);
  auto* deaf = new TInsertCounter(&form, false);
  auto* holder = new TComponent(&other);
  auto* receiver = new TInsertCounter(holder);
  new TComponent(&form);
  EXPECT_EQ(deaf->inserts, 0);  // its class did not ask
  EXPECT_EQ(receiver->inserts, 0);
  // Moved under the form, the holder carries its receiver along; it hears of the move too.
  form.InsertComponent(holder);
  new TComponent(&form);
  new TComponent(holder);
  EXPECT_EQ(receiver->inserts, 3);
  // Taken out again, it hears nothing more of the form.
  form.RemoveComponent(holder);
  new TComponent(&form);
  EXPECT_EQ(receiver->inserts, 3);
  delete holder;
  // Destroying the form after its receivers have gone in either way stays sound.
  auto* late = new TInsertCounter(&form);
  delete late;
  new TComponent(&form);
}

TEST(Component, NamesFollowRenamesAndRemovals) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  auto* b = new TComponent(&form);
  a->SetName("Button1");
  a->SetName("Other");
  EXPECT_EQ(form.FindComponent("BUTTON1"), nullptr);
  EXPECT_EQ(form.FindComponent("other"), a);
  b->SetName("button1");  // the old name is free again
  EXPECT_EQ(form.FindComponent("Button1"), b);
  a->SetName("");
  EXPECT_EQ(form.FindComponent("Other"), nullptr);
  b->SetName("Other");
  EXPECT_EQ(form.FindComponent("OTHER"), b);
  // Only ASCII letters fold: "_" and "^" are not letters of different case.
  EXPECT_EQ(form.FindComponent("OTHER_"), nullptr);
  // A component leaving its owner, by removal or destruction, takes its name along.
  form.RemoveComponent(b);
  EXPECT_EQ(form.FindComponent("Other"), nullptr);
  a->SetName("Other");
  TComponent other(nullptr);
  other.InsertComponent(b);
  EXPECT_EQ(other.FindComponent("other"), b);
  delete b;
  EXPECT_EQ(other.FindComponent("other"), nullptr);
  auto* c = new TComponent(&form);
  EXPECT_TRUE(Raises<EComponentError>([&] { c->SetName("OTHER"); },
                                      "A component named OTHER already exists"));
  form.DestroyComponents();
  EXPECT_EQ(form.FindComponent("Other"), nullptr);
  (new TComponent(&form))->SetName("Other");
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0)->ComponentIndex(), 0);
}

// An owner that lets its components share a name.
class TLaxOwner : public TComponent {
 public:
  using TComponent::TComponent;

 protected:
  void ValidateRename(TComponent* /*component*/, const std::string& /*current*/,
                      const std::string& /*new_name*/) const override {}
};

TEST(Component, NameLookUpsAgreeWithTheListThroughRandomChurn) {
  // Random namings, renamings, removals and destructions over a small pool of names (so that
  // names collide, repeat and leave runs behind), checked after every step against the owned
  // list itself: FindComponent answers the first component in insertion order with the name.
  TLaxOwner form(nullptr);
  TLaxOwner elsewhere(nullptr);
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto name = [&] {
    std::string s = "N" + std::to_string(pick(40));
    if (pick(2) == 0) s[0] = 'n';
    return s;
  };
  for (int step = 0; step < 3000; ++step) {
    const int count = form.ComponentCount();
    const int action = count < 20 ? 0 : pick(6);
    if (action <= 1) {
      (new TComponent(&form))->SetName(name());
    } else if (action == 2) {
      form.Components(pick(count))->SetName(pick(5) == 0 ? std::string() : name());
    } else if (action == 3) {
      delete form.Components(pick(count));
    } else if (action == 4) {
      elsewhere.InsertComponent(form.Components(pick(count)));
    } else {
      form.InsertComponent(new TComponent(nullptr));
    }
    for (int i = 0; i < 40; ++i) {
      const std::string wanted = "n" + std::to_string(i);
      TComponent* expected = nullptr;
      for (int k = 0; k < form.ComponentCount() && expected == nullptr; ++k) {
        if (SameText(form.Components(k)->Name(), wanted)) expected = form.Components(k);
      }
      ASSERT_EQ(form.FindComponent(wanted), expected) << "step " << step << ", " << wanted;
    }
  }
}

TEST(Component, StatesForDesigningAndLoading) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  form.SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  auto* b = new TComponent(&form);
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  form.SetDesigning(false);
  EXPECT_FALSE(a->ComponentState().Contains(csDesigning));

  a->BeginLoading();
  EXPECT_TRUE(a->ComponentState().Contains(csLoading));
  a->Loaded();
  EXPECT_FALSE(a->ComponentState().Contains(csLoading));
  EXPECT_FALSE(a->ComponentState().Contains(csReading));
}

TEST(Component, CreatedByClassName) {
  RegisterClass(TProbe::StaticClass());
  TComponent form(nullptr);
  TComponent* c = FindClass("tprobe")->CreateComponent(&form);
  EXPECT_EQ(c->ClassName(), "TProbe");
  EXPECT_EQ(c->Owner(), &form);
  EXPECT_TRUE(Is<TProbe>(c));
  EXPECT_FALSE(Is<TProbe>(&form));
  EXPECT_FALSE(Is<TProbe>(nullptr));
}

}  // namespace
}  // namespace kivo
