// Command arguments that name a real path of the test machine on drive C ("/").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "lib/reply.h"

namespace qv::testing {

inline std::vector<std::string> components_of(const std::filesystem::path& path) {
  std::vector<std::string> components;
  for (const auto& part : path.relative_path()) components.push_back(part.string());
  return components;
}

// {"drive": "C", "path": [...]} for an absolute path.
inline Json location_of(const std::filesystem::path& path) {
  Json args = Json::object();
  args["drive"] = "C";
  args["path"] = components_of(path);
  return args;
}

}  // namespace qv::testing
