// fs_list of folders of 100,000 and 1,000,000 files, JSON text included, against find printing name, size
// and time; then how each grows with ten times the entries. Other sizes: fs_list_bench COUNT...
#include <unistd.h>

#include <cstdlib>

#include "bench_support.h"

namespace {

struct Figures {
  double ours = 0;
  double theirs = 0;
};

// Creates the folder "many-N" with N empty files, keeps the best time of fs_list and of find over
// it, then deletes it; for N = 1,000,000 each side gets 3 runs, otherwise 5.
Figures list_folder_of(qv::bench::BridgeRunner& runner, const std::filesystem::path& root, long files) {
  using namespace qv::bench;
  const std::filesystem::path folder = root / ("many-" + std::to_string(files));
  std::filesystem::create_directory(folder);
  for (long i = 0; i < files; ++i) {
    const std::string name = (folder / ("file-" + std::to_string(i) + ".txt")).string();
    ::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0644));
  }
  const qv::Json args = {{"drive", "C"}, {"path", components_of(folder)}};
  std::size_t entries = 0;
  std::size_t text_size = 0;
  const int runs = files >= 500'000 ? 3 : 5;
  Figures figures;
  figures.ours = best_of(runs, [&] {
    const qv::Reply reply = runner.call("fs_list", args);
    if (!reply.ok()) throw std::runtime_error(qv::json_text(reply.failure().json()));
    // The entry count comes from the length of the reply's "names" array, and the text size from
    // the whole JSON body.
    entries = reply.json().at("names").size();
    text_size = reply.body_text().size();
  });
  figures.theirs =
      best_of(runs, [&] { run_peer({"find", folder.string(), "-maxdepth", "1", "-printf", "%f %s %T@\\n"}); });
  std::printf("fs_list: %zu entries, %zu bytes of JSON\n", entries, text_size);
  print_ratio("fs_list", figures.ours, "find -maxdepth 1 -printf", figures.theirs, 2.0);
  // Deleting each folder before the next count keeps the sizes from piling up in the scratch
  // folder.
  std::filesystem::remove_all(folder);
  return figures;
}

void print_load() {
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::bench;
  std::vector<long> counts;
  // atol turns an argument that is not a number into 0, which makes an empty folder.
  for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
  if (counts.empty()) counts = {100'000, 1'000'000};
  print_load();
  ScratchDir scratch;
  BridgeRunner runner;
  std::vector<Figures> all;
  for (const long count : counts) all.push_back(list_folder_of(runner, scratch.path(), count));
  // Compares each count with the one before it; with 100,000 then 1,000,000 this prints one line
  // of growth factors, and with a single count it prints none.
  for (std::size_t i = 1; i < all.size(); ++i)
    std::printf("from %ld to %ld entries: fs_list takes %.1fx as long, find %.1fx\n", counts[i - 1], counts[i],
                all[i].ours / all[i - 1].ours, all[i].theirs / all[i - 1].theirs);
  print_load();
  return 0;
}
