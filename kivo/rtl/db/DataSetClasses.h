// The dataset layer's start-up.
#pragma once

namespace kivo {

// Registers every class of the dataset layer (datasets, fields, field definitions, data
// sources), so that form files and FindClass find them by name. Calling it again does nothing.
// A program that reads forms with datasets calls it (or RegisterDBControlClasses, which calls
// it) before the first read.
void RegisterDataSetClasses();

}  // namespace kivo
