/*
 * Answers, for each local mount root, whether it is a folder. Each new question runs on a detached
 * thread, and answers are shared by mount identity through Question objects. The caller waits on
 * each one only until its deadline. Questions live in questions_ between listings, so a slow mount
 * keeps its first deadline instead of being asked anew.
 */
#include "drives/mount_probes.h"

#include <condition_variable>
#include <system_error>
#include <thread>

namespace qv {

struct MountProbes::Question {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<bool> folder;
  Clock::time_point deadline;
};

// Mounts with the same identity share one question. new_questions holds positions in `questions`,
// which match positions in `mounts` because each mount pushes exactly once.
std::vector<std::optional<bool>> MountProbes::folders(Platform& platform, const std::vector<MountRoot>& mounts) {
  std::vector<std::shared_ptr<Question>> questions;
  std::vector<std::size_t> new_questions;
  {
    const std::lock_guard lock(mutex_);
    std::map<std::string, std::shared_ptr<Question>> kept;
    for (const MountRoot& mount : mounts) {
      auto& question = kept[mount.identity];
      if (!question) {
        const auto known = questions_.find(mount.identity);
        if (known != questions_.end()) {
          question = known->second;
        } else {
          question = std::make_shared<Question>();
          question->deadline = Clock::now() + patience_;
          new_questions.push_back(questions.size());
        }
      }
      questions.push_back(question);
    }
    // Swapping in `kept` forgets the questions of mounts this listing no longer names.
    questions_.swap(kept);
  }
  for (const std::size_t index : new_questions) {
    const std::shared_ptr<Question>& question = questions[index];
    try {
      // The thread holds its own shared_ptr, so the Question outlives a caller that stopped
      // waiting. It holds `platform` only by reference.
      std::thread([&platform, path = mounts[index].path, question] {
        const bool folder = platform.is_directory(path);
        const std::lock_guard lock(question->mutex);
        question->folder = folder;
        question->answered.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to ask on: the mount goes unlisted this time and is asked again by the next listing.
      {
        const std::lock_guard lock(question->mutex);
        // A deadline of now makes the wait below return at once with no answer.
        question->deadline = Clock::now();
      }
      const std::lock_guard lock(mutex_);
      questions_.erase(mounts[index].identity);
    }
  }
  std::vector<std::optional<bool>> answers;
  for (const auto& question : questions) {
    std::unique_lock lock(question->mutex);
    // A reused question whose deadline has passed answers at once, with its answer or nullopt.
    question->answered.wait_until(lock, question->deadline, [&] { return question->folder.has_value(); });
    answers.push_back(question->folder);
  }
  return answers;
}

}  // namespace qv
