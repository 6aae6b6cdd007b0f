#include "util/temporary_name.h"

#include <cstdint>
#include <cstdio>

namespace dorvex {
namespace {

constexpr std::size_t kHashDigits = 16;

// FNV-1a: the same name always gives the same temporary name, so later pieces of a write find their part file.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string temporary_name(std::string_view name, std::string_view suffix) {
  if (name.size() + suffix.size() <= kLongestName) return std::string(name).append(suffix);
  std::size_t kept = kLongestName - suffix.size() - 1 - kHashDigits;
  while (kept > 0 && continuation_byte(name[kept])) --kept;  // never half a character
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(name_hash(name)));
  return std::string(name.substr(0, kept)).append("~").append(hash).append(suffix);
}

std::string temporary_path(std::string_view path, std::string_view suffix) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(path.substr(0, name_start)).append(temporary_name(path.substr(name_start), suffix));
}

}  // namespace dorvex
