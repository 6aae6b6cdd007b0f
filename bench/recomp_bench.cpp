// Deflate recompression at archive level 5 against xz -9e (of a tar of the folder) and 7zz a -mx=9, side by
// side in one run, on a folder of zip, gzip and PDF files made here by Info-ZIP zip, gzip, Python's zipfile
// and Ghostscript's ps2pdf from text in /usr/share/common-licenses and /usr/share/doc. Goal: the archive at
// most 0.75x the smaller peer. Prints sizes, the ratio, and pack and extract times.
// Usage: recomp_bench [text size in KiB per source, default 1024]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/extract_archive.h"
#include "archive/level_table.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<char>;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
}

// Plain-text files from the system's documentation, up to `limit` bytes.
std::string gather_text(std::size_t limit) {
  std::string text;
  for (const char* root : {"/usr/share/common-licenses", "/usr/share/doc"}) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
      if (error || text.size() >= limit) break;
      if (!it->is_regular_file() || it->path().extension() == ".gz") continue;
      const Bytes bytes = read_file(it->path());
      if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end()) continue;
      text.append(bytes.begin(), bytes.end());
    }
  }
  text.resize(std::min(text.size(), limit));
  return text;
}

// A PostScript document that prints the text, 60 lines a page.
std::string postscript_of(const std::string& text) {
  std::string ps = "%!PS\n/Courier findfont 9 scalefont setfont\n";
  std::size_t line_on_page = 0;
  std::size_t start = 0;
  ps += "40 780 moveto\n";
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, std::min<std::size_t>(end - start, 100));
    std::string escaped;
    for (const char c : line) {
      if (c == '(' || c == ')' || c == '\\') escaped += '\\';
      if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) escaped += c;
    }
    ps += "(" + escaped + ") show\n40 currentpoint exch pop 12 sub moveto\n";
    if (++line_on_page == 60) {
      ps += "showpage\n40 780 moveto\n";
      line_on_page = 0;
    }
    start = end + 1;
  }
  return ps + "showpage\n";
}

std::uint64_t folder_size(const fs::path& folder) {
  std::uint64_t total = 0;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) total += item.file_size();
  }
  return total;
}

bool same_tree(const fs::path& a, const fs::path& b) {
  for (const auto& item : fs::recursive_directory_iterator(a)) {
    if (!item.is_regular_file()) continue;
    if (read_file(item.path()) != read_file(b / fs::relative(item.path(), a))) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t kib = argc > 1 ? std::stoul(argv[1]) : 1024;
  char pattern[] = "/tmp/recomp_bench_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path work(pattern);
  try {
    const fs::path text_dir = work / "text";
    const fs::path corpus = work / "corpus";
    fs::create_directories(text_dir);
    fs::create_directories(corpus);
    const std::string text = gather_text(kib * 1024 * 4);
    const std::size_t quarter = text.size() / 4;
    for (int i = 0; i < 4; ++i)
      write_file(text_dir / ("part" + std::to_string(i) + ".txt"), text.substr(i * quarter, quarter));

    run("cd " + quoted(text_dir) + " && zip -q -9 " + quoted(corpus / "infozip.zip") + " part0.txt part1.txt");
    run("gzip -c -6 " + quoted(text_dir / "part2.txt") + " > " + quoted(corpus / "part2.txt.gz"));
    run("gzip -c -9 " + quoted(text_dir / "part1.txt") + " > " + quoted(corpus / "part1.txt.gz"));
    run("/usr/bin/python3 -c \"import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.write(sys.argv[2], 'part3.txt'); z.write(sys.argv[3], 'part0.txt')\" " +
        quoted(corpus / "python.zip") + " " + quoted(text_dir / "part3.txt") + " " + quoted(text_dir / "part0.txt"));
    write_file(work / "doc.ps", postscript_of(text.substr(0, std::min<std::size_t>(text.size(), kib * 1024))));
    run("ps2pdf " + quoted(work / "doc.ps") + " " + quoted(corpus / "doc.pdf"));
    const std::uint64_t input = folder_size(corpus);

    dorvex::ArchiveOptions pack;
    pack.archive_path = (work / "corpus.dvx").string();
    pack.names = {corpus.string()};
    const dorvex::LevelSettings level = dorvex::level_settings(5);
    pack.method = level.method;
    pack.level = level.level;
    pack.quiet = false;  // the status lines show which files were recompressed
    pack.archive_overwrite = dorvex::ArchiveOverwrite::replace;
    pack.name_mode = dorvex::NameMode::last_component;
    auto start = Clock::now();
    dorvex::create_archive(pack);
    const double pack_seconds = seconds_since(start);
    const std::uint64_t dvx = fs::file_size(pack.archive_path);

    dorvex::ArchiveOptions unpack = dorvex::reader_options(pack.archive_path, std::nullopt);
    unpack.destination = work / "out";
    unpack.quiet = true;
    start = Clock::now();
    dorvex::extract_archive(unpack);
    const double extract_seconds = seconds_since(start);
    if (!same_tree(corpus, work / "out" / "corpus")) throw std::runtime_error("extracted files differ");

    start = Clock::now();
    run("tar -C " + quoted(work) + " -cf - corpus | xz -9e -T1 > " + quoted(work / "corpus.tar.xz"));
    const double xz_seconds = seconds_since(start);
    const std::uint64_t xz = fs::file_size(work / "corpus.tar.xz");
    start = Clock::now();
    run("cd " + quoted(work) + " && 7zz a -bd -mx=9 corpus.7z corpus > /dev/null");
    const double sevenzip_seconds = seconds_since(start);
    const std::uint64_t sevenzip = fs::file_size(work / "corpus.7z");

    const std::uint64_t peer = std::min(xz, sevenzip);
    std::printf("folder: %llu bytes (zip, gzip, PDF; %zu KiB of text)\n", static_cast<unsigned long long>(input),
                text.size() / 1024);
    std::printf("dvx level 5: %10llu bytes  pack %.2fs  extract %.2fs\n", static_cast<unsigned long long>(dvx),
                pack_seconds, extract_seconds);
    std::printf("xz -9e     : %10llu bytes  pack %.2fs\n", static_cast<unsigned long long>(xz), xz_seconds);
    std::printf("7zz -mx=9  : %10llu bytes  pack %.2fs\n", static_cast<unsigned long long>(sevenzip), sevenzip_seconds);
    std::printf("ratio dvx / smaller peer: %.3f (goal at most 0.75)\n",
                static_cast<double>(dvx) / static_cast<double>(peer));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "recomp_bench: %s\n", error.what());
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
