// fs_du of /usr against `du -sb /usr`.
#include "bench_support.h"

int main() {
  using namespace qv::bench;
  BridgeRunner runner;
  qv::Json args = location_of("/usr");
  args["op"] = 1;
  std::string answer;
  const auto ours = [&] {
    const qv::Reply reply = runner.call("fs_du", args);
    if (!reply.ok()) throw std::runtime_error(qv::json_text(reply.failure().json()));
    answer = reply.body_text();
  };
  ours();  // warms the inode caches for both sides
  const double ours_best = best_of(3, ours);
  const double du_best = best_of(3, [] { run_shell_peer("du -sb /usr > /dev/null"); });
  std::printf("fs_du /usr: %s\n", answer.c_str());
  print_ratio("fs_du", ours_best, "du -sb", du_best, 1.5);
  return 0;
}
