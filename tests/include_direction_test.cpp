// The layers of the core and the archiver, read from the sources: every include between folders must follow one
// of the allowed edges below, and no files may include each other in a circle. A folder of dorvex/src and src/
// counts with its subfolders; dorvex's public folder (dorvex/include), its base library (dorvex/base) and
// deflate_rebuild each count as one folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QV_SOURCE_DIR;

// The trees whose folders are checked: those whose every subfolder is a layer, and those that are one layer.
const std::vector<std::string> kLayeredTrees = {"src", "dorvex/src"};
const std::vector<std::string> kWholeTrees = {"dorvex/include", "dorvex/base", "dorvex/deflate_rebuild"};
// The folders the compiler searches for a quoted include after the including file's own. Their names do not
// overlap, so the order does not matter.
const std::vector<std::string> kIncludeRoots = {"src", "dorvex/include", "dorvex/base/include", "dorvex/src",
                                                "dorvex/deflate_rebuild"};
// Tests and fuzz targets sit above the libraries they exercise and are not layers of them.
const std::set<std::string> kNotLayers = {"tests", "fuzz"};

struct Edge {
  const char* from;
  const char* to;
};

// Everything a folder may include besides itself. Bottom first: dorvex's base library is the lowest layer,
// which every layer of the core may use as well; dorvex's public folder rests on it alone, and of dorvex only
// src/lib sees the public folder, never what lies behind it.
constexpr Edge kAllowed[] = {
    {"dorvex/include", "dorvex/base"},
    {"dorvex/src/util", "dorvex/include"},
    {"dorvex/src/util", "dorvex/base"},
    {"dorvex/src/bits", "dorvex/src/util"},
    {"dorvex/src/nac", "dorvex/src/bits"},
    {"dorvex/src/nac", "dorvex/src/util"},
    {"dorvex/src/media", "dorvex/src/nac"},
    {"dorvex/src/media", "dorvex/src/util"},
    {"dorvex/src/media", "dorvex/include"},
    {"dorvex/src/engine", "dorvex/src/util"},
    {"dorvex/src/engine", "dorvex/include"},
    {"dorvex/src/crypto", "dorvex/src/util"},
    {"dorvex/src/crypto", "dorvex/include"},
    {"dorvex/src/crypto", "dorvex/base"},
    {"dorvex/src/recomp", "dorvex/deflate_rebuild"},
    {"dorvex/src/recomp", "dorvex/src/media"},
    {"dorvex/src/recomp", "dorvex/src/util"},
    {"dorvex/src/recomp", "dorvex/include"},
    {"dorvex/src/archive", "dorvex/src/crypto"},
    {"dorvex/src/archive", "dorvex/src/engine"},
    {"dorvex/src/archive", "dorvex/src/media"},
    {"dorvex/src/archive", "dorvex/src/recomp"},
    {"dorvex/src/archive", "dorvex/src/util"},
    {"dorvex/src/archive", "dorvex/include"},
    {"dorvex/src/archive", "dorvex/base"},
    {"src/common", "dorvex/base"},
    {"src/platform", "src/common"},
    {"src/platform", "dorvex/base"},
    {"src/drives", "src/common"},
    {"src/drives", "src/platform"},
    {"src/fsops", "src/common"},
    {"src/fsops", "src/platform"},
    {"src/fsops", "src/drives"},
    {"src/fsops", "dorvex/base"},
    {"src/lib", "src/common"},
    {"src/lib", "src/platform"},
    {"src/lib", "src/drives"},
    {"src/lib", "src/fsops"},
    {"src/lib", "dorvex/include"},
    {"src/lib", "dorvex/base"},
    {"src/shell", "src/common"},
    {"src/shell", "src/platform"},
    {"src/shell", "src/fsops"},
    {"src/shell", "src/lib"},
    {"src/shell", "dorvex/base"},
};

struct SourceFile {
  fs::path path;  // relative to the root
  std::string folder;
  std::string unit;  // the folder and the name without extension: a header and its .cpp are one unit
  std::vector<std::string> includes;
};

std::string generic(const fs::path& path) { return path.lexically_normal().generic_string(); }

// The checked folder a file belongs to: the layered tree's folder it lies in, or the whole tree.
std::optional<std::string> folder_of(const fs::path& relative) {
  const std::string text = generic(relative);
  for (const std::string& tree : kWholeTrees) {
    if (text.starts_with(tree + "/")) return tree;
  }
  for (const std::string& tree : kLayeredTrees) {
    if (!text.starts_with(tree + "/")) continue;
    const fs::path inside = fs::path(text.substr(tree.size() + 1));
    if (std::distance(inside.begin(), inside.end()) < 2) return std::nullopt;  // a file at the tree's top
    return tree + "/" + inside.begin()->string();
  }
  return std::nullopt;
}

std::vector<std::string> quoted_includes(const fs::path& file) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> found;
  std::ifstream in(file);
  std::string line;
  std::smatch match;
  while (std::getline(in, line)) {
    if (std::regex_search(line, match, kInclude)) found.push_back(match[1]);
  }
  return found;
}

std::vector<SourceFile> library_sources() {
  std::vector<SourceFile> files;
  std::vector<std::string> trees = kLayeredTrees;
  trees.insert(trees.end(), kWholeTrees.begin(), kWholeTrees.end());
  for (const std::string& tree : trees) {
    for (auto it = fs::recursive_directory_iterator(kRoot / tree); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && kNotLayers.contains(it->path().filename().string())) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string extension = it->path().extension().string();
      if (!it->is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      const fs::path relative = it->path().lexically_relative(kRoot);
      const auto folder = folder_of(relative);
      if (!folder) continue;
      const std::string unit = generic(relative.parent_path() / relative.stem());
      files.push_back({relative, *folder, unit, quoted_includes(it->path())});
    }
  }
  return files;
}

// Where the compiler finds a quoted include of `from`: beside it, else in the include roots.
std::optional<fs::path> resolve(const fs::path& from, const std::string& include) {
  std::vector<fs::path> candidates = {from.parent_path() / include};
  for (const std::string& root : kIncludeRoots) candidates.push_back(fs::path(root) / include);
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(kRoot / candidate)) return candidate.lexically_normal();
  }
  return std::nullopt;
}

bool allowed(const std::string& from, const std::string& to) {
  return from == to || std::any_of(std::begin(kAllowed), std::end(kAllowed),
                                   [&](const Edge& edge) { return from == edge.from && to == edge.to; });
}

// Why `file` may not include `include`, or nothing when it may.
std::optional<std::string> refusal(const fs::path& file, const std::string& include) {
  const auto target = resolve(file, include);
  if (!target) return "no file of the libraries";
  const auto from = folder_of(file);
  const auto to = folder_of(*target);
  if (from && to && allowed(*from, *to)) return std::nullopt;
  return (from ? *from : generic(file)) + " -> " + (to ? *to : generic(*target)) + " is not allowed";
}

using Graph = std::map<std::string, std::set<std::string>>;

// One circle of the graph as "a -> b -> ... -> a", or nullopt when there is none.
std::optional<std::string> find_circle(const Graph& graph) {
  enum class Mark { unseen, open, done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> trail;
  std::optional<std::string> circle;
  const std::function<void(const std::string&)> visit = [&](const std::string& node) {
    marks[node] = Mark::open;
    trail.push_back(node);
    const auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (circle) break;
        if (marks[next] == Mark::open) {
          std::string text;
          for (auto at = std::find(trail.begin(), trail.end(), next); at != trail.end(); ++at) text += *at + " -> ";
          circle = text + next;
        } else if (marks[next] == Mark::unseen) {
          visit(next);
        }
      }
    }
    trail.pop_back();
    marks[node] = Mark::done;
  };
  for (const auto& [node, edges] : graph) {
    if (marks[node] == Mark::unseen && !circle) visit(node);
  }
  return circle;
}

TEST(IncludeDirection, TheAllowedEdgesThemselvesRunOneWay) {
  Graph folders;
  for (const Edge& edge : kAllowed) folders[edge.from].insert(edge.to);
  const auto circle = find_circle(folders);
  EXPECT_FALSE(circle) << *circle;
}

TEST(IncludeDirection, EveryIncludeFollowsAnAllowedEdge) {
  const std::vector<SourceFile> files = library_sources();
  ASSERT_GT(files.size(), 300u) << "the sources were not found under " << kRoot;
  for (const SourceFile& file : files) {
    for (const std::string& include : file.includes) {
      const auto why = refusal(file.path, include);
      EXPECT_FALSE(why) << file.path << " includes \"" << include << "\": " << *why;
    }
  }
}

TEST(IncludeDirection, TheCoreSeesOnlyTheArchiversPublicFolderAndBase) {
  struct Case {
    const char* file;
    const char* include;
    bool allowed;
  };
  const Case cases[] = {
      {"src/lib/archive_index.cpp", "dorvex/read_archive.h", true},
      {"src/lib/archive_index.cpp", "base/unique_fd.h", true},
      {"src/lib/archive_index.cpp", "archive/record_reader.h", false},
      {"src/lib/archive_index.cpp", "engine/engine_spec.h", false},
      {"src/lib/archive_index.cpp", "util/error_mapping.h", false},
      {"src/fsops/part_file.cpp", "base/temporary_name.h", true},
      {"src/fsops/part_file.cpp", "dorvex/create_archive.h", false},
      {"dorvex/include/dorvex/read_archive.h", "archive/container.h", false},
      {"dorvex/base/src/utf8.cpp", "dorvex/io_error.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!refusal(c.file, c.include), c.allowed) << c.file << " includes \"" << c.include << "\"";
  }
}

TEST(IncludeDirection, NoFilesIncludeEachOtherInACircle) {
  Graph units;
  for (const SourceFile& file : library_sources()) {
    units[file.unit];
    for (const std::string& include : file.includes) {
      const auto target = resolve(file.path, include);
      if (!target) continue;  // reported by the test above
      const std::string unit = generic(target->parent_path() / target->stem());
      if (unit != file.unit) units[file.unit].insert(unit);
    }
  }
  const auto circle = find_circle(units);
  EXPECT_FALSE(circle) << *circle;
}

}  // namespace
}  // namespace qv
