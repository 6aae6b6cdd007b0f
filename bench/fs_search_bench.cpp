// fs_search by name against `find -iname` over /usr, and by content against `grep -rli` of the same needle over
// one tree (argument 1, else /usr/share/doc), with and without hits, with needles beyond ASCII and Greek ones whose
// sigma has three spellings, and over 50,000 small files of mixed text (argument 2 changes the count). The name
// search stops at its 3000-hit cap on most machines, so a second pair walks the whole tree with a pattern that
// matches nothing, which is the fair one. Content hits are checked against grep's (in a UTF-8 locale), less what
// the search leaves alone by design (files of 8 MiB and more).
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>

#include <qv_contract/core_limits.h>

#include "bench_support.h"

namespace {

using namespace qv::bench;

class Searcher {
 public:
  // The hits of one search, as absolute paths.
  std::vector<std::string> search(const std::string& tree, const std::string& pattern, const qv::Json& needle) {
    qv::Json args = location_of(tree);
    args["pattern"] = pattern;
    args["needle"] = needle;
    args["op"] = 1;
    args["progress"] = {{qv::kChannelKey, 1}};
    const qv::Reply reply = runner_.call("fs_search", args);
    if (!reply.ok()) throw std::runtime_error(qv::json_text(reply.failure().json()));
    std::vector<std::string> hits;
    for (const qv::Json& hit : reply.json()) {
      std::string path;
      for (const qv::Json& component : hit["path"]) path += "/" + component.get<std::string>();
      hits.push_back(path);
    }
    return hits;
  }
  std::size_t messages() const { return runner_.messages(); }

 private:
  BridgeRunner runner_;
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// grep's exit status 1 only says that nothing was found.
std::string grep_line(const std::string& tree, const std::string& needle, const std::string& output) {
  return "LC_ALL=C.UTF-8 grep -rli -e " + quoted(needle) + " " + quoted(tree) + " > " + output + "; [ $? -le 1 ]";
}

// grep's list of files, less those of 8 MiB and more, sorted.
std::vector<std::string> grep_hits(const std::string& listing) {
  std::vector<std::string> hits;
  std::ifstream in(listing);
  for (std::string path; std::getline(in, path);) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) == 0 && static_cast<std::uint64_t>(facts.st_size) < qv::kSearchContentBytes) {
      hits.push_back(path);
    }
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

void content_row(Searcher& searcher, const std::string& tree, const std::string& needle, const ScratchDir& scratch) {
  const std::string listing = (scratch.path() / "grep.txt").string();
  std::vector<std::string> ours;
  const double ours_s = best_of(3, [&] { ours = searcher.search(tree, "*", needle); });
  const double grep_s = best_of(3, [&] { run_shell_peer(grep_line(tree, needle, listing)); });
  std::sort(ours.begin(), ours.end());
  const std::vector<std::string> theirs = grep_hits(listing);
  std::printf("fs_search \"%s\" in %s: %zu hits, grep -rli: %zu below 8 MiB, %s\n", needle.c_str(), tree.c_str(),
              ours.size(), theirs.size(), ours == theirs ? "identical" : "DIFFERENT");
  const std::string what = "fs_search needle \"" + needle + "\"";
  const std::string peer = "grep -rli \"" + needle + "\"";
  print_ratio(what.c_str(), ours_s, peer.c_str(), grep_s, 2.0);
}

// `count` files of 0.2 to 4 KB in folders of 100: lines of words, mostly English, some in other scripts. About
// one file in a hundred holds "café" and one in a hundred "привет", each in one of three cases, so that searches
// for them walk the whole tree (the hits stay below the cap).
void make_small_files(const std::filesystem::path& root, std::size_t count) {
  static constexpr std::array<const char*, 16> kWords = {
      "the",    "file",  "manager", "copies", "a",   "version", "of",    "text",
      "Straße", "naïve", "über",    "кофе",   "мир", "οδός",    "σοφία", "日本語"};
  static constexpr std::array<const char*, 6> kMarks = {"café", "Café", "CAFÉ", "привет", "Привет", "ПРИВЕТ"};
  std::mt19937 random(84);
  const auto pick = [&](std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random); };
  for (std::size_t i = 0; i < count; ++i) {
    const std::filesystem::path folder = root / ("d" + std::to_string(i / 100));
    if (i % 100 == 0) std::filesystem::create_directories(folder);
    std::string text;
    const std::size_t size = 200 + pick(3800);
    while (text.size() < size) {
      text += kWords[pick(10) < 9 ? pick(8) : 8 + pick(8)];
      text += pick(12) == 0 ? '\n' : ' ';
    }
    if (i % 97 == 0) text.insert(text.size() / 2, std::string(" ") + kMarks[pick(3)] + " ");
    if (i % 89 == 5) text.insert(text.size() / 3, std::string(" ") + kMarks[3 + pick(3)] + " ");
    std::ofstream(folder / ("f" + std::to_string(i) + ".txt"), std::ios::binary) << text;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Searcher searcher;
  std::size_t hits = 0;
  std::size_t none = 0;
  const auto count = [&](const std::string& pattern, std::size_t& found) {
    found = searcher.search("/usr", pattern, nullptr).size();
  };
  count("*.h", hits);  // warms the folder caches for both sides
  run_shell_peer("find /usr -iname '*.h' > /dev/null");

  const double capped = best_of(3, [&] { count("*.h", hits); });
  const double find_h = best_of(3, [&] { run_shell_peer("find /usr -iname '*.h' > /dev/null"); });
  const double whole = best_of(3, [&] { count("*.qv-none", none); });
  const double find_none = best_of(3, [&] { run_shell_peer("find /usr -iname '*.qv-none' > /dev/null"); });
  std::printf("fs_search \"*.h\" over /usr: %zu hits (the cap is 3000), %zu progress messages in all runs\n", hits,
              searcher.messages());
  print_ratio("fs_search \"*.h\" (ends at the cap)", capped, "find -iname '*.h'", find_h, 1.5);
  print_ratio("fs_search whole tree, no hits", whole, "find -iname '*.qv-none'", find_none, 1.5);

  const std::string tree = argc > 1 ? argv[1] : "/usr/share/doc";
  const ScratchDir scratch;
  run_shell_peer(grep_line(tree, "license", "/dev/null"));  // the tree's files into the page cache
  content_row(searcher, tree, "license", scratch);
  content_row(searcher, tree, "qv-found-nowhere", scratch);
  content_row(searcher, tree, "für", scratch);  // beyond ASCII: every spelling of "ü" is looked at
  content_row(searcher, tree, "λογος", scratch);  // Greek, with a sigma: found nowhere
  content_row(searcher, tree, "Σ", scratch);      // every spelling of sigma counts

  const std::size_t small_files = argc > 2 ? std::stoul(argv[2]) : 50'000;
  const ScratchDir small;
  make_small_files(small.path(), small_files);
  std::printf("%zu small files in %s\n", small_files, small.path().c_str());
  for (const char* needle : {"café", "ПРИВЕТ", "λογος", "qv-found-nowhere"}) {
    content_row(searcher, small.path().string(), needle, scratch);
  }
  return 0;
}
