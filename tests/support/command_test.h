// A fixture for commands on real files: a bridge harness whose drive C is "/", and a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/bridge_harness.h"
#include "support/failure_text.h"
#include "support/locations.h"
#include "support/temp_dir.h"

namespace qv::testing {

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override { harness.platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda1"); }

  // Calls `name` with the location of `path` and the members of `more`.
  Reply call_at(const std::string& name, const std::filesystem::path& path, const Json& more = Json::object()) {
    Json args = location_of(path);
    for (const auto& [key, value] : more.items()) args[key] = value;
    return harness.call(name, args);
  }

  BridgeHarness harness;
  TempDir dir;
};

// The reply's JSON text, or its failure (failure_text).
inline std::string outcome(const Reply& reply) { return reply.ok() ? reply.body_text() : failure_text(reply.failure()); }

}  // namespace qv::testing
