// The content test of a search: whether a file below the content limit holds the needle (NeedleFinder), run
// on a few threads of its own, so that files are read and scanned side by side while the walk goes on.
// A file is read in pieces, each looked at as it arrives, and no further than a match. A file that cannot
// be opened as a regular file, is a link, or cannot be read holds nothing.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fsops/folder_walk.h"
#include "fsops/needle_finder.h"

namespace qv {

// How much of a file is read, and looked at, at a time.
constexpr std::size_t kContentPieceBytes = 128 * 1024;

class ContentTests {
 public:
  // `needle` as typed, not empty.
  ContentTests(std::string_view needle, unsigned threads);
  // Tests not yet begun are dropped (their futures are never ready); those running are waited for.
  ~ContentTests();
  ContentTests(const ContentTests&) = delete;
  ContentTests& operator=(const ContentTests&) = delete;

  // Queues the test of the entry `name` of `folder`; thread-safe.
  std::future<bool> queue(std::shared_ptr<const OpenFolder> folder, std::string name);

 private:
  struct Test {
    std::shared_ptr<const OpenFolder> folder;
    std::string name;
    std::promise<bool> answer;
  };
  void work();

  const NeedleFinder finder_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Test> tests_;
  bool closing_ = false;
  std::vector<std::jthread> threads_;  // last: they start once everything above is in place
};

}  // namespace qv
