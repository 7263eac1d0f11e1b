// A statement's text as the database backends quote it in their messages and check it before
// running it.
//
// Internal to the database backends (kivo/rtl/sqlite, kivo/rtl/postgres) and their shared bases
// (CustomQuery.cpp). This header is not installed, and no installed header includes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivo::internal {

// `text` cut to `limit` bytes, with "..." after a cut.
inline std::string Cut(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "...";
}

// `text` without its leading blanks and its trailing blanks and semicolons: "" for a statement
// that holds nothing to run.
inline std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (blank(text.back()) || text.back() == ';')) text.remove_suffix(1);
  return text;
}

}  // namespace kivo::internal
