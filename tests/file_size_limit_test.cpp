// Under a file-size limit (RLIMIT_FSIZE) every command that writes fails with the system's text instead of the
// program being ended by SIGXFSZ, and cleans up as for a full disk. Runs in a child process of its own, as the
// program runs: with the process limits the programs adopt at start.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "platform/process_limits.h"
#include "support/archive_command_test.h"
#include "support/write_header.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

constexpr rlim_t kLimit = 1u << 20;

class FileSizeLimit : public testing::ArchiveCommandTest {
 protected:
  Reply write_piece(const fs::path& target, const std::string& data) {
    Json header = testing::location_of(target);
    header["tag"] = "t1";
    header["append"] = false;
    header["last"] = true;
    header["mtime"] = 0;
    return harness.wait_reply(harness.send("fs_write", data, "application/octet-stream",
                                           {{"x-tbrx", testing::uri_component(json_text(header))}}));
  }

  // Runs every writing command over the limit; the exit code is the number of mismatches, each told on stderr.
  int write_over_the_limit() {
    adopt_process_limits();
    const std::string three_mib(3u << 20, 'x');
    write_file(at("src/data.bin"), three_mib);
    if (outcome(create(at("packed.dvx"), {at("src/data.bin")}, 0)) != "null") return 100;
    fs::create_directories(at("out"));
    const rlimit limit{kLimit, kLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;

    const std::string too_large = R"({"kind":"tooLarge"})";

    const struct {
      const char* what;
      std::string outcome;
      std::string expected;
    } cases[] = {
        {"copy",
         outcome(harness.call("fs_copy", {{"fd", "C"},
                                          {"fp", testing::components_of(at("src/data.bin"))},
                                          {"td", "C"},
                                          {"tp", testing::components_of(at("out/copy"))},
                                          {"op", 1},
                                          {"progress", {{"__channel__", 1}}}})),
         too_large},
        {"write", outcome(write_piece(at("out/written"), three_mib)), too_large},
        {"create", outcome(create(at("out/new.dvx"), {at("src/data.bin")}, 0)), too_large},
        {"extract", outcome(extract(at("packed.dvx"), at("out"), nullptr)), too_large},
    };
    int mismatches = 0;
    for (const auto& c : cases) {
      if (c.outcome == c.expected) continue;
      std::fprintf(stderr, "%s: %s\n", c.what, c.outcome.c_str());
      ++mismatches;
    }
    for (const auto& entry : fs::directory_iterator(at("out"))) {
      std::fprintf(stderr, "left behind: %s\n", entry.path().filename().c_str());
      ++mismatches;
    }
    return mismatches;
  }
};

TEST_F(FileSizeLimit, WritesFailWithTheSystemsTextAndLeaveNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(write_over_the_limit()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qv
