#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unicode/unistr.h>

#include "fsops/content_tests.h"
#include "fsops/lowering_sources.h"
#include "fsops/needle_finder.h"
#include "fsops/search.h"
#include "fsops/unicode_text.h"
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

TEST_F(FsSearch, NeedlesAreMatchedAsLowerCasingTheWholeTextWould) {
  const struct {
    std::string content;
    std::string needle;
    bool found;
  } cases[] = {
      {"O\u212A", "ok", true},                  // the Kelvin sign lower-cases to "k"
      {"k", "\u212A", true},                    // and so does a needle typed with it
      {"\u212A\u212A\u212A\u212A\u212A\u212A", "kkkkkk", true},  // three bytes for each one of the needle
      {"\u212B\u212B\u212B\u212B", "åååå", true},
      {"a \xE2\x84 b", "k", false},             // a Kelvin sign cut short is U+FFFD
      {"\u0130", "i", true},                    // "İ" lower-cases to "i" and a combining dot
      {"\u0130", "\u0307", true},
      {"D\u0130YAR", "diyar", false},
      {"D\u0130YAR", "di\u0307yar", true},
      {"\u1E9E", "ß", true},                    // capital sharp s
      {"ß", "ss", false},
      {"\u212B", "å", true},                    // the Angstrom sign
      {"CAFÉ", "café", true},
      {"CAFE\u0301", "café", false},            // no normalisation
      {"ΟΔΟΣ", "ος", true},                      // a capital sigma ends a word as a final sigma
      {"ΟΔΟΣ", "οσ", false},
      {"ΟΔΟΣΑ", "οσ", true},
      {"ΟΔΟΣΑ", "ος", false},
      {"οδος", "ΟΔΟΣ", true},
      {"a\xC3" "b", "a\uFFFDb", true},           // broken sequences are U+FFFD
      {"\xFF\xFE", "\uFFFD\uFFFD", true},
      {"\xF0\x9F\x98!", "\uFFFD!", true},        // one U+FFFD for a sequence cut short
      {"\xF0\x9F\x98!", "\uFFFD\uFFFD!", false},
      {"clean text", "\uFFFD", false},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string name = "case" + std::to_string(number++);
    touch(dir.path() / name, c.content);
    EXPECT_EQ(found_in(name, c.needle), c.found) << name << ": " << c.needle;
  }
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

// The needle finder fed random texts full of case-mapping oddities and broken sequences, in random pieces as a
// file arrives, against lower-casing the whole text.
TEST(NeedleFinder, AgreesWithLowerCasingTheWholeTextForAnyPieces) {
  const std::vector<std::string> parts = {
      "a", "k", "K", "i", "I", "s", "S", " ", ".", "o", "O", "\u212A", "\u0130", "\u0131", "\u0307", "\u03A3",
      "\u03C3", "\u03C2", "\u039F", "\u1E9E", "ß", "É", "é", "\u212B", "å", "\uFFFD", "\xC3", "\xE2\x84", "\x84\xAA",
      "\xFF", "\xF0\x9F\x98", "\xED\xA0\x80", "\xC0\xAF", "------------------------"};
  const std::vector<std::string> needles = {"k",      "ok",      "i",       "i\u0307", "\u0307", "\u03C3",  "\u03C2",
                                            "o\u03C3", "o\u03C2", "ß",       "é",       "å",       "\uFFFD",
                                            "a\uFFFD", "\uFFFDk", "k\u0131", "\u212A",   "IS",      "\u03A3a"};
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
    const bool whole = lower_case_utf8(text).find(finder.lowered()) != std::string::npos;
    ASSERT_EQ(streamed, whole) << "needle " << finder.lowered() << " in " << ::testing::PrintToString(text);
    found += whole;
  }
  EXPECT_GT(found, 2000);  // both answers are well represented
  EXPECT_LT(found, 18000);
}

// A character missing from the sources would let a search pass over a file that lower-casing matches.
TEST(LoweringSources, NameEveryCharacterThatLowerCasesToAGivenOne) {
  const LoweringSources sources;
  const auto utf8 = [](char32_t c) {
    std::string text;
    icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(text);
    return text;
  };
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // Alone, at the end of a word, between letters and before one: the contexts that lower-casing looks at.
    const std::u32string alone = lower_case_chars(std::u32string_view(&c, 1));
    for (const auto& [before, after] : {std::pair{U"", U""}, std::pair{U"a", U""}, std::pair{U"a", U"a"}, std::pair{U"", U"a"}}) {
      const std::u32string text = before + std::u32string(1, c) + after;
      std::u32string lowered = lower_case_chars(std::u32string_view(text));
      lowered = lowered.substr(std::char_traits<char32_t>::length(before),
                               lowered.size() - std::char_traits<char32_t>::length(before) -
                                   std::char_traits<char32_t>::length(after));
      if (lowered != alone) {
        for (const char32_t x : lowered + alone) ASSERT_TRUE(sources.from_context(x)) << std::hex << static_cast<std::uint32_t>(c);
      }
      if (lowered == std::u32string(1, c)) continue;
      for (const char32_t x : lowered) {
        const std::vector<std::string> found = sources.of(x);
        ASSERT_NE(std::find(found.begin(), found.end(), utf8(c)), found.end()) << std::hex << static_cast<std::uint32_t>(c) << " to " << static_cast<std::uint32_t>(x);
      }
    }
  }
}

}  // namespace
}  // namespace qv
