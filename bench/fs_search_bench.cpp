// fs_search for "*.h" over /usr against `find /usr -iname '*.h'`. The search stops at its 3000-hit cap on most
// machines, so a second pair walks the whole tree with a pattern that matches nothing, which is the fair one.
#include "bench_support.h"

int main() {
  using namespace qv::bench;
  BridgeRunner runner;
  const auto search = [&](const std::string& pattern, std::size_t& hits) {
    qv::Json args = location_of("/usr");
    args["pattern"] = pattern;
    args["needle"] = nullptr;
    args["op"] = 1;
    args["progress"] = {{qv::kChannelKey, 1}};
    const qv::Reply reply = runner.call("fs_search", args);
    if (!reply.ok()) throw std::runtime_error(qv::json_text(reply.failure().json()));
    hits = reply.json().size();
  };
  std::size_t hits = 0;
  std::size_t none = 0;
  search("*.h", hits);  // warms the folder caches for both sides
  run_shell_peer("find /usr -iname '*.h' > /dev/null");

  const double capped = best_of(3, [&] { search("*.h", hits); });
  const double find_h = best_of(3, [&] { run_shell_peer("find /usr -iname '*.h' > /dev/null"); });
  const double whole = best_of(3, [&] { search("*.qv-none", none); });
  const double find_none = best_of(3, [&] { run_shell_peer("find /usr -iname '*.qv-none' > /dev/null"); });
  std::printf("fs_search \"*.h\" over /usr: %zu hits (the cap is 3000), %zu progress messages in all runs\n", hits,
              runner.messages());
  print_ratio("fs_search \"*.h\" (ends at the cap)", capped, "find -iname '*.h'", find_h, 1.5);
  print_ratio("fs_search whole tree, no hits", whole, "find -iname '*.qv-none'", find_none, 1.5);
  return 0;
}
