/*
 * Sorts one block's entry indices by a key built once per entry, so the written block keeps
 * similar files together.
 */
#include "archive/entry_order.h"

#include <algorithm>
#include <tuple>

namespace dorvex {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only ASCII letters change; other bytes, UTF-8 included, stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view last_component(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

struct OrderKey {
  int file = 0;
  std::string extension;
  std::string component;
  std::string_view name;
  std::size_t position = 0;
  std::size_t index = 0;

  // index is left out; position, the entry's place in the input, breaks ties last, so equal keys
  // keep walk order.
  auto tied() const { return std::tie(file, extension, component, name, position); }
};

}  // namespace

std::string entry_extension(std::string_view name) {
  const std::string_view component = last_component(name);
  const std::size_t dot = component.rfind('.');
  // Examples: ".bashrc" and "notes." give "", "Photo.JPG" gives "jpg", and "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size()) return {};
  return ascii_lower(component.substr(dot + 1));
}

void order_entries(std::vector<std::size_t>& indices, const std::vector<SourceEntry>& entries) {
  if (indices.size() < 2) return;
  std::vector<OrderKey> keys;
  keys.reserve(indices.size());
  for (std::size_t position = 0; position < indices.size(); ++position) {
    const SourceEntry& entry = entries[indices[position]];
    // Folders get 0 and files 1, so folders sort first.
    keys.push_back({entry.is_dir ? 0 : 1, entry_extension(entry.name), ascii_lower(last_component(entry.name)),
                    entry.name, position, indices[position]});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const OrderKey& a, const OrderKey& b) { return a.tied() < b.tied(); });
  for (std::size_t i = 0; i < keys.size(); ++i) indices[i] = keys[i].index;
}

}  // namespace dorvex
