// A fixture for the archive commands: the real bridge with drive C on "/", a temporary folder, and helpers
// that create, list, read and extract archives there the way the page calls them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "support/command_test.h"

namespace qv::testing {

class ArchiveCommandTest : public CommandTest {
 protected:
  std::filesystem::path at(const std::filesystem::path& relative) const { return dir.path() / relative; }

  static void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
  }
  // The names in the test's folder, in order: what a command left there.
  std::vector<std::string> names_in_folder() const { return names_in(dir.path()); }
  static std::string text_of(const Reply& reply) {
    return reply.ok() && reply.is_bytes() ? std::string(reply.data().begin(), reply.data().end()) : outcome(reply);
  }

  Reply create(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& sources, int level,
               const Json& password = nullptr) {
    Json list = Json::array();
    for (const auto& source : sources) list.push_back(location_of(source));
    return call_at("dvx_create", archive, {{"sources", list}, {"level", level}, {"password", password}});
  }
  // `job` adds members such as `op` and `progress`.
  Reply index(const std::filesystem::path& archive, const Json& password = nullptr, const Json& job = Json::object()) {
    Json args = {{"password", password}};
    args.update(job);
    return call_at("dvx_index", archive, args);
  }
  Reply read(const std::filesystem::path& archive, const std::string& name, const Json& limit = nullptr,
             const Json& password = nullptr) {
    return call_at("dvx_read", archive, {{"password", password}, {"name", name}, {"limit", limit}});
  }
  Reply extract(const std::filesystem::path& archive, const std::filesystem::path& destination, const Json& names,
                const std::string& strip = "", const std::string& overwrite = "rename",
                const Json& password = nullptr, const Json& job = Json::object()) {
    Json args = {{"password", password}, {"dd", "C"}, {"dp", components_of(destination)}, {"names", names},
                 {"strip", strip}, {"overwrite", overwrite}};
    args.update(job);
    return call_at("dvx_extract", archive, args);
  }

  // The names of the index's entries, folders with a trailing "/".
  static std::vector<std::string> entry_names(const Json& index) {
    std::vector<std::string> names;
    for (const Json& entry : index["entries"]) {
      names.push_back(entry["name"].get<std::string>() + (entry["isDir"].get<bool>() ? "/" : ""));
    }
    return names;
  }
};

}  // namespace qv::testing
