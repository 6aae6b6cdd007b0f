#include "fsops/crash_notices.h"

#include <mutex>
#include <utility>

namespace qv {
namespace {

struct Notices {
  std::mutex mutex;
  std::vector<CrashNotice> waiting;
  bool unprotected_told = false;
};

Notices& notices() {
  static Notices shared;
  return shared;
}

}  // namespace

void tell(CrashNotice notice) {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  shared.waiting.push_back(std::move(notice));
}

void tell_unprotected(const std::string& target, int error) {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  // A journal that cannot be written stays so for every later write: one word about it is enough.
  if (std::exchange(shared.unprotected_told, true)) return;
  shared.waiting.push_back({target, FsError::unprotected(error)});
}

void journal_works() {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  shared.unprotected_told = false;
}

std::vector<CrashNotice> take_crash_notices() {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  return std::exchange(shared.waiting, {});
}

}  // namespace qv
