// Design-time packages: loadable modules that extend a form designer.
//
// A package is a shared object with one C entry point, `KivoDesignPluginRegister`, which takes
// the host's design-interface version, refuses a version it was not built for (answering its own
// version) and otherwise registers the package's resources, components and editors (DesignIntf.h)
// and answers 0. Loading a package does nothing else; the host loads it once and keeps it loaded
// for the rest of the process, since its registrations refer to its code.
//
//   // The package:
//   extern "C" int KivoDesignPluginRegister(int host_version) {
//     if (host_version != kivo::kDesignInterfaceVersion) return kivo::kDesignInterfaceVersion;
//     Register();
//     return 0;
//   }
//
//   // The host:
//   for (const std::string& file : kivo::DesignPackageFiles(folder)) kivo::LoadDesignPackage(file);
//
// Packages use the host's copy of the platform and of the libraries they are built on: a
// package's undefined symbols bind to the host's, so that there is one class registry and one
// palette in the process. The host therefore exports those libraries whole (see the build).
// Relies on the system's dynamic loader (dlopen, dlsym).
// Threads: the user-interface thread only.
#pragma once

#include <string>
#include <vector>

namespace kivo {

// The version of the design interface that hosts and packages agree on.
inline constexpr int kDesignInterfaceVersion = 1;
// The name of a package's entry point: int KivoDesignPluginRegister(int host_version).
inline constexpr const char* kDesignPackageEntry = "KivoDesignPluginRegister";

// Loads the package at `path` and calls its entry point; a package already loaded (by the same
// file) is not loaded or registered again.
// Throws: Exception "Cannot load design package "<path>": <reason>" when the loader fails,
// "Design package "<path>" has no entry point KivoDesignPluginRegister", "Design package
// "<path>" is built for design interface version N; this host has M"; whatever the package's
// registration raises.
void LoadDesignPackage(const std::string& path);
// The files of `folder` whose name ends in ".so", in the order to load them: by name, compared
// part by part between the '_' of the name without its extension, so that a package comes before
// the packages named after it with a longer first part ("KivoTarsel_Design.so" before
// "KivoTarselDB_Design.so", which builds on it).
// Throws: Exception "Cannot read package folder "<folder>": <reason>".
std::vector<std::string> DesignPackageFiles(const std::string& folder);

}  // namespace kivo
