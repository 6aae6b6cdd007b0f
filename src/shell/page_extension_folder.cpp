/*
 * Locates the web process extension's folder and hands it to a WebKit context, with the page
 * origin as the extension's start-up data. The folder next to the running program is tried first
 * and the build folder second; when neither holds the extension file, only a warning is logged.
 */
#include "shell/page_extension_folder.h"

#include <system_error>
#include <vector>

namespace qv {

std::optional<std::filesystem::path> page_extension_folder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  std::vector<std::filesystem::path> candidates;
  // Only when the link to the running program could be read; otherwise the build folder is the
  // sole candidate.
  if (!error) candidates.push_back(program.parent_path() / QV_PAGE_EXTENSION_FROM_BIN);
  candidates.emplace_back(QV_PAGE_EXTENSION_BUILD_DIR);
  for (const auto& folder : candidates) {
    if (std::filesystem::is_regular_file(folder / QV_PAGE_EXTENSION_FILE, error)) return folder.lexically_normal();
  }
  return std::nullopt;
}

void use_page_extension(WebKitWebContext* context, const char* page_origin) {
  const auto folder = page_extension_folder();
  if (!folder) {
    g_warning("the web process extension %s is missing: large files reach the page slowly", QV_PAGE_EXTENSION_FILE);
    return;
  }
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(page_origin));
}

}  // namespace qv
