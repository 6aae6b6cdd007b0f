/*
 * Splits a stored entry name at "/" into components, dropping empty and "." ones, refusing a ".."
 * or NUL component and unescaping the rest. entry_path_name rejoins the same components without
 * unescaping them.
 */
#include "archive/safe_entry_path.h"

#include "base/name_escape.h"

namespace dorvex {
namespace {

std::string refusal_of(std::string_view component) {
  if (component == "..") return "path traversal ('..')";
  // The NUL check runs on the stored form, before unescape_name is applied in the caller.
  if (component.find('\0') != std::string_view::npos) return "invalid file name '" + std::string(component) + "'";
  return {};
}

// Calls `each` with every component of the name that is neither empty nor ".".
template <typename Each>
void for_each_component(std::string_view name, Each each) {
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    const std::string_view component = name.substr(0, slash);
    // The last component sets the rest to empty, which ends the loop; a trailing "/" also leaves
    // an empty rest.
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    if (!component.empty() && component != ".") each(component);
  }
}

}  // namespace

SafeEntryPath safe_entry_path(std::string_view name) {
  SafeEntryPath result;
  for_each_component(name, [&](std::string_view component) {
    // Components after the first refusal are ignored; the refused one is still pushed, but the
    // clear below drops it.
    if (!result.refusal.empty()) return;
    result.refusal = refusal_of(component);
    result.components.push_back(unescape_name(component));
  });
  if (!result.refusal.empty()) result.components.clear();
  // "", "/" and "./." leave no components and are refused as an empty name.
  if (result.components.empty() && result.refusal.empty()) result.refusal = "empty name";
  return result;
}

std::string entry_path_name(std::string_view name) {
  std::string joined;
  for_each_component(name, [&](std::string_view component) {
    if (!joined.empty()) joined += '/';
    joined += component;
  });
  return joined;
}

}  // namespace dorvex
