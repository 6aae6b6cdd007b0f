#include "archive/safe_entry_path.h"

#include <algorithm>
#include <array>

namespace dorvex {
namespace {

constexpr std::array<std::string_view, 4> kDeviceNames = {"CON", "PRN", "AUX", "NUL"};
constexpr std::string_view kForbiddenCharacters = "<>:\"|?*";

// The next code point of valid UTF-8 (stored names are checked when read).
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  at += length;
  return value;
}

bool has_forbidden_character(std::string_view component) {
  for (std::size_t at = 0; at < component.size();) {
    const char32_t c = next_code_point(component, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c < 0x80 && kForbiddenCharacters.find(static_cast<char>(c)) != std::string_view::npos) return true;
  }
  return false;
}

bool is_device_name(std::string_view component) {
  std::string stem(component.substr(0, component.find('.')));
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (std::find(kDeviceNames.begin(), kDeviceNames.end(), stem) != kDeviceNames.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

std::string refusal_of(std::string_view component) {
  if (component == "..") return "path traversal ('..')";
  if (has_forbidden_character(component) || component.back() == ' ' || component.back() == '.' ||
      is_device_name(component)) {
    return "invalid file name '" + std::string(component) + "'";
  }
  return {};
}

}  // namespace

SafeEntryPath safe_entry_path(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  SafeEntryPath result;
  std::string_view rest = slashed;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (std::string refusal = refusal_of(component); !refusal.empty()) return {{}, std::move(refusal)};
    result.components.emplace_back(component);
  }
  if (result.components.empty()) result.refusal = "empty name";
  return result;
}

}  // namespace dorvex
