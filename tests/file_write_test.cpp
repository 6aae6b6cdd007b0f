/*
 * Exercises fs_write, which takes the file's bytes as a raw body and its parameters as URI-encoded
 * JSON in the x-tbrx header, as well as fs_write_files and fs_abort_write. A write under a tag
 * collects its pieces in a part file until the piece marked last, which replaces the target;
 * parts() lists the part files left in the test folder, so each test can check that none remain.
 * The tests cover times, pieces, tags, refusals, links, modes and the order of header errors.
 */
#include <sys/stat.h>

#include "support/file_command_test.h"
#include "support/write_header.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using testing::uri_component;

class FileWrite : public testing::FileCommandTest {
 protected:
  // append false starts a fresh part file and last true finishes the write. mtime is in
  // milliseconds and 0 keeps the time of writing.
  Json header(const std::string& name, const std::string& tag, bool append, bool last, double mtime = 0) const {
    return {{"drive", "C"}, {"path", below(name)}, {"tag", tag}, {"append", append}, {"last", last}, {"mtime", mtime}};
  }
  // Sends the header value exactly as given, so the tests for malformed headers can skip the
  // encoding.
  Reply write_raw(const std::string& header_value, const std::string& body) {
    return harness.wait_reply(harness.send("fs_write", body, "application/octet-stream", {{"x-tbrx", header_value}}));
  }
  Reply write(const Json& hdr, const std::string& body) { return write_raw(uri_component(json_text(hdr)), body); }
  std::vector<std::string> parts() const { return part_files(dir.path()); }
};

TEST_F(FileWrite, OnePieceLandsWithItsTime) {
  ASSERT_TRUE(write(header("one.txt", "t1", false, true, 1'700'000'000'123.5), "content").ok());
  EXPECT_EQ(read_text(dir.path() / "one.txt"), "content");
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "one.txt").c_str(), &info), 0);
  // 1,700,000,000,123.5 ms splits into 1,700,000,000 s and 123.5 ms, which is 123,500,000 ns.
  EXPECT_EQ(info.st_mtim.tv_sec, 1'700'000'000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 123'500'000);
  // A single piece that is also the last leaves no part file behind.
  EXPECT_TRUE(parts().empty());

  // An empty body empties an existing file; mtime 0 keeps the time of the writing.
  ASSERT_TRUE(write(header("one.txt", "t2", false, true, 0), "").ok());
  EXPECT_EQ(read_text(dir.path() / "one.txt"), "");
  ASSERT_EQ(::stat((dir.path() / "one.txt").c_str(), &info), 0);
  // A later time than the one set before, so the file now carries the time of this write.
  EXPECT_GT(info.st_mtim.tv_sec, 1'700'000'000);
}

TEST_F(FileWrite, ThreePiecesReplaceTheTargetOnlyAtTheLast) {
  const fs::path target = dir.path() / "doc.txt";
  write_text(target, "old");
  // Mode 0640 is set so that the last check shows the replaced file keeps its permission bits.
  fs::permissions(target, fs::perms(0640));
  const auto read_target = [&] { return call("fs_read", {{"drive", "C"}, {"path", below("doc.txt")}}).body_text(); };

  // The first piece is not the last, so the target still reads "old" while the piece waits in one
  // part file.
  ASSERT_TRUE(write(header("doc.txt", "abc", false, false), "one ").ok());
  EXPECT_EQ(read_target(), "old");
  EXPECT_EQ(parts().size(), 1u);
  ASSERT_TRUE(write(header("doc.txt", "abc", true, false), "two ").ok());
  EXPECT_EQ(read_target(), "old");
  ASSERT_TRUE(write(header("doc.txt", "abc", true, true), "three").ok());
  // Only the last piece puts the joined pieces in place of the target.
  EXPECT_EQ(read_target(), "one two three");
  EXPECT_TRUE(parts().empty());
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
}

TEST_F(FileWrite, AFirstPieceAgainStartsAfreshAndLeavesOtherTagsAlone) {
  // The second first piece under A1 throws away "stale". B2's part file stands apart from A1's and
  // is left alone until B2 is aborted.
  ASSERT_TRUE(write(header("f", "A1", false, false), "stale").ok());
  ASSERT_TRUE(write(header("f", "B2", false, false), "other").ok());
  ASSERT_TRUE(write(header("f", "A1", false, false), "fresh").ok());
  ASSERT_TRUE(write(header("f", "A1", true, true), "!").ok());
  EXPECT_EQ(read_text(dir.path() / "f"), "fresh!");
  EXPECT_EQ(parts().size(), 1u);  // B2's
  EXPECT_TRUE(call("fs_abort_write", {{"drive", "C"}, {"path", below("f")}, {"tag", "B2"}}).json().is_null());
  EXPECT_TRUE(parts().empty());
}

TEST_F(FileWrite, RefusalsLeaveNothingBehind) {
  fs::create_directory(dir.path() / "folder");
  write_text(dir.path() / "file", "keep");
  // Tags of 33 characters, containing '-', or empty are refused with plain text rather than a
  // kind. "file/x" gives exists because "file" is a file where a folder is needed, and a
  // 256-character name is too long.
  const struct {
    Json header;
    std::string error;
  } cases[] = {
      {header("sub/x", std::string(33, 'a'), false, true), "Bad write tag"},
      {header("sub/x", "a-b", false, true), "Bad write tag"},
      {header("sub/x", "", false, true), "Bad write tag"},
      {header("folder", "t", false, true), R"({"kind":"folderInTheWay"})"},
      {header("file/x", "t", false, true), R"({"kind":"exists"})"},
      {{{"drive", "C"}, {"path", Json::array()}, {"tag", "t"}, {"append", false}, {"last", true}, {"mtime", 0}},
       R"({"kind":"invalidPath"})"},
      {header(std::string(256, 'n'), "t", false, true), R"({"kind":"nameTooLong"})"},  // longer than any name can be
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(write(c.header, "data")), c.error) << c.header;
  // The tag cases above write into sub/x, yet sub was never made.
  EXPECT_FALSE(fs::exists(dir.path() / "sub"));  // the tag is checked before any folder is made
  EXPECT_EQ(read_text(dir.path() / "file"), "keep");
  EXPECT_TRUE(parts().empty());
}

TEST_F(FileWrite, AnAppendedPieceWithoutItsPartFileIsNotFound) {
  // An appended piece finds no part file under its tag, and neither new nor new/deeper is created.
  EXPECT_EQ(error_of(write(header("new/deeper/f", "t", true, true), "tail")), R"({"kind":"notFound"})");
  // a later piece goes into the folder its first piece opened: without one, nothing is made
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST_F(FileWrite, AFailedWriteDeletesThePartFile) {
  write_text(dir.path() / "big", "old");
  const Reply reply = [&] {
    // The limit object lives only inside the lambda, so only this 2 MiB write runs under the 1 MiB
    // limit.
    const testing::FileSizeLimit limit(1 << 20);
    return write(header("big", "t", false, true), std::string(2 << 20, 'x'));
  }();
  EXPECT_EQ(error_of(reply), R"({"kind":"tooLarge"})");
  // The failed write leaves the target as it was and removes its part file.
  EXPECT_EQ(read_text(dir.path() / "big"), "old");
  EXPECT_TRUE(parts().empty());
}

// The target of a link changes and the link stays: its part file grows beside the target, in the target's
// folder and on its file system, and the target keeps its permission bits.
TEST_F(FileWrite, ALinkIsWrittenThrough) {
  // When memory.path is empty, the case on the other file system is skipped.
  const testing::MemoryFolder memory;
  fs::create_directories(dir.path() / "dotfiles");
  const struct {
    std::string link;
    fs::path points_to;  // as the link holds it
    fs::path target;
  } cases[] = {
      {".bashrc", "dotfiles/bashrc", dir.path() / "dotfiles/bashrc"},
      {"chained", "dotfiles/alias", dir.path() / "dotfiles/aliased"},
      {"on-another-drive", memory.path / "far", memory.path / "far"},
  };
  // The link text is relative and is resolved from dotfiles, so "chained" passes through alias to
  // reach dotfiles/aliased.
  fs::create_symlink("aliased", dir.path() / "dotfiles/alias");
  for (const auto& c : cases) {
    if (c.target.string().starts_with("/dev/shm") && memory.path.empty()) continue;
    write_text(c.target, "old");
    fs::permissions(c.target, fs::perms(0600));
    fs::create_symlink(c.points_to, dir.path() / c.link);
    ASSERT_TRUE(write(header(c.link, "T1", false, false), "new ").ok()) << c.link;
    // After the first piece, the part file sits in the target's folder, not in the folder of the
    // link.
    EXPECT_EQ(part_files(c.target.parent_path()).size(), 1u) << c.link;
    ASSERT_TRUE(write(header(c.link, "T1", true, true), "text").ok()) << c.link;
    EXPECT_EQ(read_text(c.target), "new text") << c.link;
    EXPECT_EQ(fs::read_symlink(dir.path() / c.link), c.points_to);
    EXPECT_EQ(fs::status(c.target).permissions(), fs::perms(0600)) << c.link;
    EXPECT_TRUE(part_files(c.target.parent_path()).empty());
  }
  // The link in the middle of the chain is still a link and was not replaced.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dotfiles/alias"));

  // A write given up through a link removes the part file beside the target.
  ASSERT_TRUE(write(header(".bashrc", "T2", false, false), "half").ok());
  EXPECT_TRUE(call("fs_abort_write", {{"drive", "C"}, {"path", below(".bashrc")}, {"tag", "T2"}}).json().is_null());
  EXPECT_TRUE(part_files(dir.path() / "dotfiles").empty());
  EXPECT_EQ(read_text(dir.path() / "dotfiles/bashrc"), "new text");
}

TEST_F(FileWrite, ALinkThatLeadsNowhereOrNotToAFileIsRefusedAndKept) {
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const struct {
    std::string link;
    fs::path points_to;
    std::string error;
  } cases[] = {
      {"dangling", "missing/file", R"({"kind":"danglingLink"})"},
      {"to-folder", "folder", R"({"kind":"folderInTheWay"})"},
      {"to-fifo", "fifo", R"({"kind":"accessDenied"})"},
      {"loop", "loop", R"({"kind":"linkLoop"})"},
  };
  // Each refused write leaves its link with the same text. "loop" points at itself, and the FIFO
  // is not opened for writing.
  for (const auto& c : cases) {
    fs::create_symlink(c.points_to, dir.path() / c.link);
    EXPECT_EQ(error_of(write(header(c.link, "t", false, true), "data")), c.error) << c.link;
    EXPECT_EQ(fs::read_symlink(dir.path() / c.link), c.points_to);
  }
  // The dangling link's target folder is not created.
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(parts().empty());
}

// A zip's entries come out with their stored modes (setuid, setgid and sticky dropped, as unzip drops them),
// over an existing file too, and its links as links, replacing the entry of their name but never a folder.
TEST_F(FileWrite, ModesAndLinksAsAZipStoresThem) {
  // The mask 07777 keeps setuid, setgid and the sticky bit as well as the permission bits, so a
  // dropped bit would show in the result.
  const auto mode_of = [&](const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat((dir.path() / name).c_str(), &info), 0);
    return info.st_mode & 07777;
  };
  Json secret = header("secret.txt", "m1", false, true);
  secret["mode"] = 0600;
  ASSERT_TRUE(write(secret, "s").ok());
  EXPECT_EQ(mode_of("secret.txt"), 0600u);
  write_text(dir.path() / "run.sh", "old");
  fs::permissions(dir.path() / "run.sh", fs::perms(0644));
  Json run = header("run.sh", "m2", false, true);
  // 04755 includes setuid; the file comes out 0755 without it.
  run["mode"] = 04755;
  ASSERT_TRUE(write(run, "new").ok());
  EXPECT_EQ(mode_of("run.sh"), 0755u);

  Json link = header("sub/link.txt", "l1", false, true);
  // With link set, the body is the link's text, not file content.
  link["link"] = true;
  ASSERT_TRUE(write(link, "../secret.txt").ok());
  EXPECT_EQ(fs::read_symlink(dir.path() / "sub" / "link.txt"), "../secret.txt");
  link["tag"] = "l2";
  ASSERT_TRUE(write(link, "elsewhere").ok());
  EXPECT_EQ(fs::read_symlink(dir.path() / "sub" / "link.txt"), "elsewhere");
  // With replace false, an existing entry is kept, and the answer names it and marks it as a link.
  link["replace"] = false;
  const Json kept = write(link, "kept?").json();
  EXPECT_EQ(kept["exists"]["name"], "link.txt");
  EXPECT_EQ(kept["exists"]["link"], true);
  EXPECT_EQ(fs::read_symlink(dir.path() / "sub" / "link.txt"), "elsewhere");
  fs::create_directory(dir.path() / "folder");
  Json over_folder = header("folder", "l3", false, true);
  over_folder["link"] = true;
  EXPECT_FALSE(write(over_folder, "x").ok());
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  // A link must come in a single last piece; one sent in pieces is refused and leaves no part
  // file.
  Json in_pieces = header("piece", "l4", false, false);
  in_pieces["link"] = true;
  EXPECT_FALSE(write(in_pieces, "x").ok());
  EXPECT_TRUE(parts().empty());
}

// Small files in one request: each written whole, each answered on its own (a path with ".." refused as fs_write
// refuses it), a failure stopping no other.
TEST_F(FileWrite, SmallFilesInOneRequest) {
  fs::create_directory(dir.path() / "folder");
  write_text(dir.path() / "taken.txt", "keep");
  // The body is cut by the sizes in order: "one", "xx", "y", "one.txt", "" and "z", 14 bytes in
  // all. The entries that are refused still take their bytes, so the link after them gets
  // "one.txt".
  const Json files = Json::array({
      {{"path", below("a/one.txt")}, {"size", 3}, {"mtime", 0}, {"mode", 0600}},
      {{"path", below("folder")}, {"size", 2}, {"mtime", 0}},
      {{"path", below("taken.txt")}, {"size", 1}, {"mtime", 0}, {"replace", false}},
      {{"path", below("link")}, {"size", 7}, {"mtime", 0}, {"link", true}},
      {{"path", below("empty.txt")}, {"size", 0}, {"mtime", 0}},
      {{"path", below("a/../escape.txt")}, {"size", 1}, {"mtime", 0}},
  });
  const Json hdr = {{"drive", "C"}, {"files", files}};
  const Reply reply = harness.wait_reply(harness.send("fs_write_files", "onexxyone.txtz", "application/octet-stream",
                                                      {{"x-tbrx", uri_component(json_text(hdr))}}));
  ASSERT_TRUE(reply.ok()) << reply.body_text();
  const Json answers = reply.json();
  // One answer for each entry, in order, with null meaning written.
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_TRUE(answers[0].is_null());
  EXPECT_TRUE(answers[1].contains("failure"));
  EXPECT_TRUE(answers[2].contains("exists"));
  EXPECT_TRUE(answers[3].is_null());
  EXPECT_TRUE(answers[4].is_null());
  EXPECT_EQ(answers[5]["failure"]["kind"], "invalidName");
  EXPECT_EQ(read_text(dir.path() / "a" / "one.txt"), "one");
  EXPECT_EQ(fs::status(dir.path() / "a" / "one.txt").permissions(), fs::perms(0600));
  EXPECT_EQ(read_text(dir.path() / "taken.txt"), "keep");
  EXPECT_EQ(fs::read_symlink(dir.path() / "link"), "one.txt");
  EXPECT_EQ(read_text(dir.path() / "empty.txt"), "");
  EXPECT_FALSE(fs::exists(dir.path() / "escape.txt"));
  EXPECT_TRUE(parts().empty());

  // The header claims 5 bytes but the body has 3, so the whole request is refused and nothing is
  // written.
  const Json short_hdr = {{"drive", "C"}, {"files", Json::array({{{"path", below("x")}, {"size", 5}, {"mtime", 0}}})}};
  const Reply refused = harness.wait_reply(harness.send("fs_write_files", "abc", "application/octet-stream",
                                                        {{"x-tbrx", uri_component(json_text(short_hdr))}}));
  EXPECT_FALSE(refused.ok());
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST_F(FileWrite, HeaderErrorsInTheirOrder) {
  const std::string good = uri_component(json_text(header("h", "t", false, true)));
  const auto with = [&](const std::string& json) { return uri_component(json); };
  // Raw non-ASCII header bytes fail conversion, the percent-decoded bytes must be valid UTF-8,
  // then the JSON is parsed, and then its shape and fields are checked. good + "%20x" is valid
  // JSON followed by stray text.
  const struct {
    std::string header;
    std::string error;
  } cases[] = {
      {"caf\xC3\xA9", "failed to convert header to a str"},
      {"%7B%FF", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"%E2%82", "incomplete utf-8 byte sequence from index 0"},
      {with("{\"drive\": tru}"), "parse error at line 1, column 14: syntax error while parsing value - invalid "
                                 "literal; last read: '\"drive\": tru}'"},
      {good + "%20x", "parse error at line 1, column "},
      {with("[]"), "invalid type: expected struct WriteHdr"},
      {with(R"({"drive":"C","path":[],"tag":"t","append":false,"last":true})"), "missing field `mtime`"},
      {with(R"({"drive":"C","path":[],"tag":"t","append":false,"last":true,"mtime":null})"),
       "invalid type for field `mtime`: expected a number"},
      {with(R"({"drive":"C","path":[1],"tag":"t","append":false,"last":true,"mtime":0})"),
       "invalid type for field `path`: expected a sequence of strings"},
      {with(R"({"drive":"C","path":[],"tag":"t","tag":"u","append":false,"last":true,"mtime":0})"),
       "duplicate field `tag`"},
      {with(R"({"drive":"C","path":[],"tag":"t","append":0,"last":true,"mtime":0})"),
       "invalid type for field `append`: expected a boolean"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(write_raw(c.header, "x"));
    // Only a prefix is compared, because some messages go on with position details, such as the
    // stray-text case, which fixes only the words up to "column".
    EXPECT_TRUE(error.starts_with(c.error)) << c.header << "\n" << error;
  }
  // A JSON body is refused even with a correct header, since fs_write takes only raw bytes.
  EXPECT_EQ(error_of(harness.wait_reply(harness.send("fs_write", "{}", "application/json", {{"x-tbrx", good}}))),
            "Expected raw bytes");
  EXPECT_EQ(error_of(harness.wait_reply(harness.send("fs_write", "x", "application/octet-stream"))),
            "Missing x-tbrx header");
  // Members the header does not know are ignored.
  const std::string extra = uri_component(R"({"x":1,"x":2,"drive":"C","path":)" + json_text(below("h")) +
                                          R"(,"tag":"t","append":false,"last":true,"mtime":0.5})");
  // Duplicates are refused only among the known fields: "x" appears twice and is accepted, while a
  // second "tag" is refused above.
  EXPECT_TRUE(write_raw(extra, "x").ok());
  EXPECT_TRUE(parts().empty());
}

TEST_F(FileWrite, AbortActsOnlyOnAWriteOfItsOwnTag) {
  ASSERT_TRUE(write(header("f", "x", false, false), "half").ok());
  // Tags that are malformed, empty, unknown or too long are all answered with null and abort
  // nothing.
  for (const std::string& tag : std::vector<std::string>{"a-b", "", "gone", std::string(40, 'x')}) {
    EXPECT_TRUE(call("fs_abort_write", {{"drive", "C"}, {"path", below("f")}, {"tag", tag}}).json().is_null()) << tag;
  }
  // The right tag on another path leaves this part file alone as well.
  EXPECT_TRUE(call("fs_abort_write", {{"drive", "C"}, {"path", below("g")}, {"tag", "x"}}).json().is_null());
  EXPECT_EQ(parts().size(), 1u);
  EXPECT_TRUE(call("fs_abort_write", {{"drive", "C"}, {"path", below("f")}, {"tag", "x"}}).json().is_null());
  EXPECT_TRUE(parts().empty());
  // Once aborted, the write cannot go on: the last piece finds no part file, and no target is
  // created.
  EXPECT_EQ(error_of(write(header("f", "x", true, true), "rest")), R"({"kind":"notFound"})");
  EXPECT_FALSE(fs::exists(dir.path() / "f"));
  // ".." as a path component is refused for abort too, and the answer names the bad component.
  EXPECT_EQ(error_of(call("fs_abort_write", {{"drive", "C"}, {"path", {".."}}, {"tag", "x"}})), R"({"kind":"invalidName","name":".."})");
}

}  // namespace
}  // namespace qv
