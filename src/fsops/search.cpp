#include "fsops/search.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <thread>

#include "common/name_escape.h"
#include "fsops/content_tests.h"
#include "fsops/folder_walk.h"

namespace qv {
namespace {

constexpr std::uint64_t kProgressEvery = 16;
// Files are read side by side by a few threads; more only fight over the same disk and memory.
constexpr unsigned kMostContentThreads = 4;
// How far the walk may run ahead of the answer, in content tests and in steps of any kind.
constexpr std::size_t kTestsAhead = 64;
constexpr std::size_t kStepsAhead = 4096;

// A folder still to be searched, opened from its parent's descriptor when its turn comes: paths grow past what
// the system takes in one call in deep trees, descriptors never do.
struct PendingFolder {
  std::shared_ptr<const OpenFolder> parent;  // null for the start folder
  FolderEntry entry;                         // as listed in the parent
  std::vector<std::string> components;
};

Json escaped(const std::vector<std::string>& components) {
  Json out = Json::array();
  for (const std::string& component : components) out.push_back(escape_name(component));
  return out;
}

Json hit(const std::vector<std::string>& components, bool is_dir) {
  Json entry = Json::object();
  entry["path"] = escaped(components);
  entry["isDir"] = is_dir;
  return entry;
}

// The answer as a walk of one thread would build it, from the steps of a walk that runs ahead while files are
// tested on other threads: each step is taken in the walk's order once the content tests before it have ended,
// so the hits, the cap, the cancel (tested before each folder) and the progress messages come out the same.
class OrderedAnswer {
 public:
  // `tests` takes the content tests, when there is a needle.
  OrderedAnswer(const CancelFlag& cancel, const std::function<void(Json)>& progress, ContentTests* tests)
      : cancel_(cancel), progress_(progress), tests_(tests) {}

  void add_folder(std::vector<std::string> components) { add({Kind::kFolder, std::move(components), false}); }
  void add_hit(std::vector<std::string> components, bool is_dir) { add({Kind::kHit, std::move(components), is_dir}); }
  void add_test(std::vector<std::string> components, std::shared_ptr<const OpenFolder> folder, std::string name) {
    tests_->queue(std::move(folder), std::move(name));
    ++tests_ahead_;
    add({Kind::kTest, std::move(components), false});
  }

  // Whether the walk has ended: by a cancel, or at the cap of hits.
  bool ended() const { return ended_; }
  // Takes every step left, waiting for its tests, and answers the hits.
  Json finish() {
    while (!ended_ && !steps_.empty()) take_front();
    return std::move(hits_);
  }

 private:
  enum class Kind { kFolder, kHit, kTest };
  struct Step {
    Kind kind;
    std::vector<std::string> components;
    bool is_dir;
  };

  void add(Step step) {
    steps_.push_back(std::move(step));
    while (!ended_ && !steps_.empty() &&
           (steps_.front().kind != Kind::kTest || tests_->oldest_ended() || tests_ahead_ > kTestsAhead ||
            steps_.size() > kStepsAhead)) {
      take_front();
    }
  }

  void take_front() {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    switch (step.kind) {
      case Kind::kFolder:
        if (cancelled(cancel_)) {
          ended_ = true;
          return;
        }
        if (++folders_ % kProgressEvery == 1) {
          Json message = Json::object();
          message["dir"] = escaped(step.components);
          message["hits"] = hits_.size();
          progress_(std::move(message));
        }
        return;
      case Kind::kTest:
        --tests_ahead_;
        if (!tests_->take_oldest()) return;
        break;
      case Kind::kHit:
        break;
    }
    hits_.push_back(hit(step.components, step.is_dir));
    if (hits_.size() >= kSearchHits) ended_ = true;
  }

  const CancelFlag& cancel_;
  const std::function<void(Json)>& progress_;
  ContentTests* tests_;
  std::deque<Step> steps_;
  std::size_t tests_ahead_ = 0;
  Json hits_ = Json::array();
  std::uint64_t folders_ = 0;
  bool ended_ = false;
};

unsigned content_threads() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostContentThreads); }

}  // namespace

Json search_tree(const SearchRequest& request, const CancelFlag& cancel, const std::function<void(Json)>& progress,
                 const std::function<void()>& listed) {
  std::optional<ContentTests> tests;
  if (!request.needle.empty()) tests.emplace(request.needle, content_threads(), request.files);
  OrderedAnswer answer(cancel, progress, tests ? &*tests : nullptr);
  std::vector<PendingFolder> pending{{nullptr, {}, request.start_components}};
  while (!pending.empty()) {
    const PendingFolder folder = std::move(pending.back());
    pending.pop_back();
    answer.add_folder(folder.components);
    // The answer tests the cancel again when it takes this folder, which is where the walk ends for it.
    if (answer.ended() || cancelled(cancel)) break;
    auto opened = folder.parent ? folder.parent->open_child(folder.entry) : OpenFolder::open(request.start_folder);
    if (!std::holds_alternative<OpenFolder>(opened)) continue;
    const auto open_folder = std::make_shared<const OpenFolder>(std::move(std::get<OpenFolder>(opened)));
    FolderListing listing = open_folder->list(OpenFolder::Detail::kKinds);
    if (listed) listed();
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : listing.entries) {
      const auto components = [&] {
        std::vector<std::string> below = folder.components;
        below.push_back(entry.name);
        return below;
      };
      if (request.patterns.matches(entry.name)) {
        if (!tests) {
          answer.add_hit(components(), entry.real_folder);
        } else if (!entry.real_folder) {
          answer.add_test(components(), open_folder, entry.name);
        }
        if (answer.ended()) return answer.finish();
      }
      if (entry.real_folder) pending.push_back({open_folder, entry, components()});
    }
  }
  return answer.finish();
}

}  // namespace qv
