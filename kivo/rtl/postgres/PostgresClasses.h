// The PostgreSQL layer's start-up.
#pragma once

namespace kivo {

// Registers the PostgreSQL classes (TPgConnection, TPgQuery) and the dataset classes they build
// on, so that form files and FindClass find them by name. Calling it again does nothing. A
// program that reads forms holding PostgreSQL components calls it before the first read.
void RegisterPgClasses();

}  // namespace kivo
