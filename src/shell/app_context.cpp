/*
 * Holds the fixed description of the application and the list of shell commands the page window
 * may call. build_context assembles both once from constants, and permits answers each request by
 * scanning that list.
 */
#include "shell/app_context.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

// The page closes the window (quit), sets the web view's zoom and listens for dropped files.
constexpr std::array kPermissions = {
    ShellPermission{"shell:window.close", "main"},
    ShellPermission{"shell:webview.set_zoom", "main"},
    ShellPermission{"shell:event.listen", "main"},
    ShellPermission{"shell:event.unlisten", "main"},
};

}  // namespace

// Both the command and the window label must match exactly, so a command that is not listed, or is
// listed only for another window, is refused.
bool AppContext::permits(std::string_view command, std::string_view window_label) const {
  for (const ShellPermission& permission : permissions) {
    if (permission.command == command && permission.window == window_label) return true;
  }
  return false;
}

// Reads exactly three dot-separated decimal parts, so "2.1.0" gives {2, 1, 0}. "2.1", "2.1.0-rc",
// "01.1.0" and a part too large for unsigned all throw.
SemanticVersion parse_semantic_version(std::string_view text) {
  std::array<unsigned, 3> parts{};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != '.') throw std::invalid_argument("invalid version " + std::string(text));
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, parts[i]);
    // A part longer than one digit may not start with '0', so "0" passes but "07" is refused.
    if (error != std::errc() || (next - at > 1 && *at == '0')) {
      throw std::invalid_argument("invalid version " + std::string(text));
    }
    at = next;
  }
  if (at != end) throw std::invalid_argument("invalid version " + std::string(text));
  return {parts[0], parts[1], parts[2]};
}

AppContext build_context(const AssetTable& assets) {
  constexpr std::string_view kVersion = "2.1.0";
  return AppContext{
      PackageInfo{"Quorvastile", kVersion, parse_semantic_version(kVersion), kAppIdentifier, "quorvastile",
                  "Talvern", "Keyboard-first two-panel file manager with its own archive format"},
      WindowConfig{"main", "index.html", "Quorvastile", 1360, 860, 760, 480, true, Rgba{0x04, 0x09, 0x1c, 0xff}},
      &assets,
      kPermissions,
  };
}

}  // namespace qv
