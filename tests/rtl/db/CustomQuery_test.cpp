#include "kivo/rtl/db/CustomQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// A connection to nothing that records which queries left it.
class TFakeConnection : public TCustomConnection {
  KIVO_CLASS(TFakeConnection, TCustomConnection)

  explicit TFakeConnection(TComponent* owner) : TCustomConnection(owner) {}
  ~TFakeConnection() override { Close(); }

  void Open() override { connected_ = true; }
  void Close() override {
    if (!connected_) return;
    CloseQueries();
    connected_ = false;
  }
  bool Connected() const override { return connected_; }

  std::vector<const TComponent*> left;

 protected:
  void QueryLeft(const TComponent* query) override { left.push_back(query); }

 private:
  bool connected_ = false;
};

// A query of one row that opens its connection, as the backends' queries do.
class TFakeQuery : public TCustomQuery {
  KIVO_CLASS(TFakeQuery, TCustomQuery)

  explicit TFakeQuery(TComponent* owner) : TCustomQuery(owner) {}
  ~TFakeQuery() override { Close(); }

  TFakeConnection* Connection() const { return static_cast<TFakeConnection*>(CustomConnection()); }
  void SetConnection(TFakeConnection* connection) { SetCustomConnection(connection); }

  std::function<void()> on_close;  // runs as the source closes

 protected:
  void InternalOpen() override {
    if (Connection() == nullptr) throw EDatabaseError("no connection");
    Connection()->Open();
    CreateField("N", ftInteger);
  }
  void InternalClose() override {
    if (on_close) on_close();
  }
  bool InternalFirst() override { return true; }
  bool InternalNext() override { return false; }
  int GetRecordCount() const override { return 1; }
  int GetRecNo() const override { return 1; }
  bool GetCanModify() const override { return false; }
  void InternalPost() override {}
};

// A query that checks its link and its statement before opening, as the backends' queries do.
class TCheckedQuery : public TFakeQuery {
  KIVO_CLASS(TCheckedQuery, TFakeQuery)

  explicit TCheckedQuery(TComponent* owner) : TFakeQuery(owner) {}

  std::string opened_with;

 protected:
  void InternalOpen() override {
    opened_with = StatementToOpen();
    TFakeQuery::InternalOpen();
  }
};

KIVO_DESCRIBE_CLASS(TFakeConnection) {}
KIVO_DESCRIBE_CLASS(TFakeQuery) {}
KIVO_DESCRIBE_CLASS(TCheckedQuery) {}

TEST(CustomQuery, ClosingTheConnectionClosesEveryQueryWhateverTheirHandlersDo) {
  TComponent owner(nullptr);
  auto* db = new TFakeConnection(&owner);
  auto* failing = new TFakeQuery(&owner);
  auto* killer = new TFakeQuery(&owner);
  auto* victim = new TFakeQuery(&owner);
  auto* last = new TFakeQuery(&owner);
  for (TFakeQuery* query : {failing, killer, victim, last}) {
    query->SetConnection(db);
    query->Open();
  }
  failing->on_close = [] { throw EDatabaseError("cannot close"); };
  killer->on_close = [&] { delete victim; };  // a sibling later in the list goes meanwhile
  db->Close();
  EXPECT_FALSE(db->Connected());
  EXPECT_FALSE(killer->Active());
  EXPECT_FALSE(last->Active());
  EXPECT_EQ(db->left, (std::vector<const TComponent*>{victim}));
  // The query whose Close raised stays linked: closed at last, it opens the connection again.
  EXPECT_EQ(failing->Connection(), db);
  failing->on_close = nullptr;
  failing->Close();
  failing->Open();
  EXPECT_TRUE(db->Connected());
}

TEST(CustomQuery, AQueryLeavesTheConnectionItNoLongerUses) {
  TComponent owner(nullptr);
  auto* first = new TFakeConnection(&owner);
  auto* second = new TFakeConnection(&owner);
  auto* query = new TFakeQuery(&owner);
  query->SetConnection(first);
  query->Open();
  // Linking it elsewhere closes it and takes it off the first connection's list.
  query->SetConnection(second);
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(first->left, (std::vector<const TComponent*>{query}));
  query->Open();
  first->Close();
  EXPECT_TRUE(query->Active());
  // A query destroyed first leaves its connection's list.
  delete query;
  EXPECT_EQ(second->left, (std::vector<const TComponent*>{query}));
  second->Close();  // reaches no freed query
  EXPECT_FALSE(second->Connected());
}

TEST(CustomQuery, AConnectionDestroyedFirstLeavesItsQueriesClosedAndUnlinked) {
  TComponent owner(nullptr);
  auto* db = new TFakeConnection(&owner);
  auto* query = new TFakeQuery(&owner);
  query->SetConnection(db);
  query->Open();
  delete db;
  EXPECT_EQ(query->Connection(), nullptr);
  EXPECT_FALSE(query->Active());
}

TEST(CustomQuery, TheStatementAndTheModeChangeOnlyWhileClosed) {
  TFakeConnection db(nullptr);
  TFakeQuery query(nullptr);
  query.SetName("Query1");
  query.SetConnection(&db);
  query.SQL()->Add("SELECT 1,");
  query.SQL()->Add("  2");
  query.Open();
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { query.SetUnidirectional(true); },
                             "Cannot change Unidirectional of query Query1 while it is open"));
  query.SetUnidirectional(false);  // no change: allowed while open
  query.SQL()->Add("FROM t");
  EXPECT_FALSE(query.Active());
  query.SetUnidirectional(true);
  EXPECT_TRUE(query.Unidirectional());
}

TEST(CustomQuery, AQueryOpensOnlyWithAConnectionAndAStatement) {
  TFakeConnection db(nullptr);
  TCheckedQuery query(nullptr);
  query.SetName("Query1");
  query.SQL()->Add("SELECT 1");
  EXPECT_TRUE(Raises<EDatabaseError>([&] { query.Open(); }, "Query Query1 has no connection"));
  query.SetConnection(&db);
  // Blanks and semicolons alone are no statement.
  for (const char* text : {"", "  \t", ";", " ;\r\n; "}) {
    SCOPED_TRACE(text);
    query.SQL()->SetText(text);
    EXPECT_TRUE(Raises<EDatabaseError>([&] { query.Open(); }, "Query Query1 has no SQL statement"));
    EXPECT_FALSE(query.Active());
  }
  // The statement runs as written, its trailing semicolon and all.
  query.SQL()->SetText("SELECT 1;\n");
  query.Open();
  EXPECT_TRUE(query.Active());
  EXPECT_EQ(query.opened_with, "SELECT 1;");
}

}  // namespace
}  // namespace kivo
