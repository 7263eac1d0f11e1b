// Translates the contents of a table in place: the product names and remarks of a shop's
// SQLite database, from the dictionary table that the same database holds.
//
//   shop-table DATABASE CODEPAGE
//
// DATABASE must have the table "dict" (DDKey, CodePage, SeqNo, DisplayValue), as
// `kivo convert Shop.ktc sqlite:DATABASE --table dict` writes it. The table "products" is
// created with a few rows when the database has none. The program prints the rows, translates
// the fields Name and Remark of every row with the dictionary (sequence number "0") in one
// transaction, and prints the rows again. Exit status 1 with one line on standard error when
// anything fails; the transaction is then rolled back and the table stays as it was.
#include <iostream>
#include <string>

#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/sqlite/SQLite.h"
#include "kivo/rtl/sqlite/SQLiteClasses.h"

namespace {

using kivo::TComponent;
using kivo::TSQLiteConnection;
using kivo::TSQLiteQuery;

constexpr const char* kProducts =
    "CREATE TABLE IF NOT EXISTS products (Name TEXT NOT NULL, Price REAL, Qty INTEGER, "
    "Remark TEXT);"
    "INSERT INTO products SELECT * FROM (VALUES"
    " ('Apple', 0.45, 120, 'Fresh from the orchard'),"
    " ('Pear', 0.6, 80, 'Fresh from the orchard'),"
    " ('Plum', 0.25, 300, NULL),"
    " ('Walnuts', 7.9, 12, 'Sold by weight'))"
    " WHERE NOT EXISTS (SELECT 1 FROM products)";

// A query of `connection` over `sql`, owned by `owner`.
TSQLiteQuery* Query(TComponent& owner, TSQLiteConnection& connection, const std::string& sql) {
  auto* query = new TSQLiteQuery(&owner);
  query->SetConnection(&connection);
  query->SQL()->SetText(sql);
  return query;
}

// Prints every row of `query`: its fields separated by " | ", a null as "(null)".
void PrintRows(TSQLiteQuery& query) {
  for (query.First(); !query.Eof(); query.Next()) {
    std::string line;
    for (int i = 0; i < query.FieldCount(); ++i) {
      const kivo::TField* field = query.Fields().Fields(i);
      if (i > 0) line += " | ";
      line += field->IsNull() ? "(null)" : field->AsString();
    }
    std::cout << "  " << line << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: shop-table DATABASE CODEPAGE\n";
    return 2;
  }
  try {
    kivo::TKivoDB library;  // the core and the database library, for the scope of main
    kivo::RegisterSQLiteClasses();
    TComponent owner(nullptr);
    auto* connection = new TSQLiteConnection(&owner);
    connection->SetDatabaseName(argv[1]);
    connection->Open();
    connection->Execute(kProducts);

    // The dictionary: a unidirectional pass over the table "dict" fills it on its first lookup.
    TSQLiteQuery* dictionary_rows =
        Query(owner, *connection, "SELECT DDKey, CodePage, SeqNo, DisplayValue FROM dict");
    dictionary_rows->SetUnidirectional(true);
    dictionary_rows->Open();
    auto* dictionary = new kivo::TKivoMultiDBDD(&owner);
    dictionary->SetDDName("Shop");
    dictionary->SetDataSet(dictionary_rows);

    TSQLiteQuery* products = Query(owner, *connection, "SELECT * FROM products");
    products->Open();
    std::cout << "products before:\n";
    PrintRows(*products);

    connection->StartTransaction();
    kivo::ReplaceDataSetContent(*products, "Name;Remark", "Shop", argv[2]);
    connection->Commit();

    std::cout << "products after ReplaceDataSetContent(products, \"Name;Remark\", \"Shop\", \""
              << argv[2] << "\"):\n";
    PrintRows(*products);
    return 0;
  } catch (const std::exception& e) {
    // Closing the connection (with `owner`) rolls an open transaction back.
    std::cerr << "shop-table: " << e.what() << '\n';
    return 1;
  }
}
