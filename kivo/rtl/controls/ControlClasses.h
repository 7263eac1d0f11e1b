// The controls layer's start-up.
#pragma once

namespace kivo {

// Registers every class of the controls layer (and of the base), so that form files and
// FindClass find them by name. Calling it again does nothing. Reading a form file calls it, and so
// does the core's start-up; a program that finds control classes by name by other means calls it
// first.
void RegisterControlClasses();

}  // namespace kivo
