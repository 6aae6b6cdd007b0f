// A failure at each step of putting a file in place, over an existing one and under a new name, made through the
// file-system seam: write pieces, copies below and above the piece-wise threshold (in the kernel and through the
// buffer), archive creation and extraction. Whatever step fails, an old target keeps its bytes, a new name stays
// free, no part or temporary file is left, and the page receives the exact text. Only a file that replaces an
// existing one is flushed before its rename, and its folder after it. Names of the longest length (255 bytes) are
// put in place too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "base/temporary_name.h"
#include "support/archive_command_test.h"
#include "support/private_folders.h"
#include "support/same_bytes.h"
#include "support/write_header.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::components_of;
using testing::outcome;
using testing::uri_component;
using Call = testing::FaultyFileSystem::Call;
using Fault = testing::FaultyFileSystem::Fault;

constexpr std::uint64_t kPiecewiseFrom = 64ull << 20;
// In place of a count: the last call of its kind that the operation makes when nothing fails.
constexpr unsigned kLast = 0;
constexpr const char* kOldBytes = "the old target, which must survive";

enum class Operation {
  write_one_piece,     // fs_write of one last piece
  write_three_pieces,  // fs_write of three pieces under one tag
  write_ranges,        // fs_write of two pieces that copy ranges of the file they replace
  copy_small,          // fs_copy below 64 MiB: one kernel copy
  copy_large,          // fs_copy from 64 MiB on: 8 MiB pieces
  copy_buffered,       // fs_copy where the kernel cannot copy: read and write through a buffer
  create_archive,      // dvx_create over an existing archive
  extract_archive,     // dvx_extract over an existing file
};

std::string name_of(Operation operation) {
  switch (operation) {
    case Operation::write_one_piece: return "a write of one piece";
    case Operation::write_three_pieces: return "a write of three pieces";
    case Operation::write_ranges: return "a write that copies ranges of its target";
    case Operation::copy_small: return "a kernel copy";
    case Operation::copy_large: return "a copy in pieces";
    case Operation::copy_buffered: return "a copy through the buffer";
    case Operation::create_archive: return "an archive created";
    case Operation::extract_archive: return "an extraction";
  }
  return "an unknown operation";
}

class FileFaults : public testing::ArchiveCommandTest {
 protected:
  // `root`: how many components of the target's path name a walk's root.
  // `fields`: further members of the header.
  Reply write_piece(const fs::path& target, const std::string& data, bool append, bool last,
                    std::optional<std::size_t> root = std::nullopt, const Json& fields = Json::object()) {
    Json header = testing::location_of(target);
    if (root) header["root"] = *root;
    header.update(fields);
    header["tag"] = "t1";
    header["append"] = append;
    header["last"] = last;
    header["mtime"] = 0;
    return harness.wait_reply(
        harness.send("fs_write", data, "application/octet-stream", {{"x-tbrx", uri_component(json_text(header))}}));
  }

  Reply copy(const fs::path& source, const fs::path& target) {
    return harness.call("fs_copy", {{"fd", "C"}, {"fp", components_of(source)}, {"td", "C"},
                                    {"tp", components_of(target)}, {"op", 9}, {"progress", {{"__channel__", 1}}}});
  }

  // A file of `size` bytes that are not all alike, so a short or shifted copy shows.
  static void make_source(const fs::path& path, std::uint64_t size) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (std::uint64_t at = 0; at + 8 <= size; at += 1 << 16) {
      ASSERT_EQ(::pwrite(fd, "a marker", 8, static_cast<off_t>(at)), 8);
    }
    ::close(fd);
  }

  // Prepares what the operation needs (nothing of it through the faults), then runs it with `faults`.
  std::string run(Operation operation, const fs::path& target, std::vector<Fault> faults) {
    harness.files.fail({});
    switch (operation) {
      case Operation::write_one_piece:
        harness.files.fail(std::move(faults));
        return outcome(write_piece(target, std::string(300'000, 'n'), false, true));
      case Operation::write_three_pieces: {
        harness.files.fail(std::move(faults));
        for (int piece = 0; piece < 3; ++piece) {
          const Reply reply = write_piece(target, "piece " + std::to_string(piece), piece > 0, piece == 2);
          if (!reply.ok()) return outcome(reply);
        }
        return "null";
      }
      case Operation::write_ranges: {
        const Json base = testing::base_named(harness, target);
        harness.files.fail(std::move(faults));
        const Json first_fields = {{"base", base}, {"ranges", {{4, 0, 8}}}};
        const Reply first = write_piece(target, "new ", false, false, std::nullopt, first_fields);
        if (!first.ok()) return outcome(first);
        return outcome(write_piece(target, "!", true, true, std::nullopt, {{"ranges", {{0, 9, 20}}}}));
      }
      case Operation::copy_small:
      case Operation::copy_buffered:
        make_source(at("source"), 3 << 20);
        harness.files.fail(std::move(faults));
        return outcome(copy(at("source"), target));
      case Operation::copy_large:
        make_source(at("source"), kPiecewiseFrom + 5);
        harness.files.fail(std::move(faults));
        return outcome(copy(at("source"), target));
      case Operation::create_archive:
        make_source(at("src/data.bin"), 700'000);
        harness.files.fail(std::move(faults));
        return outcome(create(target, {at("src")}, 0));
      case Operation::extract_archive:
        make_source(at("src/" + target.filename().string()), 700'000);
        EXPECT_EQ(outcome(create(at("packed.dvx"), {at("src/" + target.filename().string())}, 0)), "null");
        harness.files.fail(std::move(faults));
        return outcome(extract(at("packed.dvx"), target.parent_path(), nullptr, "", "overwrite"));
    }
    return "unknown operation";
  }

  // Part files of writes and copies, extraction's part files and the archive's temporary file.
  static std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (dorvex::temporary_owner(name)) found.push_back(name);
    }
    return found;
  }
};

TEST_F(FileFaults, EveryFailedStepKeepsTheTargetAsItWasAndLeavesNothing) {
  const fs::path out = at("out");
  // What the archiver skipped reaches the page as problems of the job, each by its kind and entry.
  const auto warning = [](const std::string& kind, const std::string& reason) {
    return R"({"warnings":[{"kind":")" + kind + R"(","name":"target","reason":{"kind":")" + reason + R"("}}]})";
  };
  const struct {
    const char* step;
    Operation operation;
    std::vector<Fault> faults;
    std::string text;
    bool existing_only = false;  // a step that only a replacement takes
    bool new_only = false;       // a step that only a new name takes
  } cases[] = {
      {"open the part file", Operation::write_one_piece, {{Call::open, 1, EROFS}}, R"({"kind":"readOnly"})"},
      {"set the mode", Operation::write_one_piece, {{Call::fchmod, 1, EPERM}}, R"({"kind":"accessDenied"})"},
      {"write", Operation::write_one_piece, {{Call::write, 1, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"flush", Operation::write_one_piece, {{Call::fdatasync, 1, EIO}}, R"({"kind":"ioError"})", true},
      {"rename", Operation::write_one_piece, {{Call::rename, 1, EBUSY}}, R"({"kind":"busy"})"},
      {"write of the second piece", Operation::write_three_pieces, {{Call::write, 2, EIO}}, R"({"kind":"ioError"})"},
      {"reopen for the last piece", Operation::write_three_pieces, {{Call::open, 3, EROFS}}, R"({"kind":"readOnly"})"},
      {"rename after the last piece", Operation::write_three_pieces, {{Call::rename, 1, EIO}}, R"({"kind":"ioError"})"},
      {"first range", Operation::write_ranges, {{Call::copy_range, 1, ENOSPC}}, R"({"kind":"diskFull"})", true},
      {"range through the buffer",
       Operation::write_ranges,
       {{Call::copy_range, 1, EXDEV}, {Call::write, 2, ENOSPC}},
       R"({"kind":"diskFull"})",
       true},
      {"range of the last piece", Operation::write_ranges, {{Call::copy_range, 2, EIO}}, R"({"kind":"ioError"})", true},
      {"rename after the ranges", Operation::write_ranges, {{Call::rename, 1, EIO}}, R"({"kind":"ioError"})", true},
      {"open the part file", Operation::copy_small, {{Call::open, 1, EROFS}}, R"({"kind":"readOnly"})"},
      {"set the mode", Operation::copy_small, {{Call::fchmod, 1, EROFS}}, R"({"kind":"readOnly"})"},
      {"kernel copy", Operation::copy_small, {{Call::copy_range, 1, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"flush", Operation::copy_small, {{Call::fdatasync, 1, EIO}}, R"({"kind":"ioError"})", true},
      {"rename", Operation::copy_small, {{Call::rename, 1, EROFS}}, R"({"kind":"readOnly"})"},
      {"first write",
       Operation::copy_buffered,
       {{Call::copy_range, 1, EXDEV}, {Call::write, 1, ENOSPC}},
       R"({"kind":"diskFull"})"},
      {"third piece", Operation::copy_large, {{Call::copy_range, 3, EIO}}, R"({"kind":"ioError"})"},
      {"last kernel copy", Operation::copy_large, {{Call::copy_range, kLast, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"flush", Operation::copy_large, {{Call::fdatasync, 1, EIO}}, R"({"kind":"ioError"})", true},
      {"rename", Operation::copy_large, {{Call::rename, 1, EIO}}, R"({"kind":"ioError"})"},
      {"create the temporary file", Operation::create_archive, {{Call::open, 1, EROFS}}, R"({"kind":"readOnly"})"},
      {"first write", Operation::create_archive, {{Call::write, 1, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"last write", Operation::create_archive, {{Call::write, kLast, EIO}}, R"({"kind":"ioError"})"},
      {"reopen to flush", Operation::create_archive, {{Call::open, 2, EIO}}, R"({"kind":"ioError"})", true},
      {"flush", Operation::create_archive, {{Call::fsync, 1, EIO}}, R"({"kind":"ioError"})", true},
      {"rename", Operation::create_archive, {{Call::rename, 1, EROFS}}, R"({"kind":"readOnly"})"},
      {"first write", Operation::extract_archive, {{Call::write, 1, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"last write", Operation::extract_archive, {{Call::write, kLast, EIO}}, R"({"kind":"ioError"})"},
      {"create the file", Operation::extract_archive, {{Call::open, 1, EROFS}}, warning("cannotWriteItem", "readOnly")},
      {"flush", Operation::extract_archive, {{Call::fdatasync, 1, EIO}}, warning("cannotWriteItem", "ioError"), true},
      {"rename", Operation::extract_archive, {{Call::rename, 1, EIO}}, warning("cannotWriteItem", "ioError"), true},
      {"rename to the new name",
       Operation::extract_archive,
       {{Call::rename_noreplace, 1, EIO}},
       warning("cannotWriteItem", "ioError"),
       false,
       true},
  };
  for (const bool existing : {true, false}) {
    const auto fresh_folder = [&] {
      fs::remove_all(dir.path());
      fs::create_directories(out);
      if (existing) write_file(out / "target", kOldBytes);
    };
    for (auto c : cases) {
      if ((c.existing_only && !existing) || (c.new_only && existing)) continue;
      for (Fault& fault : c.faults) {
        if (fault.nth != kLast) continue;
        fresh_folder();
        ASSERT_EQ(run(c.operation, out / "target", {}), "null");
        fault.nth = harness.files.calls(fault.call);
      }
      fresh_folder();
      const std::string text = run(c.operation, out / "target", c.faults);
      const std::string label = name_of(c.operation) + " at the " + c.step +
                                (existing ? ", over an existing file" : ", to a new name");
      EXPECT_EQ(text, c.text) << label;
      if (existing) {
        EXPECT_TRUE(testing::same_bytes(read_file(out / "target"), kOldBytes)) << label;
      } else {
        EXPECT_FALSE(fs::exists(out / "target")) << label;
      }
      EXPECT_EQ(leftovers(out), std::vector<std::string>{}) << label;
      for (const auto& fault : c.faults) {
        EXPECT_GE(harness.files.calls(fault.call), fault.nth) << label << ": not reached";
      }
    }
  }
}

// A target with a second hard link is written in place: its old content is copied aside and flushed first, so
// that whatever step fails, the old content is back in the target, or, when even putting it back fails, in the
// kept copy the reply names. A journal that cannot be written leaves the write to go on without it; one that
// cannot say the copy is complete stops it before the target is touched.
TEST_F(FileFaults, AFailedInPlaceWriteLeavesTheOldContentRecoverable) {
  const fs::path out = at("out");
  const fs::path target = out / "target";
  // The in-place steps, numbered from the first call of their kind that writing in place makes: the journal
  // entry, the copies of the old content aside, of the new content over it, and of the old content back.
  const struct {
    const char* step;
    std::vector<Fault> faults;
    std::string text;  // empty: the old content is kept aside, and the reply names where; "null": written
  } cases[] = {
      {"flush the finished content", {{Call::fdatasync, 1, EIO}}, R"({"kind":"ioError"})"},
      {"open the target", {{Call::open, 2, EIO}}, R"({"kind":"ioError"})"},
      {"create the journal entry", {{Call::open, 3, EIO}}, "null"},
      {"flush the journal entry", {{Call::fdatasync, 2, EIO}}, "null"},
      {"flush the journal's folder", {{Call::fsync, 1, EIO}}, "null"},
      {"create the kept copy", {{Call::open, 4, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"copy the old content aside", {{Call::copy_range, 1, EIO}}, R"({"kind":"ioError"})"},
      {"cut the kept copy", {{Call::ftruncate, 1, EIO}}, R"({"kind":"ioError"})"},
      {"name the kept copy in the journal", {{Call::fdatasync, 3, EIO}}, R"({"kind":"ioError"})"},
      {"flush the kept copy", {{Call::fdatasync, 4, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"flush the kept copy's folder", {{Call::fsync, 2, EIO}}, R"({"kind":"ioError"})"},
      {"mark the kept copy complete", {{Call::fdatasync, 5, EIO}}, R"({"kind":"ioError"})"},
      {"overwrite", {{Call::copy_range, 2, ENOSPC}}, R"({"kind":"diskFull"})"},
      {"cut the target", {{Call::ftruncate, 2, EIO}}, R"({"kind":"ioError"})"},
      {"flush the target", {{Call::fdatasync, 6, EIO}}, R"({"kind":"ioError"})"},
      {"overwrite, then put back", {{Call::copy_range, 2, ENOSPC}, {Call::copy_range, 3, EIO}}, ""},
      {"overwrite, then cut back", {{Call::copy_range, 2, ENOSPC}, {Call::ftruncate, 2, EIO}}, ""},
  };
  for (const Operation operation : {Operation::write_one_piece, Operation::copy_small}) {
    // The copy fills its part file with two calls of the kernel copy (the second one finds the end).
    const unsigned copies_before = operation == Operation::copy_small ? 2 : 0;
    for (auto c : cases) {
      const std::string label = name_of(operation) + " at the " + c.step;
      fs::remove_all(dir.path());
      fs::create_directories(out);
      write_file(target, kOldBytes);
      fs::create_hard_link(target, out / "second link");
      for (Fault& fault : c.faults) {
        if (fault.call == Call::copy_range) fault.nth += copies_before;
      }
      harness.files.fail({});
      const std::vector<Fault> faults = c.faults;
      const std::string text = [&] {
        if (operation == Operation::copy_small) make_source(at("source"), 3 << 20);
        harness.files.fail(faults);
        // What a write cut short leaves: the start of the target overwritten.
        harness.files.before(Call::copy_range, copies_before + 2, [&] {
          const int fd = ::open(target.c_str(), O_WRONLY);
          EXPECT_EQ(::pwrite(fd, "scribbled", 9, 0), 9);
          ::close(fd);
        });
        return operation == Operation::copy_small ? outcome(copy(at("source"), target))
                                                  : outcome(write_piece(target, std::string(300'000, 'n'), false, true));
      }();
      std::vector<std::string> kept;
      for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tbrx-old-") != std::string::npos) kept.push_back(name);
      }
      if (c.text.empty()) {
        ASSERT_EQ(kept.size(), 1u) << label;
        EXPECT_EQ(text, R"({"kind":"oldKept","name":")" + (out / kept.front()).string() + R"("})") << label;
        EXPECT_TRUE(testing::same_bytes(read_file(out / kept.front()), kOldBytes)) << label;
      } else if (c.text == "null") {
        EXPECT_EQ(text, c.text) << label;
        EXPECT_NE(read_file(target), kOldBytes) << label;
        EXPECT_EQ(kept, std::vector<std::string>{}) << label;
      } else {
        EXPECT_EQ(text, c.text) << label;
        EXPECT_TRUE(testing::same_bytes(read_file(target), kOldBytes)) << label;
        EXPECT_EQ(kept, std::vector<std::string>{}) << label;
      }
      EXPECT_TRUE(testing::same_bytes(read_file(out / "second link"), read_file(target))) << label;
      EXPECT_EQ(leftovers(out), std::vector<std::string>{}) << label;
      EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{}) << label;
      for (const auto& fault : c.faults) {
        EXPECT_GE(harness.files.calls(fault.call), fault.nth) << label << ": not reached";
      }
    }
  }
}

TEST_F(FileFaults, WithoutFaultsEveryOperationPutsTheNewFileInPlaceFlushingOnlyAReplacement) {
  for (const bool existing : {true, false}) {
    for (const Operation operation : {Operation::write_one_piece, Operation::write_three_pieces, Operation::copy_small,
                                      Operation::copy_large, Operation::create_archive, Operation::extract_archive}) {
      const std::string label = name_of(operation) + (existing ? ", existing" : ", new");
      fs::remove_all(dir.path());
      fs::create_directories(at("out"));
      if (existing) write_file(at("out/target"), kOldBytes);
      EXPECT_EQ(run(operation, at("out/target"), {}), "null") << label;
      EXPECT_TRUE(fs::exists(at("out/target"))) << label;
      EXPECT_NE(read_file(at("out/target")), kOldBytes) << label;
      EXPECT_EQ(leftovers(at("out")), std::vector<std::string>{}) << label;
      // the file, then the folder that holds it after the rename
      const unsigned flushes = harness.files.calls(Call::fdatasync) + harness.files.calls(Call::fsync);
      EXPECT_EQ(flushes, existing ? 2u : 0u) << label;
    }
  }
}

// Some FUSE file systems refuse every change of mode: the file is then written or copied with the mode the system
// gave it, as cp's copy is, and a folder of a copy keeps its own.
TEST_F(FileFaults, AFileSystemThatCannotChangeModesStillTakesTheFile) {
  for (const int refusal : {ENOSYS, EOPNOTSUPP}) {
    for (const bool existing : {true, false}) {
      for (const Operation operation : {Operation::write_one_piece, Operation::copy_small, Operation::copy_buffered}) {
        const std::string label = name_of(operation) + (existing ? ", existing, " : ", new, ") + std::to_string(refusal);
        fs::remove_all(dir.path());
        fs::create_directories(at("out"));
        if (existing) write_file(at("out/target"), kOldBytes);
        std::vector<Fault> faults = {{Call::fchmod, 1, refusal}};
        if (operation == Operation::copy_buffered) faults.push_back({Call::copy_range, 1, EXDEV});
        EXPECT_EQ(run(operation, at("out/target"), faults), "null") << label;
        EXPECT_EQ(harness.files.calls(Call::fchmod), 1u) << label;
        const std::string written = read_file(at("out/target"));
        EXPECT_TRUE(operation == Operation::write_one_piece ? written == std::string(300'000, 'n')
                                                            : testing::same_bytes(written, read_file(at("source"))))
            << label;
        EXPECT_EQ(leftovers(at("out")), std::vector<std::string>{}) << label;
      }
    }
    harness.files.fail({{Call::fchmod, 1, refusal}});
    EXPECT_EQ(outcome(harness.call("fs_mkdir", {{"drive", "C"}, {"path", components_of(at("made"))}, {"mode", 0700}})),
              "null");
    EXPECT_TRUE(fs::is_directory(at("made")));
  }
}

// What a run killed at any moment leaves: the old file or none under the name, never a part of the new one.
TEST_F(FileFaults, AnExtractedFileTakesItsNameOnlyWhenComplete) {
  make_source(at("src/target"), 700'000);
  ASSERT_EQ(outcome(create(at("packed.dvx"), {at("src/target")}, 0)), "null");
  for (const bool existing : {false, true}) {
    fs::remove_all(at("out"));
    fs::create_directories(at("out"));
    if (existing) write_file(at("out/target"), kOldBytes);
    std::string under_the_name = "nothing";
    std::size_t part_files = 0;
    harness.files.fail({});
    harness.files.before(Call::write, 1, [&] {
      if (fs::exists(at("out/target"))) under_the_name = read_file(at("out/target"));
      part_files = leftovers(at("out")).size();
    });
    ASSERT_EQ(outcome(extract(at("packed.dvx"), at("out"), nullptr, "", "overwrite")), "null");
    EXPECT_TRUE(testing::same_bytes(under_the_name, existing ? kOldBytes : "nothing")) << existing;
    EXPECT_EQ(part_files, 1u) << existing;
    EXPECT_TRUE(testing::same_bytes(read_file(at("out/target")), read_file(at("src/target")))) << existing;
  }
}

// A name that was free when its entry came and is taken once the file is written: the file that took it stays,
// and the overwrite answer decides as if it had been there from the start.
TEST_F(FileFaults, ANameTakenWhileItsFileIsWrittenIsNeverReplacedUnasked) {
  make_source(at("src/target"), 300'000);
  ASSERT_EQ(outcome(create(at("packed.dvx"), {at("src/target")}, 0)), "null");
  const std::string packed = read_file(at("src/target"));
  const struct {
    const char* answer;
    std::string outcome;
    std::string target;
    std::vector<std::string> files;
  } cases[] = {
      {"rename", "null", "meanwhile", {"target", "target (1)"}},
      {"skip", R"x({"warnings":[{"kind":"existsSkipped","name":"target"}]})x", "meanwhile", {"target"}},
      {"overwrite", "null", packed, {"target"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(at("out"));
    fs::create_directories(at("out"));
    harness.files.fail({});
    harness.files.before(Call::rename_noreplace, 1, [&] { write_file(at("out/target"), "meanwhile"); });
    EXPECT_EQ(outcome(extract(at("packed.dvx"), at("out"), nullptr, "", c.answer)), c.outcome) << c.answer;
    EXPECT_TRUE(testing::same_bytes(read_file(at("out/target")), c.target)) << c.answer;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(at("out"))) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files) << c.answer;
    if (c.files.size() == 2) {
      EXPECT_TRUE(testing::same_bytes(read_file(at("out/target (1)")), packed));
    }
  }
}

TEST_F(FileFaults, NamesOfTheLongestLengthArePutInPlace) {
  std::string cjk;
  for (int i = 0; i < 85; ++i) cjk += "\u6f22";  // three bytes each: 255 in all
  for (const std::string& name : {std::string(255, 'n'), cjk, std::string(251, 'n') + ".dvx"}) {
    ASSERT_EQ(name.size(), 255u);
    for (const bool existing : {false, true}) {
      for (const Operation operation : {Operation::write_one_piece, Operation::write_three_pieces,
                                        Operation::copy_small, Operation::copy_large, Operation::create_archive,
                                        Operation::extract_archive}) {
        const std::string label = name_of(operation) + " of " + name.substr(0, 6) + "..." +
                                  (existing ? ", existing" : ", new");
        fs::remove_all(dir.path());
        fs::create_directories(at("out"));
        if (existing) write_file(at("out") / name, kOldBytes);
        EXPECT_EQ(run(operation, at("out") / name, {}), "null") << label;
        EXPECT_NE(read_file(at("out") / name), kOldBytes) << label;
        EXPECT_EQ(leftovers(at("out")), std::vector<std::string>{}) << label;
        EXPECT_EQ(std::distance(fs::directory_iterator(at("out")), fs::directory_iterator()), 1) << label;
      }
    }
  }
}

// Below a walk's root a file is written through the descriptor of its folder; a kept copy of the old content is
// still named where the user finds it.
TEST_F(FileFaults, AKeptCopyBelowAWalksRootIsNamedByItsPath) {
  const fs::path target = at("out/deeper/target");
  write_file(target, kOldBytes);
  fs::create_hard_link(target, at("out/deeper/second link"));
  harness.files.fail({{Call::copy_range, 2, ENOSPC}, {Call::copy_range, 3, EIO}});
  const std::size_t root = components_of(dir.path()).size();
  const std::string text = outcome(write_piece(target, std::string(300'000, 'n'), false, true, root));
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(at("out/deeper"))) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tbrx-old-") != std::string::npos) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), 1u) << text;
  EXPECT_EQ(text, R"({"kind":"oldKept","name":")" + (at("out/deeper") / kept.front()).string() + R"("})");
}

// A pack walks its sources first and reads their files afterwards. A folder the walk listed that another user then
// swaps for a link to a folder of ours (here as the archive's file is made, between the two) is not read through:
// its file is named as skipped, and nothing of ours goes into the archive.
TEST_F(FileFaults, APackNeverReadsThroughAFolderSwappedForALinkAfterItsWalk) {
  for (const int level : {1, 5}) {
    const std::string label = "level " + std::to_string(level);
    fs::remove_all(dir.path());
    write_file(at("private/notes.txt"), "ours alone");
    write_file(at("msrc/sub/notes.txt"), "theirs");
    harness.files.fail({});
    harness.files.before(Call::open, 1, [&] {
      fs::rename(at("msrc/sub"), at("msrc/was"));
      fs::create_directory_symlink(at("private"), at("msrc/sub"));
    });
    const Reply reply = create(at("pack.dvx"), {at("msrc")}, level);
    EXPECT_EQ(outcome(reply), R"({"warnings":[{"kind":"cannotReadItem","name":")" + at("msrc/sub/notes.txt").string() +
                                  R"(","reason":{"kind":"folderReplaced"}}]})")
        << label;
    EXPECT_EQ(entry_names(index(at("pack.dvx")).json()), (std::vector<std::string>{"msrc/", "msrc/sub/"})) << label;
    EXPECT_EQ(read_file(at("pack.dvx")).find("ours alone"), std::string::npos) << label;
  }
}

}  // namespace
}  // namespace qv
