#include "archive/safe_entry_path.h"

#include "util/name_escape.h"

namespace dorvex {
namespace {

std::string refusal_of(std::string_view component) {
  if (component == "..") return "path traversal ('..')";
  if (component.find('\0') != std::string_view::npos) return "invalid file name '" + std::string(component) + "'";
  return {};
}

}  // namespace

SafeEntryPath safe_entry_path(std::string_view name) {
  SafeEntryPath result;
  std::string_view rest = name;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (std::string refusal = refusal_of(component); !refusal.empty()) return {{}, std::move(refusal)};
    result.components.push_back(unescape_name(component));
  }
  if (result.components.empty()) result.refusal = "empty name";
  return result;
}

}  // namespace dorvex
