#include "lib/mount_changes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "fsops/io_failure.h"

namespace qv {
namespace {

constexpr auto kSettle = std::chrono::milliseconds(200);

}  // namespace

MountChanges::~MountChanges() {
  {
    const std::lock_guard lock(mutex_);
    if (watch_) watch_->stop();
  }
  if (thread_.joinable()) thread_.join();
}

void MountChanges::wait(Platform& platform, std::optional<std::uint64_t> seen, const Responder& responder,
                        CancelFlag gone) {
  std::unique_lock lock(mutex_);
  if (!watch_ && !unwatchable_) {
    watch_ = platform.watch_mount_table();
    unwatchable_ = !watch_;
    if (watch_) thread_ = std::thread([this, &platform] { run(platform); });
  }
  if (unwatchable_) {
    lock.unlock();
    return responder.reply(Reply::error(io_failure(ENOTSUP)));
  }
  // Asked under the lock the thread answers under: a change is either seen here or answered by the thread.
  const std::uint64_t version = platform.mount_table_version();
  if (!seen || *seen != version) {
    lock.unlock();
    return responder.reply(Reply::value(version));
  }
  // a page loaded again leaves its earlier call behind
  std::erase_if(waiting_, [](const Waiting& call) { return cancelled(call.gone); });
  waiting_.push_back({*seen, responder, std::move(gone)});
}

void MountChanges::run(Platform& platform) {
  while (watch_->wait()) {
    // A change often comes in a burst (a card taken out and the next one put in, a disk's partitions mounted one
    // by one): the page hears of it once, with the table as the burst left it, not of a drive gone for a moment.
    std::this_thread::sleep_for(kSettle);
    std::vector<Waiting> answered;
    std::uint64_t version = 0;
    {
      const std::lock_guard lock(mutex_);
      version = platform.mount_table_version();
      const auto still = std::ranges::partition(waiting_, [&](const Waiting& call) {
        return call.seen == version && !cancelled(call.gone);
      });
      answered.assign(std::make_move_iterator(still.begin()), std::make_move_iterator(still.end()));
      waiting_.erase(still.begin(), still.end());
    }
    for (const Waiting& call : answered) {
      if (!cancelled(call.gone)) call.responder.reply(Reply::value(version));
    }
  }
}

}  // namespace qv
