// The test hosts' local files: a file whose name ends in ".held" takes two seconds to open, as a file on a hung
// network mount would. Everything else is the system's.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "shell/local_file.h"

namespace qv::testing {

class HeldLocalFiles final : public LocalFileSource {
 public:
  static constexpr auto kHeldFor = std::chrono::seconds(2);

  std::variant<LocalFile, LocalFileRefusal> open(const std::string& path) override {
    if (path.ends_with(".held")) std::this_thread::sleep_for(kHeldFor);
    return LocalFileSource::open(path);
  }
};

}  // namespace qv::testing
