#include "archive/text_sample.h"

#include <fcntl.h>

#include "base/unique_fd.h"
#include "dorvex/io_error.h"
#include "util/file_io.h"

namespace dorvex {
namespace {

// Appends the file's bytes from its start until its end or until the sample holds limit bytes.
void append_file(const SourceEntry& entry, std::vector<std::uint8_t>& sample, std::size_t limit) {
  const int raw = open_source_file(entry);
  if (raw < 0) return;
  const UniqueFd fd(raw);
  while (sample.size() < limit) {
    const std::size_t start = sample.size();
    sample.resize(limit);
    std::size_t got = 0;
    try {
      got = read_some(fd.get(), std::span(sample).subspan(start));
    } catch (const IoError&) {
      got = 0;  // what was read before stays in the sample
    }
    sample.resize(start + got);
    if (got == 0) return;
  }
}

}  // namespace

std::vector<std::uint8_t> collect_text_sample(const std::vector<std::size_t>& group,
                                              const std::vector<SourceEntry>& entries) {
  std::vector<std::uint8_t> sample;
  sample.reserve(4 * kTextSampleQuarter);
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    const std::size_t limit = sample.size() + kTextSampleQuarter;
    for (std::size_t i = quarter * group.size() / 4; i < group.size() && sample.size() < limit; ++i) {
      append_file(entries[group[i]], sample, limit);
    }
  }
  return sample;
}

}  // namespace dorvex
