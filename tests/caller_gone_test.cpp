// A call whose page went away stops as the page's own cancel would stop it: the transport tells the call's
// caller watch, and every command that takes an operation id links its cancel flag to it.
#include "support/file_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class CallerGone : public testing::FileCommandTest {
 protected:
  Reply call_for(const std::shared_ptr<CallerWatch>& caller, const std::string& name, const Json& args) {
    return harness.wait_reply(harness.send(name, json_text(args), "application/json", {}, caller));
  }
};

TEST_F(CallerGone, StopsTheCommandsThatTakeAnOperation) {
  fs::create_directory(dir.path() / "tree");
  write_text(dir.path() / "tree" / "a.txt", "abc");
  // Large enough to be copied in pieces, which a cancel stops.
  const fs::path big = dir.path() / "big.bin";
  write_text(big, "");
  fs::resize_file(big, 64ull << 20);
  const Json tree = below("tree");
  const struct {
    std::string name;
    Json args;
    std::string stopped;  // the answer of a call whose caller is gone
  } cases[] = {
      {"fs_hash", {{"drive", "C"}, {"path", below("tree/a.txt")}, {"op", 1}}, "Cancelled"},
      {"fs_copy", {{"fd", "C"}, {"fp", below("big.bin")}, {"td", "C"}, {"tp", below("copy.bin")}, {"op", 2},
                   {"progress", {{"__channel__", 1}}}}, "Cancelled"},
      {"fs_du", {{"drive", "C"}, {"path", tree}, {"op", 3}}, R"(<ok: {"size":0,"files":0,"dirs":0}>)"},
      {"fs_search", {{"drive", "C"}, {"path", tree}, {"pattern", "*"}, {"op", 4}, {"progress", {{"__channel__", 2}}}},
       "<ok: []>"},
  };
  for (const auto& c : cases) {
    const auto present = std::make_shared<CallerWatch>();
    EXPECT_NE(error_of(call_for(present, c.name, c.args)), c.stopped) << c.name;
    const auto gone = std::make_shared<CallerWatch>();
    gone->gone();
    EXPECT_EQ(error_of(call_for(gone, c.name, c.args)), c.stopped) << c.name;
  }
  EXPECT_TRUE(part_files(dir.path()).empty());
}

TEST_F(CallerGone, AFlagHandedInBeforeOrAfterTheCallerWentIsSet) {
  CallerWatch caller;
  const CancelFlag before = std::make_shared<std::atomic<bool>>(false);
  caller.stop_when_gone(before);
  EXPECT_FALSE(cancelled(before));
  caller.gone();
  EXPECT_TRUE(cancelled(before));
  const CancelFlag after = std::make_shared<std::atomic<bool>>(false);
  caller.stop_when_gone(after);
  EXPECT_TRUE(cancelled(after));
  stop_when_caller_gone(nullptr, after);  // a transport that watches no caller
}

}  // namespace
}  // namespace qv
