// The database controls layer's start-up.
#pragma once

namespace kivo {

// Registers every class of the database controls layer, and those of the controls and dataset
// layers, so that form files and FindClass find them by name. Calling it again does nothing. A
// program that reads forms with database grids calls it before the first read.
void RegisterDBControlClasses();

}  // namespace kivo
