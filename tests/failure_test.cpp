// The failure the page receives: the kinds the build made from failure_kinds.json, under its names, and the
// form on the wire.
#include "common/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "lib/reply.h"

namespace qv {
namespace {

// Reads the definition from the source tree, not from the build. Every integer from 0 up to the
// definition's key count is cast to FailureKind, so the sorted comparison fails unless the enum
// values are dense from zero and their wire names match the JSON keys one to one.
TEST(Failure, EveryKindOfTheDefinitionAndNoOther) {
  const Json defined = Json::parse(std::ifstream(QV_SOURCE_DIR "/src/common/failure_kinds.json"));
  std::vector<std::string> names;
  for (const auto& [name, parameters] : defined.items()) names.push_back(name);
  std::vector<std::string> wire;
  for (std::size_t kind = 0; kind < names.size(); ++kind) {
    wire.emplace_back(wire_name(static_cast<FailureKind>(kind)));
  }
  std::sort(names.begin(), names.end());
  std::sort(wire.begin(), wire.end());
  EXPECT_EQ(wire, names);
  EXPECT_EQ(wire_name(FailureKind::system_error), "systemError");
  EXPECT_EQ(wire_name(FailureKind::invalid_name), "invalidName");
}

// The JSON puts the kind first, then any parameters; a kind without parameters yields only the
// kind. A fault becomes coreFault with its text as "detail", both in a reply body and in
// FailureError::what().
TEST(Failure, TheKindFirstThenItsParameters) {
  Json name = Json::object();
  name["name"] = "a/b";
  EXPECT_EQ(json_text(Failure(FailureKind::invalid_name, name).json()), R"({"kind":"invalidName","name":"a/b"})");
  EXPECT_EQ(json_text(Failure(FailureKind::not_found).json()), R"({"kind":"notFound"})");
  EXPECT_EQ(Reply::error(Failure::fault("task 3 panicked")).body_text(),
            R"({"kind":"coreFault","detail":"task 3 panicked"})");
  EXPECT_STREQ(FailureError("unknown event").what(), R"({"kind":"coreFault","detail":"unknown event"})");
}

}  // namespace
}  // namespace qv
