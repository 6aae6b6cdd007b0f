// quorvastile-serve with one extra command for the end-to-end tests: `test_channel` {count, progress}
// sends `count` numbered messages on the channel and then answers `count`.
#include <vector>

#include "shell/serve_run.h"

namespace {

qv::BlockingJob test_channel(const qv::CoreContext&, const qv::CommandArgs& args) {
  const std::uint64_t count = args.optional_count("count").value_or(0);
  const qv::ChannelSender progress = args.channel("progress");
  return [count, progress] {
    for (std::uint64_t i = 0; i < count; ++i) progress.send(qv::Json(i));
    return qv::Reply::value(qv::Json(count));
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<qv::CommandRow> table(qv::command_table().begin(), qv::command_table().end());
  table.push_back({"test_channel", nullptr, test_channel});
  return qv::run_loopback(argc, argv, table);
}
