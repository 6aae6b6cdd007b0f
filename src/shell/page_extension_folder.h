// Where the window finds its web process extension (page_extension.cpp): in the installed tree beside the
// program, else in the build folder it was built in (the programs and test hosts run from there).
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

namespace qv {

std::optional<std::filesystem::path> page_extension_folder();

// Points `context` at the extension, which offers the bulk way to the page at `page_origin` only. Without it
// the window warns, and the page takes every reply through the command scheme.
void use_page_extension(WebKitWebContext* context, const char* page_origin);

}  // namespace qv
