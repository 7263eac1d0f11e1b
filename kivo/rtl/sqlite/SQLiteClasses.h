// The SQLite layer's start-up.
#pragma once

namespace kivo {

// Registers the SQLite classes (TSQLiteConnection, TSQLiteQuery) and the dataset classes they
// build on, so that form files and FindClass find them by name. Calling it again does nothing. A
// program that reads forms holding SQLite components calls it before the first read.
void RegisterSQLiteClasses();

}  // namespace kivo
