// How the archive commands refuse what they are given: argument errors before any work, the create
// command's own checks, and items the archiver skipped reported as warnings instead of a bare success.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::components_of;
using testing::location_of;
using testing::outcome;

using ArchiveArguments = testing::ArchiveCommandTest;

// Each case is sent through the harness and must answer with exactly its error, and afterwards
// new.dvx must not exist. The cases cover missing keys, wrong types and out-of-range numbers, and
// together they show that arguments are checked before any archive is written.
TEST_F(ArchiveArguments, WrongArgumentsFailBeforeAnythingIsWritten) {
  write_file(at("a.txt"), "a");
  const Json archive = location_of(at("new.dvx"));
  const Json source = location_of(at("a.txt"));
  // `with` takes `args` by value, so every case gets its own copy. A key in `more` replaces the
  // same key in that copy. For example, with(archive, {{"name", "a"}}) keeps drive and path and
  // adds name.
  const auto with = [&](Json args, const Json& more) {
    for (const auto& [key, value] : more.items()) args[key] = value;
    return args;
  };
  // A complete, valid create request. Each create case changes one member of it, so the error it
  // gets names that member alone.
  const Json create = with(archive, {{"sources", {source}}, {"level", 3}});
  // Errors found while decoding the arguments read "invalid args `key` for command `cmd`: …".
  // Checks the command makes itself, such as a root of 99 or an empty path with `listed`, answer
  // with a JSON kind instead. A null `names` is accepted, so the next missing key, `strip`, is the
  // one reported.
  const struct {
    std::string command;
    Json args;
    std::string error;
  } cases[] = {
      {"dvx_encrypted", {{"path", Json::array()}}, "invalid args `drive` for command `dvx_encrypted`: command dvx_encrypted missing required key drive"},
      {"dvx_index", {{"drive", "C"}}, "invalid args `path` for command `dvx_index`: command dvx_index missing required key path"},
      {"dvx_index", with(archive, {{"password", 5}}), "invalid args `password` for command `dvx_index`: invalid type: integer `5`, expected a string"},
      {"dvx_read", archive, "invalid args `name` for command `dvx_read`: command dvx_read missing required key name"},
      {"dvx_read", with(archive, {{"name", "a"}, {"limit", -1}}), "invalid args `limit` for command `dvx_read`: invalid value: integer `-1`, expected u64"},
      {"dvx_read", with(archive, {{"name", "a"}, {"limit", 1.5}}), "invalid args `limit` for command `dvx_read`: invalid type: floating point `1.5`, expected u64"},
      {"dvx_extract", with(archive, {{"dd", "C"}, {"dp", "tmp"}}), "invalid args `dp` for command `dvx_extract`: invalid type: string \"tmp\", expected a sequence"},
      {"dvx_extract", with(archive, {{"dd", "C"}, {"dp", Json::array()}, {"names", "a"}}), "invalid args `names` for command `dvx_extract`: invalid type: string \"a\", expected a sequence"},
      {"dvx_extract", with(archive, {{"dd", "C"}, {"dp", Json::array()}, {"names", nullptr}}), "invalid args `strip` for command `dvx_extract`: command dvx_extract missing required key strip"},
      {"dvx_extract", with(archive, {{"dd", "C"}, {"dp", Json::array()}, {"strip", ""}}), "invalid args `overwrite` for command `dvx_extract`: command dvx_extract missing required key overwrite"},
      {"dvx_create", archive, "invalid args `sources` for command `dvx_create`: command dvx_create missing required key sources"},
      {"dvx_create", with(create, {{"sources", Json::object()}}), "invalid args `sources` for command `dvx_create`: invalid type: map, expected a sequence"},
      {"dvx_create", with(create, {{"sources", {"C"}}}), "invalid args `sources` for command `dvx_create`: invalid type: string \"C\", expected struct Src"},
      {"dvx_create", with(create, {{"sources", Json::array({Json::array({"C", Json::array(), 1})})}}), "invalid args `sources` for command `dvx_create`: invalid length 3, expected struct Src with 2 elements"},
      {"dvx_create", with(create, {{"sources", {{{"drive", "C"}}}}}), "invalid args `sources` for command `dvx_create`: missing field `path`"},
      {"dvx_create", with(create, {{"sources", Json::array({Json::array({"C", Json::array({"tmp", 1})})})}}), "invalid args `sources` for command `dvx_create`: invalid type: integer `1`, expected a string"},
      // without a root the listed folder is the one holding the item, and a drive's root has none
      {"dvx_create", with(create, {{"sources", {with(source, {{"path", Json::array()}, {"listed", "x"}})}}}), R"({"kind":"invalidPath"})"},
      {"dvx_create", with(create, {{"sources", {with(source, {{"listed", nullptr}})}}}), "invalid args `sources` for command `dvx_create`: invalid type: null, expected a string"},
      {"dvx_create", with(create, {{"sources", {with(source, {{"root", 99}})}}}), R"({"kind":"invalidPath"})"},
      {"dvx_create", with(create, {{"sources", {with(source, {{"root", "1"}})}}}), "invalid args `sources` for command `dvx_create`: invalid type: string \"1\", expected u64"},
      {"dvx_create", with(create, {{"level", 256}}), "invalid args `level` for command `dvx_create`: invalid value: integer `256`, expected u8"},
      {"dvx_create", with(create, {{"level", -1}}), "invalid args `level` for command `dvx_create`: invalid value: integer `-1`, expected u8"},
      {"dvx_create", with(create, {{"level", "5"}}), "invalid args `level` for command `dvx_create`: invalid type: string \"5\", expected u8"},
      {"dvx_create", with(create, {{"password", true}}), "invalid args `password` for command `dvx_create`: invalid type: boolean `true`, expected a string"},
  };
  // The dumped arguments name the case that failed.
  for (const auto& c : cases) EXPECT_EQ(outcome(harness.call(c.command, c.args)), c.error) << c.args.dump();
  // Even the cases that get past decoding and fail their path checks leave no archive file behind.
  EXPECT_FALSE(fs::exists(at("new.dvx")));
}

// A source may be an object with drive and path, whose other members such as label are ignored, or
// a pair of drive and path components. Both forms can be mixed in one sources list.
TEST_F(ArchiveArguments, SourcesAsObjectsOrPairsWithExtraMembersIgnored) {
  write_file(at("a.txt"), "alpha");
  write_file(at("b.txt"), "beta");
  Json object_source = location_of(at("a.txt"));
  object_source["label"] = "ignored";
  const Json pair_source = {"C", components_of(at("b.txt"))};
  ASSERT_EQ(outcome(call_at("dvx_create", at("x.dvx"), {{"sources", {object_source, pair_source}}, {"level", 1}})),
            "null");
  // Each entry is named by the file name alone, and the entries come in the order their sources
  // were given.
  EXPECT_EQ(entry_names(index(at("x.dvx")).json()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// The refusals below are checked one by one, and at the end the folder must still hold nothing but
// a.txt.
TEST_F(ArchiveArguments, CreateRefusalsLeaveNothingBehind) {
  write_file(at("a.txt"), "a");
  const auto target = at("new.dvx");
  // The archive's own name is "..", and it is refused as an invalid name even though the sources
  // list is empty.
  EXPECT_EQ(outcome(call_at("dvx_create", dir.path() / "..", {{"sources", Json::array()}, {"level", 0}})),
            R"({"kind":"invalidName","name":".."})");
  // An empty path on drive C names the drive's root, which cannot be made an archive file.
  EXPECT_EQ(outcome(harness.call("dvx_create", {{"drive", "C"},
                                                {"path", Json::array()},
                                                {"sources", {location_of(at("a.txt"))}},
                                                {"level", 0}})),
            R"({"kind":"invalidPath"})");
  // A source on an unknown drive is answered with that drive letter.
  EXPECT_EQ(outcome(call_at("dvx_create", target, {{"sources", Json::array({Json::array({"Q", Json::array()})})}, {"level", 0}})),
            R"({"kind":"noDrive","drive":"Q"})");
  // A seven-character password is refused.
  EXPECT_EQ(outcome(create(target, {at("a.txt")}, 3, "1234567")), R"({"kind":"shortPassword"})");
  // Four characters outside the Basic Multilingual Plane: eight UTF-16 units, but four characters.
  EXPECT_EQ(outcome(create(target, {at("a.txt")}, 3, "\U0001F600\U0001F600\U0001F600\U0001F600")),
            R"({"kind":"shortPassword"})");
  // A source that does not exist is refused as nothingMatched; no empty archive is made.
  EXPECT_EQ(outcome(create(target, {at("missing.txt")}, 3)), R"({"kind":"nothingMatched"})");
  // A count of one means no partial archive was left by any refusal.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "only a.txt";
}

// The variable is set only around the create call and unset right after, so it cannot reach later
// tests. An empty password given in the call wins over it.
TEST_F(ArchiveArguments, AnEmptyPasswordMakesAnUnencryptedArchiveWhateverTheEnvironmentSays) {
  write_file(at("a.txt"), "a");
  ::setenv("DORVEX_PASSWORD", "from the environment", 1);
  const Reply made = create(at("x.dvx"), {at("a.txt")}, 2, "");
  ::unsetenv("DORVEX_PASSWORD");
  ASSERT_EQ(outcome(made), "null");
  // dvx_encrypted reads only the header, and here it answers false.
  EXPECT_EQ(outcome(call_at("dvx_encrypted", at("x.dvx"))), "false");
}

// CI runs as root, which reads every file: a dangling link and a folder link are what the walk skips.
TEST_F(ArchiveArguments, SkippedSourcesAreReportedAsWarnings) {
  write_file(at("src/kept.txt"), "kept");
  // A link to a file that does not exist, and a folder link back to the test folder that a walk
  // following it would loop through.
  fs::create_symlink(at("nowhere"), at("src/dangling"));
  fs::create_directory_symlink(dir.path(), at("src/loop"));
  const Reply made = create(at("x.dvx"), {at("src")}, 3);
  ASSERT_TRUE(made.ok()) << outcome(made);
  const Json expected = {{"warnings",
                          {{{"kind", "linkSkipped"}, {"name", at("src/dangling").string()}},
                           {{"kind", "linkSkipped"}, {"name", at("src/loop").string()}}}}};
  // The reply carries one linkSkipped warning for each skipped link, with its full name, in place
  // of null.
  EXPECT_EQ(made.json(), expected);
  // The skipped links leave the archive holding only the folder and the kept file.
  EXPECT_EQ(entry_names(index(at("x.dvx")).json()), (std::vector<std::string>{"src/", "src/kept.txt"}));
}

// Each command that resolves a location answers the noDrive error in the same form.
TEST_F(ArchiveArguments, LocationErrorsAreAnsweredUnchanged) {
  const Json nowhere = {{"drive", "Q"}, {"path", Json::array()}};
  Json read_args = nowhere;
  read_args["name"] = "a";
  EXPECT_EQ(outcome(harness.call("dvx_encrypted", nowhere)), R"({"kind":"noDrive","drive":"Q"})");
  EXPECT_EQ(outcome(harness.call("dvx_index", nowhere)), R"({"kind":"noDrive","drive":"Q"})");
  EXPECT_EQ(outcome(harness.call("dvx_read", read_args)), R"({"kind":"noDrive","drive":"Q"})");
  // The destination's ".." component is reported as invalidName, ahead of x.dvx, which does not
  // exist in this test.
  EXPECT_EQ(outcome(extract(at("x.dvx"), at("out/../elsewhere"), nullptr)), R"({"kind":"invalidName","name":".."})");
}

}  // namespace
}  // namespace qv
