// Everything the shell needs to know about this application, fixed at build time and assembled once
// by build_context at start-up. Read-only afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/user_folders.h"
#include "shell/asset_table.h"

namespace qv {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

struct PackageInfo {
  std::string_view product_name;
  std::string_view version_text;
  SemanticVersion version;
  std::string_view identifier;  // names the per-user folders of the window state and the web view's data
  std::string_view package_name;
  std::string_view authors;
  std::string_view description;
};

struct Rgba {
  std::uint8_t red, green, blue, alpha;
};

struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width, height;
  int min_width, min_height;
  bool centred;
  Rgba background;
};

// One built-in shell command the page may call from one window.
struct ShellPermission {
  std::string_view command;
  std::string_view window;
};

struct AppContext {
  PackageInfo package;
  WindowConfig window;
  const AssetTable* assets;
  std::span<const ShellPermission> permissions;

  bool permits(std::string_view command, std::string_view window_label) const;
};

// The built-in shell commands start with this prefix; every other name goes to the core's dispatcher
// without a permission check.
inline constexpr std::string_view kShellCommandPrefix = "shell:";

// Throws std::invalid_argument when a constant does not parse (the version text).
AppContext build_context(const AssetTable& assets);

SemanticVersion parse_semantic_version(std::string_view text);

}  // namespace qv
