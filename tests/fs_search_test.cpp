#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>


#include "fsops/content_tests.h"
#include "fsops/folding_sources.h"
#include "fsops/needle_finder.h"
#include "fsops/search.h"
#include "fsops/unicode_text.h"
#include "support/command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::components_of;
using Call = testing::FaultyFileSystem::Call;

constexpr std::uint32_t kChannel = 77;

// Whether grep (in a UTF-8 locale) or ripgrep, given as `tool`, finds the text `needle` in `file` in any case.
bool peer_finds(const char* tool, const std::string& needle, const fs::path& file) {
  std::vector<std::string> argv = {tool, "-Fqi", "-e", needle, file.string()};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  char locale[] = "LC_ALL=C.UTF-8";
  char* environment[] = {locale, nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, tool, nullptr, nullptr, args.data(), environment) != 0) {
    throw std::runtime_error(std::string("cannot start ") + tool);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error(std::string(tool) + " failed");
  return WEXITSTATUS(status) == 0;
}

class FsSearch : public testing::CommandTest {
 protected:
  Reply search(const fs::path& start, const std::string& pattern, const Json& needle = nullptr, std::uint32_t op = 1) {
    harness.received.clear();
    return call_at("fs_search", start,
                   {{"pattern", pattern}, {"needle", needle}, {"op", op}, {"progress", {{kChannelKey, kChannel}}}});
  }

  // The hits as paths below the temporary folder, "name/" for folders.
  std::vector<std::string> hits(const Reply& reply) { return hits(reply.json()); }
  std::vector<std::string> hits(const Json& answer) {
    std::vector<std::string> found;
    const std::size_t skip = components_of(dir.path()).size();
    for (const Json& hit : answer) {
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

  // Whether a search for `needle` in the one file `name` of the temporary folder finds it.
  bool found_in(const std::string& name, const std::string& needle) {
    const Reply reply = search(dir.path(), name, needle);
    EXPECT_TRUE(reply.ok()) << testing::failure_text(reply.failure());
    return !reply.json().empty();
  }

  // Folders d100 to d139, searched from d139 down (folders 2 to 41 of the walk). Each holds "a-large", larger
  // than a piece and without the needle "Needle", so that the small files after it are done reading first;
  // every third folder "b-small" with it, every fifth "c-late" with it at the end of a larger file.
  std::vector<std::string> numbered_tree_with_needles() {
    const std::string filler(kContentPieceBytes + 5000, '-');
    std::vector<std::string> expected;
    for (int i = 139; i >= 100; --i) {
      const std::string folder = "d" + std::to_string(i);
      touch(dir.path() / folder / "a-large", filler);
      if (i % 3 == 0) {
        touch(dir.path() / folder / "b-small", "a NEEDLE");
        expected.push_back(folder + "/b-small");
      }
      if (i % 5 == 0) {
        touch(dir.path() / folder / "c-late", filler + filler + "needle");
        expected.push_back(folder + "/c-late");
      }
    }
    return expected;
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
    std::ofstream(dir.path() / name, std::ios::in | std::ios::out | std::ios::binary).seekp(size - 8) << "Tail END";
  }
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(hits(search(dir.path(), "*", "ärger")),
            (std::vector<std::string>{"below-limit", "utf8.txt", "match-folder/inner.txt"}));
  EXPECT_EQ(hits(search(dir.path(), "*", "straße")), (std::vector<std::string>{}));
  EXPECT_EQ(hits(search(dir.path(), "*", "STRASSE")), (std::vector<std::string>{"utf8.txt"}));
  EXPECT_EQ(hits(search(dir.path(), "*", "tail end")), (std::vector<std::string>{"below-limit"}));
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
  touch(dir.path() / "sub" / "below", "x");
  for (int i = 0; i < 3005; ++i) touch(dir.path() / ("f" + std::to_string(i)), "x");
  for (const Json& needle : {Json(nullptr), Json("X")}) {
    const Reply reply = search(dir.path(), "*", needle);
    ASSERT_EQ(reply.json().size(), 3000u) << needle;
    EXPECT_EQ(hits(reply).back(), "f994") << needle;  // the 3000th name in byte order; "sub" is never reached
  }
}

TEST_F(FsSearch, ACancelAnswersWhatWasFoundWithoutAnError) {
  touch(dir.path() / "a");
  EXPECT_TRUE(harness.call("fs_cancel", {{"op", 4}}).ok());
  const Reply reply = search(dir.path(), "*", nullptr, 4);
  EXPECT_EQ(reply.body_text(), "[]");
  EXPECT_TRUE(progress_messages().empty());
  EXPECT_FALSE(harness.state->op_registry.contains(4));
}

TEST_F(FsSearch, AMatchIsFoundWhereverItFallsAgainstTheReadPieces) {
  // Each needle is written in capitals or with a spelling beyond ASCII, starting at places around the end of the
  // first piece read (and past the end of the second); the broken variant has one character changed.
  const struct {
    const char* kind;
    const char* needle;
    std::string written;
    std::string broken;
  } kinds[] = {
      {"ascii", "needle", "NeedLE", "NeedXE"},
      {"kelvin", "kelvin", "\u212AELVIN", "\u212AELVXN"},
      {"umlaut", "ärger", "ÄRGER", "ÄRGXR"},
      {"sigma", "οδος", "ΟΔΟΣ", "ΟΔΧΣ"},
      {"long-s", "misses", "MIſſES", "MIſſXS"},
  };
  const std::size_t piece = kContentPieceBytes;
  const std::vector<std::size_t> places = {piece - 60, piece - 33, piece - 32, piece - 31, piece - 8, piece - 5,
                                           piece - 3,  piece - 1,  piece,      piece + 1,  2 * piece - 2};
  for (const auto& kind : kinds) {
    std::vector<std::string> expected;
    for (const std::size_t place : places) {
      for (const bool broken : {false, true}) {
        std::string content(2 * piece + 100, '-');
        content.replace(place, kind.written.size(), broken ? kind.broken : kind.written);
        const std::string name = std::string(kind.kind) + (broken ? "-broken-" : "-") + std::to_string(place);
        touch(dir.path() / name, content);
        if (!broken) expected.push_back(name);
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hits(search(dir.path(), std::string(kind.kind) + "-*", kind.needle)), expected) << kind.kind;
  }
}

// Each row's text in a file of its own, searched for its needle by the search, by grep and by ripgrep. Case folds
// one letter to one, as both peers fold it: every sigma is one letter, and nothing becomes two letters (ß is not
// ss). Where the peers part, the search follows Unicode's folding, as ripgrep does: grep also takes the dotless ı
// for i (it has I for capital), and does not take the capital ẞ for ß, nor the Kelvin, Angstrom and Ohm signs
// and the rounded ve in a text for the letters they fold to.
TEST_F(FsSearch, ContentSearchFoldsCaseAsGrepAndRipgrepDo) {
  const std::string across_pieces(kContentPieceBytes - 3, '-');  // ends 3 bytes short of the first piece read
  const struct {
    std::string content;
    std::string needle;
    bool peers_part;
  } cases[] = {
      {"ΟΔΟΣΤΡΩΜΑ", "ΟΔΟΣ", false},  // every sigma is one letter, at the end of a word or not
      {"ΟΔΟΣΤΡΩΜΑ", "οδος", false},
      {"οδος", "σ", false},
      {"οδοσ", "ς", false},
      {"οδος", "Σ", false},
      {"ΟΔΟΣ", "οσ", false},
      {"ΟΔΟΣΑ", "ος", false},
      {"λόγος", "λογος", false},  // no accent is left out
      {"μ", "\u00B5", false},     // the micro sign
      {"\u00B5", "μ", false},
      {"\u00B5", "Μ", false},
      {"s", "\u017F", false},  // the long s
      {"\u017F", "S", false},
      {"\u017Ftop", "stop", false},
      {"\u212A", "k", true},  // the Kelvin sign
      {"O\u212A", "ok", true},
      {"\u212B\u212B\u212B\u212B", "åååå", true},  // the Angstrom sign
      {"\u2126", "ω", true},                       // the Ohm sign
      {"\u1C80", "в", true},                       // the rounded Cyrillic ve
      {"ß", "ss", false},  // no letter becomes two
      {"SS", "ß", false},
      {"\uFB01", "fi", false},  // the ligature fi
      {"\u0130", "i", false},   // the capital dotted I
      {"\u0130", "i\u0307", false},
      {"D\u0130YAR", "di\u0307yar", false},
      {"\u1E9E", "ß", true},  // the capital sharp s
      {"\u0131", "i", true},  // the dotless i
      {"I", "\u0131", true},
      {"CAFÉ", "café", false},
      {"CAFE\u0301", "café", false},  // no normalisation
      {"ПРИВЕТ мир", "привет", false},
      {"The LICENSE file", "license", false},  // ASCII in either case, and nothing more
      {"The LICENSE file", "licence", false},
      {"a_b", "A-B", false},
      {"axb", "a.b", false},
      {"[x]", "[X]", false},
      {across_pieces + "ΟΔΟΣΤΡΩΜΑ", "οδος", false},  // a match across the end of the first piece read
      {across_pieces + "---\u212A", "k", true},
      {across_pieces + "-\u212A", "k", true},
      {across_pieces + "-\u212A", "\u212A", false},
      {across_pieces + "o\u017F-", "O\u017F-", false},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string name = "case" + std::to_string(number++);
    touch(dir.path() / name, c.content);
    const bool grep = peer_finds("grep", c.needle, dir.path() / name);
    const bool ripgrep = peer_finds("rg", c.needle, dir.path() / name);
    ASSERT_EQ(grep != ripgrep, c.peers_part) << name << ": " << c.needle;
    EXPECT_EQ(found_in(name, c.needle), c.peers_part ? ripgrep : grep) << name << ": " << c.needle;
  }
}

// The text is read as UTF-8 with every broken sequence as U+FFFD, which no tool of the kind does alike.
TEST_F(FsSearch, BrokenSequencesAreFoundAsReplacementCharacters) {
  const struct {
    std::string content;
    std::string needle;
    bool found;
  } cases[] = {
      {"a \xE2\x84 b", "k", false},  // a Kelvin sign cut short
      {"a\xC3" "b", "a\uFFFDb", true},
      {"A\xC3" "B", "a\uFFFDb", true},
      {"\xFF\xFE", "\uFFFD\uFFFD", true},
      {"\xF0\x9F\x98!", "\uFFFD!", true},  // one U+FFFD for a sequence cut short
      {"\xF0\x9F\x98!", "\uFFFD\uFFFD!", false},
      {"\xE2\x84\xE2\x84\xAA", "\uFFFDk", true},
      {"clean text", "\uFFFD", false},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string name = "case" + std::to_string(number++);
    touch(dir.path() / name, c.content);
    EXPECT_EQ(found_in(name, c.needle), c.found) << name << ": " << c.needle;
  }
}

// The files a search looks into are read through the file-system seam, so that reads which answer less than asked
// (a pipe, a network file system) can be made here: they must not end a file before the size it was seen with.
TEST_F(FsSearch, AFileIsReadToItsEndWhateverEachReadAnswers) {
  touch(dir.path() / "late", std::string(5000, '-') + "NEEDLE");
  const struct {
    const char* what;
    std::size_t longest_read;  // 0: as asked
    std::vector<testing::FaultyFileSystem::Fault> faults;
    bool found;
  } cases[] = {
      {"reads of at most 1000 bytes", 1000, {}, true},
      {"reads of one byte", 1, {}, true},
      {"a read cut short by a signal", 0, {{Call::read, 1, EINTR}}, true},
      {"a read that fails", 0, {{Call::read, 1, EIO}}, false},
  };
  for (const auto& c : cases) {
    harness.files.fail(c.faults);
    harness.files.shorten_reads(c.longest_read);
    EXPECT_EQ(found_in("late", "needle"), c.found) << c.what;
  }
  harness.files.fail({});
}

TEST_F(FsSearch, HitsAndProgressComeInTheWalksOrderWhileFilesAreReadSideBySide) {
  const std::vector<std::string> expected = numbered_tree_with_needles();
  const Reply reply = search(dir.path(), "*", "needle");
  ASSERT_TRUE(reply.ok()) << testing::failure_text(reply.failure());
  EXPECT_EQ(hits(reply), expected);
  // Folders 17 and 33 of the walk are d124 and d108; the hits before them lie in d139 to d125 and d139 to d109.
  const auto hits_above = [&](int lowest) {
    return std::count_if(expected.begin(), expected.end(), [&](const std::string& hit) {
      return std::stoi(hit.substr(1, 3)) >= lowest;
    });
  };
  const auto messages = progress_messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0]["hits"], 0);
  EXPECT_EQ(messages[1]["dir"].back(), "d124");
  EXPECT_EQ(messages[1]["hits"], hits_above(125));
  EXPECT_EQ(messages[2]["dir"].back(), "d108");
  EXPECT_EQ(messages[2]["hits"], hits_above(109));
}

TEST_F(FsSearch, ACancelDuringAContentSearchAnswersTheHitsBeforeTheNextFolder) {
  const std::vector<std::string> everything = numbered_tree_with_needles();
  const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
  std::size_t messages = 0;
  const SearchRequest request{dir.path().string(), components_of(dir.path()), NamePatterns("*"), "needle"};
  // The cancel comes with the message of folder 17, d124: that folder is still searched, d123 is not.
  const Json reply = search_tree(request, cancel, [&](const Json&) {
    if (++messages == 2) cancel->cancel();
  });
  std::vector<std::string> expected;
  std::copy_if(everything.begin(), everything.end(), std::back_inserter(expected),
               [](const std::string& hit) { return std::stoi(hit.substr(1, 3)) >= 124; });
  EXPECT_EQ(hits(reply), expected);
  EXPECT_EQ(messages, 2u);
}

// The needle finder fed random texts full of case-folding oddities and broken sequences, in random pieces as a
// file arrives, against folding the whole text.
TEST(NeedleFinder, AgreesWithFoldingTheWholeTextForAnyPieces) {
  const std::vector<std::string> parts = {
      "a", "k", "K", "i", "I", "s", "S", " ", ".", "o", "O", "\u212A", "\u0130", "\u0131", "\u0307", "\u03A3",
      "\u03C3", "\u03C2", "\u039F", "\u1E9E", "ß", "É", "é", "\u212B", "å", "\u017F", "\u00B5", "\u03BC", "\u039C",
      "\u1C80", "в", "В", "р", "Р", "\uFFFD", "\xC3", "\xE2\x84", "\x84\xAA", "\xFF", "\xF0\x9F\x98", "\xED\xA0\x80",
      "\xC0\xAF", "------------------------"};
  const std::vector<std::string> needles = {
      "k",   "ok",     "i",      "i\u0307", "\u0307", "\u03C3",  "\u03C2",  "o\u03C3", "o\u03C2", "ß",
      "é",   "å",      "\uFFFD", "a\uFFFD", "\uFFFDk", "k\u0131", "\u212A",  "IS",      "\u03A3a", "\u00B5",
      "s\u00B5", "в", "ВР",     "kSs",     "os\u03C3"};
  std::vector<NeedleFinder> finders;
  for (const std::string& needle : needles) finders.emplace_back(needle);
  std::mt19937 random(7);
  const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    const NeedleFinder& finder = finders[pick(finders.size())];
    std::string text;
    for (std::size_t count = pick(40); count > 0; --count) text += parts[pick(parts.size())];
    std::size_t size = 0;
    std::size_t from = 0;
    bool whole_text = false;
    bool streamed = false;
    for (;;) {
      const bool complete = size == text.size();
      size = std::min(text.size(), size + 1 + pick(24));
      const std::string_view read(text.data(), size);
      if (!whole_text) {
        const std::size_t until = finder.settled(size, complete);
        const NeedleFinder::Verdict verdict = finder.look(read, from, until);
        if (verdict == NeedleFinder::Verdict::kFound) {
          streamed = true;
          break;
        }
        whole_text = verdict == NeedleFinder::Verdict::kWholeText;
        from = until;
      }
      if (complete) {
        streamed = whole_text && finder.whole_text_holds(read);
        break;
      }
    }
    const bool whole = fold_case_utf8(text).find(finder.folded()) != std::string::npos;
    ASSERT_EQ(streamed, whole) << "needle " << finder.folded() << " in " << ::testing::PrintToString(text);
    found += whole;
  }
  EXPECT_GT(found, 2000);  // both answers are well represented
  EXPECT_LT(found, 18000);
}

// A character missing from the sources would let a search pass over a file that folding matches.
TEST(FoldingSources, NameEveryCharacterThatFoldsToAGivenOne) {
  const FoldingSources sources;
  std::size_t changed = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char32_t folded = fold_case(c);
    const std::vector<std::string> found = sources.of(folded);
    ASSERT_NE(std::find(found.begin(), found.end(), utf8_of(c)), found.end()) << std::hex << static_cast<std::uint32_t>(c);
    changed += folded != c;
  }
  EXPECT_GT(changed, 1000u);  // the case data is there
}

}  // namespace
}  // namespace qv
