// What an extraction writes and tells: every entry the opened archive shows is written by the name the tree
// shows it under, and one that is not is a problem of the job; damage stops the run where it is found, and
// the page learns where, and how many of the entries to write were not written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

class ArchiveExtractReport : public testing::ArchiveCommandTest {
 protected:
  // The files below the folder, with their paths relative to it, in order.
  static std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
      if (item.is_regular_file()) files.push_back(fs::relative(item.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // A stored archive of the documents, the content of `damaged` changed in one byte.
  void pack_documents(const std::vector<std::string>& names, const std::string& damaged) {
    for (const std::string& name : names)
      write_file(at("Documents/" + name), "content of " + name + std::string(2000, '.'));
    ASSERT_EQ(outcome(create(at("docs.dvx"), {at("Documents")}, 0)), "null");
    std::string bytes = read_file(at("docs.dvx"));
    const std::size_t content = bytes.find("content of " + damaged);
    ASSERT_NE(content, std::string::npos);
    bytes[content + 100] ^= 1;
    write_file(at("docs.dvx"), bytes);
  }
};

TEST_F(ArchiveExtractReport, DamageStopsTheUnpackAndTellsWhatWasNotUnpacked) {
  pack_documents({"Budget.xlsx", "Letter.odt", "Minutes.txt", "Quarterly Report.pdf", "Travel.pdf"}, "Budget.xlsx");
  const std::string all_left =
      R"({"kind":"unpackStopped","entry":"Documents/Budget.xlsx","count":5,"names":["Documents/Budget.xlsx",)"
      R"("Documents/Letter.odt","Documents/Minutes.txt","Documents/Quarterly Report.pdf","Documents/Travel.pdf"]})";
  // Alt+F9 of the whole archive, and F5 of its folder as the open archive names it
  EXPECT_EQ(outcome(extract(at("docs.dvx"), at("all"), nullptr)), all_left);
  const Json picked = {"Documents",
                       "Documents/Budget.xlsx",
                       "Documents/Letter.odt",
                       "Documents/Minutes.txt",
                       "Documents/Quarterly Report.pdf",
                       "Documents/Travel.pdf"};
  EXPECT_EQ(outcome(extract(at("docs.dvx"), at("picked"), picked)), all_left);
  EXPECT_EQ(files_below(at("all")), std::vector<std::string>{});
  EXPECT_EQ(files_below(at("picked")), std::vector<std::string>{});
  // F5 of two of them from inside the folder: only those two count
  EXPECT_EQ(
      outcome(extract(at("docs.dvx"), at("two"), Json{"Documents/Budget.xlsx", "Documents/Travel.pdf"}, "Documents/")),
      R"({"kind":"unpackStopped","entry":"Documents/Budget.xlsx","count":2,)"
      R"("names":["Documents/Budget.xlsx","Documents/Travel.pdf"]})");
}

TEST_F(ArchiveExtractReport, TheFilesBeforeTheDamageStayAndAFewOfTheRestAreNamed) {
  pack_documents({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt", "i.txt"}, "c.txt");
  EXPECT_EQ(outcome(extract(at("docs.dvx"), at("out"), nullptr)),
            R"({"kind":"unpackStopped","entry":"Documents/c.txt","count":7,"names":["Documents/c.txt",)"
            R"("Documents/d.txt","Documents/e.txt","Documents/f.txt","Documents/g.txt","…"]})");
  EXPECT_EQ(files_below(at("out")), (std::vector<std::string>{"Documents/a.txt", "Documents/b.txt"}));
}

// What was not unpacked is files: the folders among them are made where a file needs them.
TEST_F(ArchiveExtractReport, TheCountAndTheNamesAreOfFilesOnly) {
  pack_documents({"a.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"}, "a.txt");
  EXPECT_EQ(outcome(extract(at("docs.dvx"), at("out"), nullptr)),
            R"({"kind":"unpackStopped","entry":"Documents/a.txt","count":4,"names":["Documents/a.txt",)"
            R"("Documents/b.txt","Documents/sub/c.txt","Documents/sub/deeper/d.txt"]})");
}

// A compressed body that no longer decodes after the damage cannot be read on to count the rest, and the
// files written from it before were never confirmed by its check.
TEST_F(ArchiveExtractReport, WhereTheRestCannotBeReadTheCountIsOfThoseKnown) {
  std::vector<dorvex::testing::TestEntry> entries;
  for (const char* name : {"a", "b", "c"}) entries.push_back({name, std::string(300000, name[0])});
  dorvex::testing::build_archive(at("z.dvx"), entries, {.method = dorvex::BodyMethod::zstd_stream});
  std::string bytes = read_file(at("z.dvx"));
  bytes.resize(bytes.size() - 20);
  write_file(at("z.dvx"), bytes);
  const std::string stopped = outcome(extract(at("z.dvx"), at("out"), nullptr));
  const std::vector<std::string> written = files_below(at("out"));
  ASSERT_FALSE(written.empty()) << stopped;
  EXPECT_TRUE(stopped.starts_with(R"({"kind":"unpackedBeforeDamage","count":)" + std::to_string(written.size()) +
                                  R"(,"names":)" + Json(written).dump() +
                                  R"(,"reason":{"kind":"unpackStoppedUnread","entry":")"))
      << stopped;
}

// Bytes zstd cannot compress, so that its literals, the names among them, stay as they are in the frame.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// One zstd frame holds the whole body at levels 1-4 and checks its checksum only at its end: a name damaged
// inside it is found after its file was written. The files stay, and the report names them where they lie.
TEST_F(ArchiveExtractReport, DamageFoundAfterTheFilesWereWrittenNamesThem) {
  write_file(at("T/sub/a.txt"), noise(3000, 1));
  write_file(at("T/b.txt"), noise(3000, 2));
  for (const int level : {1, 2, 3, 4}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(outcome(create(at("t.dvx"), {at("T")}, level)), "null");
    std::string bytes = read_file(at("t.dvx"));
    const std::size_t first_name = bytes.find("b.txt");
    ASSERT_NE(first_name, std::string::npos);
    bytes[first_name + 2] ^= 1;  // b.uxt
    write_file(at("t.dvx"), bytes);
    const fs::path out = at("out" + std::to_string(level));
    const std::string report = outcome(extract(at("t.dvx"), out, nullptr));
    const std::vector<std::string> written = files_below(out);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "T/b.uxt");
    EXPECT_EQ(report, R"({"kind":"unpackedBeforeDamage","count":2,"names":[")" + written[0] + R"(",")" + written[1] +
                          R"("],"reason":{"kind":"archiveDamaged"}})");
  }
}

// Names another program stored with "./", doubled slashes or a leading slash are shown by their components, and
// F5, Alt+F9 and reading use those names too.
TEST_F(ArchiveExtractReport, EntriesAreWrittenAndReadByTheNamesTheTreeShows) {
  dorvex::testing::build_archive(
      at("odd.dvx"), {{"./top.txt", "top"}, {"dir//inner.txt", "inner"}, {"/abs/w.txt", "w"}, {"./dir/", {}}}, {});
  EXPECT_EQ(outcome(extract(at("odd.dvx"), at("picked"), Json{"top.txt", "dir", "dir/inner.txt", "abs", "abs/w.txt"})),
            "null");
  EXPECT_EQ(files_below(at("picked")), (std::vector<std::string>{"abs/w.txt", "dir/inner.txt", "top.txt"}));
  EXPECT_EQ(read_file(at("picked/dir/inner.txt")), "inner");
  ASSERT_EQ(outcome(extract(at("odd.dvx"), at("inside"), Json{"dir/inner.txt"}, "dir/")), "null");
  EXPECT_EQ(read_file(at("inside/inner.txt")), "inner");
  ASSERT_EQ(outcome(extract(at("odd.dvx"), at("all"), nullptr)), "null");
  EXPECT_EQ(files_below(at("all")), (std::vector<std::string>{"abs/w.txt", "dir/inner.txt", "top.txt"}));
  for (const auto& [name, content] : {std::pair{"top.txt", "top"}, {"dir/inner.txt", "inner"}, {"abs/w.txt", "w"}}) {
    EXPECT_EQ(text_of(read(at("odd.dvx"), name)), content) << name;
  }
}

// What the page asks for and the archive does not hold (it was packed again meanwhile) is never left out unsaid.
TEST_F(ArchiveExtractReport, ANameNoEntryHasIsAProblemOfTheJob) {
  dorvex::testing::build_archive(at("x.dvx"), {{"d/a.txt", "a"}, {"top.txt", "t"}}, {});
  EXPECT_EQ(outcome(extract(at("x.dvx"), at("out"), Json{"d", "d/a.txt", "d/gone.txt", "gone"})),
            R"({"warnings":[{"kind":"notInArchive","name":"d/gone.txt"},{"kind":"notInArchive","name":"gone"}]})");
  EXPECT_EQ(files_below(at("out")), std::vector<std::string>{"d/a.txt"});
}

}  // namespace
}  // namespace qv
