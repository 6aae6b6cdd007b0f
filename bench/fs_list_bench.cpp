// fs_list of a folder of 100,000 files, JSON text included, against find printing name, size and time.
#include <unistd.h>

#include "bench_support.h"

int main() {
  using namespace qv::bench;
  constexpr int kFiles = 100'000;
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "many";
  std::filesystem::create_directory(folder);
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = (folder / ("file-" + std::to_string(i) + ".txt")).string();
    ::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0644));
  }

  BridgeRunner runner;
  const qv::Json args = {{"drive", "C"}, {"path", components_of(folder)}};
  std::size_t entries = 0;
  std::size_t text_size = 0;
  const double ours = best_of(5, [&] {
    const qv::Reply reply = runner.call("fs_list", args);
    if (!reply.ok()) throw std::runtime_error(qv::json_text(reply.failure().json()));
    entries = reply.json().at("names").size();
    text_size = reply.body_text().size();
  });
  const double theirs =
      best_of(5, [&] { run_peer({"find", folder.string(), "-maxdepth", "1", "-printf", "%f %s %T@\\n"}); });
  std::printf("fs_list: %zu entries, %zu bytes of JSON\n", entries, text_size);
  print_ratio("fs_list", ours, "find -maxdepth 1 -printf", theirs, 2.0);
  return 0;
}
