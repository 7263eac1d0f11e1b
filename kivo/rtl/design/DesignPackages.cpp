#include "kivo/rtl/design/DesignPackages.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Format.h"

namespace kivo {

namespace {

inline constexpr const char* SCannotLoadPackage = "Cannot load design package \"%s\": %s";
inline constexpr const char* SNoPackageEntry = "Design package \"%s\" has no entry point %s";
inline constexpr const char* SPackageVersion =
    "Design package \"%s\" is built for design interface version %d; this host has %d";
inline constexpr const char* SCannotReadFolder = "Cannot read package folder \"%s\": %s";

// The packages loaded, by their real path.
std::set<std::string>& Loaded() {
  static std::set<std::string> loaded;
  return loaded;
}

}  // namespace

void LoadDesignPackage(const std::string& path) {
  char real[PATH_MAX];
  const std::string key = realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
  if (Loaded().count(key) != 0) return;
  // RTLD_GLOBAL is not needed: a package binds to the host, not to other packages. The handle
  // is never closed: the registrations refer to the package's code.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    throw Exception(Format(SCannotLoadPackage, {path, reason != nullptr ? reason : "unknown"}));
  }
  using Entry = int (*)(int);
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kDesignPackageEntry));
  if (entry == nullptr) throw Exception(Format(SNoPackageEntry, {path, kDesignPackageEntry}));
  const int answer = entry(kDesignInterfaceVersion);
  if (answer != 0)
    throw Exception(Format(SPackageVersion, {path, answer, kDesignInterfaceVersion}));
  Loaded().insert(key);
}

std::vector<std::string> DesignPackageFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& p = it->path();
    if (p.extension() == ".so") files.push_back(p.string());
  }
  if (error) throw Exception(Format(SCannotReadFolder, {folder, error.message()}));
  // By the parts of the name between '_', so that a package comes before the packages named
  // after it with more letters ("KivoTarsel_Design" before "KivoTarselDB_Design").
  auto parts = [](const std::string& file) {
    std::vector<std::string> words;
    const std::string stem = std::filesystem::path(file).stem().string();
    size_t start = 0;
    for (size_t bar; (bar = stem.find('_', start)) != std::string::npos; start = bar + 1)
      words.push_back(stem.substr(start, bar - start));
    words.push_back(stem.substr(start));
    return words;
  };
  std::sort(files.begin(), files.end(),
            [&](const std::string& a, const std::string& b) { return parts(a) < parts(b); });
  return files;
}

}  // namespace kivo
