#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::components_of;

constexpr std::uint32_t kChannel = 77;

class FsSearch : public testing::CommandTest {
 protected:
  Reply search(const fs::path& start, const std::string& pattern, const Json& needle = nullptr, std::uint32_t op = 1) {
    harness.received.clear();
    return call_at("fs_search", start,
                   {{"pattern", pattern}, {"needle", needle}, {"op", op}, {"progress", {{kChannelKey, kChannel}}}});
  }

  // The hits as paths below the temporary folder, "name/" for folders.
  std::vector<std::string> hits(const Reply& reply) {
    std::vector<std::string> found;
    const std::size_t skip = components_of(dir.path()).size();
    for (const Json& hit : reply.json()) {
      std::string path;
      for (std::size_t i = skip; i < hit["path"].size(); ++i) path += (path.empty() ? "" : "/") + hit["path"][i].get<std::string>();
      found.push_back(path + (hit["isDir"].get<bool>() ? "/" : ""));
    }
    return found;
  }

  std::vector<Json> progress_messages() { return harness.channel_messages(kChannel); }

  void touch(const fs::path& path, const std::string& content = "") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
  }
};

TEST_F(FsSearch, WalkOrderIsSortedDepthFirstWithGreaterNamesFirst) {
  touch(dir.path() / "c");
  touch(dir.path() / "a" / "a1");
  touch(dir.path() / "b" / "b1");
  touch(dir.path() / "b" / "B0");
  EXPECT_EQ(hits(search(dir.path(), "*")),
            (std::vector<std::string>{"a/", "b/", "c", "b/B0", "b/b1", "a/a1"}));
  EXPECT_EQ(hits(search(dir.path(), " ,; ")), hits(search(dir.path(), "")));
}

TEST_F(FsSearch, PatternsMatchNamesAndLinksAreNeverEntered) {
  touch(dir.path() / "doc" / "Report.TXT");
  touch(dir.path() / "doc" / "notes.txt");
  touch(dir.path() / "abc");
  touch(dir.path() / "ab");
  touch(dir.path() / "abcd");
  touch(dir.path() / "main.CPP");
  touch(dir.path() / "outside" / "hidden.txt");
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "doc" / "link.txt");
  touch(dir.path() / ".dot.txt");

  const struct {
    const char* pattern;
    std::vector<std::string> expected;
  } cases[] = {
      {"*.txt", {".dot.txt", "outside/hidden.txt", "doc/Report.TXT", "doc/link.txt", "doc/notes.txt"}},
      {"a?c", {"abc"}},
      {"*.cpp;abc,ab doc", {"ab", "abc", "doc/", "main.CPP"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hits(search(dir.path(), c.pattern)), c.expected) << c.pattern;
  }
}

TEST_F(FsSearch, NeedlesAreFoundInAnyCaseInFilesBelowTheSizeLimit) {
  touch(dir.path() / "utf8.txt", "Große STRASSE und Ärger");
  touch(dir.path() / "blank.txt", "word  with blanks");
  std::u16string wide = u"strasse";
  touch(dir.path() / "utf16.txt", std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
  touch(dir.path() / "match-folder" / "inner.txt", "ärger inside");
  for (const auto& [name, size] : {std::pair{"at-limit", 8 << 20}, std::pair{"below-limit", (8 << 20) - 1}}) {
    touch(dir.path() / name, "ÄRGER at the start");
    fs::resize_file(dir.path() / name, size);
  }
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(hits(search(dir.path(), "*", "ärger")),
            (std::vector<std::string>{"below-limit", "utf8.txt", "match-folder/inner.txt"}));
  EXPECT_EQ(hits(search(dir.path(), "*", "straße")), (std::vector<std::string>{}));
  EXPECT_EQ(hits(search(dir.path(), "*", "STRASSE")), (std::vector<std::string>{"utf8.txt"}));
  EXPECT_EQ(hits(search(dir.path(), "*", " with")), (std::vector<std::string>{"blank.txt"}));
  EXPECT_EQ(hits(search(dir.path(), "*", "")), hits(search(dir.path(), "*")));
  EXPECT_EQ(hits(search(dir.path(), "*.txt", "ÄRGER")), (std::vector<std::string>{"utf8.txt", "match-folder/inner.txt"}));
}

TEST_F(FsSearch, ProgressForTheFirstFolderAndEverySixteenthAfterIt) {
  for (int i = 0; i < 39; ++i) fs::create_directory(dir.path() / ("d" + std::to_string(100 + i)));
  const Reply reply = search(dir.path(), "d10*");
  ASSERT_TRUE(reply.ok()) << testing::failure_text(reply.failure());
  const auto messages = progress_messages();
  ASSERT_EQ(messages.size(), 3u);
  Json first = Json::object();
  first["dir"] = components_of(dir.path());
  first["hits"] = 0;
  EXPECT_EQ(messages[0], first);
  // Subfolders with greater names go first: folder 17 is the 16th subfolder from the top, d123.
  EXPECT_EQ(messages[1]["dir"].back(), "d123");
  EXPECT_EQ(messages[1]["hits"], 10);
  EXPECT_EQ(messages[2]["dir"].back(), "d107");

  // A file as the start folder: no hits, one message.
  touch(dir.path() / "file");
  EXPECT_TRUE(search(dir.path() / "file", "*").json().empty());
  EXPECT_EQ(progress_messages().size(), 1u);
}

TEST_F(FsSearch, TheHitListEndsAtThreeThousand) {
  touch(dir.path() / "sub" / "below");
  for (int i = 0; i < 3005; ++i) ::close(::creat((dir.path() / ("f" + std::to_string(i))).c_str(), 0600));
  const Reply reply = search(dir.path(), "*");
  EXPECT_EQ(reply.json().size(), 3000u);
  EXPECT_EQ(hits(reply).back(), "f994");  // the 3000th name in byte order; "sub" is never reached
}

TEST_F(FsSearch, ACancelAnswersWhatWasFoundWithoutAnError) {
  touch(dir.path() / "a");
  EXPECT_TRUE(harness.call("fs_cancel", {{"op", 4}}).ok());
  const Reply reply = search(dir.path(), "*", nullptr, 4);
  EXPECT_EQ(reply.body_text(), "[]");
  EXPECT_TRUE(progress_messages().empty());
  EXPECT_FALSE(harness.state->op_registry.contains(4));
}

}  // namespace
}  // namespace qv
