// Deflate recompression at archive level 5 against xz -9e (of a tar of the folder) and 7zz a -mx=9, side by
// side in one run, on two folders made here:
// - mixed: zip, gzip and PDF files made by Info-ZIP zip, gzip, Python's zipfile and Ghostscript's ps2pdf from
//   text in /usr/share/common-licenses and /usr/share/doc. Goal: the archive at most 0.75x the smaller peer.
// - whole: an office-like .docx (Python's zipfile; its document part is the licence text in WordprocessingML
//   markup, which inflates more than 5x) and a .tar.gz (gzip -6) of the C++ standard headers, about 2 MB.
//   Goal: every Deflate stream of both kept whole, and the archive at most 0.62x xz -9e.
// Prints sizes, the ratios, and pack and extract times; every folder is extracted and compared byte for byte.
// Usage: recomp_bench [text size in KiB per source of the mixed folder, default 1024]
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

#include "dorvex/archive_options.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "dorvex/read_archive.h"
#include "recomp/deflate_segments.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<char>;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the text as raw bytes, with no newline translation.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Single quotes keep a path with spaces as one shell word.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// std::system returns -1 when no shell could be started; otherwise the child must exit normally
// with status 0.
void run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
}

// Plain-text files from the system's documentation, up to `limit` bytes.
std::string gather_text(std::size_t limit) {
  // Stops a tree on the first iteration error and both trees once the limit is reached. Skips .gz
  // files and any file holding a NUL byte, appends whole files, then trims to the limit.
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
    // Each line is cut to its first 100 characters.
    std::string line = text.substr(start, std::min<std::size_t>(end - start, 100));
    std::string escaped;
    for (const char c : line) {
      // Parentheses and backslashes get a backslash so the PostScript string stays balanced; any
      // other byte outside 32..126, tab included, is dropped.
      if (c == '(' || c == ')' || c == '\\') escaped += '\\';
      if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) escaped += c;
    }
    ps += "(" + escaped + ") show\n40 currentpoint exch pop 12 sub moveto\n";
    if (++line_on_page == 60) {
      ps += "showpage\n40 780 moveto\n";
      line_on_page = 0;
    }
    // end + 1 skips the newline; for a last line without one, start passes the text size and the
    // loop ends.
    start = end + 1;
  }
  // The closing showpage prints the last, possibly partial, page.
  return ps + "showpage\n";
}

// Sums only regular files, so directories add nothing.
std::uint64_t folder_size(const fs::path& folder) {
  std::uint64_t total = 0;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) total += item.file_size();
  }
  return total;
}

// Walks a and compares each regular file with the file at the same relative path under b.
bool same_tree(const fs::path& a, const fs::path& b) {
  for (const auto& item : fs::recursive_directory_iterator(a)) {
    if (!item.is_regular_file()) continue;
    if (read_file(item.path()) != read_file(b / fs::relative(item.path(), a))) return false;
  }
  return true;
}

struct FolderFigures {
  std::uint64_t input = 0;
  std::uint64_t dvx = 0;
  std::uint64_t xz = 0;
  std::uint64_t sevenzip = 0;
};

// Level 5, extraction with a byte-for-byte comparison, then xz -9e and 7zz -mx=9 on the same folder.
FolderFigures compare_folder(const fs::path& work, const std::string& name) {
  const fs::path corpus = work / name;
  FolderFigures figures;
  figures.input = folder_size(corpus);
  dorvex::ArchiveOptions pack;
  pack.archive_path = (work / (name + ".dvx")).string();
  // With last_component the folder is stored under its own name, so extraction recreates it as out
  // / name, the path compared below.
  pack.names = {corpus.string()};
  // Method and level come from the archive's level table for level 5, not set by hand.
  const dorvex::LevelSettings level = dorvex::level_settings(5);
  pack.method = level.method;
  pack.level = level.level;
  pack.quiet = false;  // the status lines show which files were recompressed
  // Replacing lets a rerun in the same work folder overwrite the archive.
  pack.archive_overwrite = dorvex::ArchiveOverwrite::replace;
  pack.name_mode = dorvex::NameMode::last_component;
  auto start = Clock::now();
  dorvex::create_archive(pack);
  const double pack_seconds = seconds_since(start);
  figures.dvx = fs::file_size(pack.archive_path);

  dorvex::ArchiveOptions unpack = dorvex::reader_options(pack.archive_path, std::nullopt);
  const fs::path out = work / ("out-" + name);
  unpack.destination = out;
  unpack.quiet = true;
  start = Clock::now();
  dorvex::extract_archive(unpack);
  const double extract_seconds = seconds_since(start);
  if (!same_tree(corpus, out / name)) throw std::runtime_error("extracted files differ");

  start = Clock::now();
  // tar and xz run in one pipeline, so the xz time includes making the tar.
  run("tar -C " + quoted(work) + " -cf - " + name + " | xz -9e -T1 > " + quoted(work / (name + ".tar.xz")));
  const double xz_seconds = seconds_since(start);
  figures.xz = fs::file_size(work / (name + ".tar.xz"));
  start = Clock::now();
  // Working inside work makes 7zz store names relative to it; its output is discarded.
  run("cd " + quoted(work) + " && 7zz a -bd -mx=9 " + name + ".7z " + name + " > /dev/null");
  const double sevenzip_seconds = seconds_since(start);
  figures.sevenzip = fs::file_size(work / (name + ".7z"));

  std::printf("%s folder: %llu bytes\n", name.c_str(), static_cast<unsigned long long>(figures.input));
  std::printf("  dvx level 5: %10llu bytes  pack %.2fs  extract %.2fs (extracted byte for byte)\n",
              static_cast<unsigned long long>(figures.dvx), pack_seconds, extract_seconds);
  std::printf("  xz -9e     : %10llu bytes  pack %.2fs\n", static_cast<unsigned long long>(figures.xz), xz_seconds);
  std::printf("  7zz -mx=9  : %10llu bytes  pack %.2fs\n", static_cast<unsigned long long>(figures.sevenzip),
              sevenzip_seconds);
  return figures;
}

// Plain quotient as a double: ratio(750, 1000) is 0.75.
double ratio(std::uint64_t a, std::uint64_t b) { return static_cast<double>(a) / static_cast<double>(b); }

// The licence text as the paragraphs of a WordprocessingML document part.
std::string document_part(const std::string& text) {
  // Each line becomes one Body-style paragraph; < and & are escaped, bytes below 32 are dropped,
  // and bytes of 128 and above pass unchanged. An empty line gives an empty paragraph.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line;
    for (const char c : text.substr(start, end - start)) {
      if (c == '<') line += "&lt;";
      else if (c == '&') line += "&amp;";
      else if (static_cast<unsigned char>(c) >= 32) line += c;
    }
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + line +
           "</w:t></w:r></w:p>\n";
    start = end + 1;
  }
  return xml + "</w:body></w:document>\n";
}

// Declares the content types of the package parts written by make_whole_folder.
constexpr std::string_view content_types =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";

// The plain text that the Deflate streams of `file` hold, as the driver keeps it.
std::uint64_t kept_plain(const fs::path& file, dorvex::DeflateContainer kind, std::uint32_t& streams) {
  // Runs the recompression driver over the whole file; without a result, both the stream count and
  // the plain total are 0.
  const Bytes bytes = read_file(file);
  const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto result = dorvex::recompress_deflate_streams(data, kind);
  streams = result ? result->stream_count : 0;
  return result ? result->plain_total : 0;
}

// The docx and the tar.gz, each of whose streams must be kept whole. Answers whether they were.
bool make_whole_folder(const fs::path& work, const std::string& text) {
  const fs::path folder = work / "whole";
  fs::create_directories(folder);
  // The document part is made from at most the first 300 << 10 = 307200 characters of the text.
  const std::string document = document_part(text.substr(0, std::min<std::size_t>(text.size(), 300 << 10)));
  write_file(work / "document.xml", document);
  // The styles part is only a second document part from the first 4000 characters, serving as
  // another Deflate member.
  const std::string styles = document_part(text.substr(0, 4000));
  write_file(work / "styles.xml", styles);
  // The XML parts are written to work, not the folder, so only the docx and the tar.gz are
  // archived.
  write_file(work / "types.xml", std::string(content_types));
  run("/usr/bin/python3 -c \"import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.write(sys.argv[2], '[Content_Types].xml')\n"
      "    z.write(sys.argv[3], 'word/document.xml'); z.write(sys.argv[4], 'word/styles.xml')\" " +
      quoted(folder / "report.docx") + " " + quoted(work / "types.xml") + " " + quoted(work / "document.xml") + " " +
      quoted(work / "styles.xml"));
  // Sorted names, a fixed mtime and numeric owner 0 make the tar the same bytes on every run.
  run("tar -C /usr/include/c++ --sort=name --mtime=@1700000000 --owner=0 --group=0 --numeric-owner -cf " +
      quoted(work / "headers.tar") + " 12");
  // gzip -n leaves out the name and timestamp, so the .gz depends only on the tar.
  run("gzip -c -6 -n " + quoted(work / "headers.tar") + " > " + quoted(folder / "headers.tar.gz"));

  std::uint32_t docx_streams = 0, tar_streams = 0;
  const std::uint64_t docx_plain = kept_plain(folder / "report.docx", dorvex::DeflateContainer::zip, docx_streams);
  const std::uint64_t tar_plain = kept_plain(folder / "headers.tar.gz", dorvex::DeflateContainer::gzip, tar_streams);
  // What the three members inflate to; kept streams must add up to exactly this. The tar size
  // plays the same role for the gzip stream.
  const std::uint64_t docx_whole = document.size() + styles.size() + content_types.size();
  const std::uint64_t tar_whole = fs::file_size(work / "headers.tar");
  std::printf("report.docx: %llu bytes, its parts inflate %.1fx; kept %u streams, %llu of %llu plain bytes\n",
              static_cast<unsigned long long>(fs::file_size(folder / "report.docx")),
              ratio(docx_whole, fs::file_size(folder / "report.docx")), docx_streams,
              static_cast<unsigned long long>(docx_plain), static_cast<unsigned long long>(docx_whole));
  std::printf("headers.tar.gz: %llu bytes; kept %u stream, %llu of %llu plain bytes\n",
              static_cast<unsigned long long>(fs::file_size(folder / "headers.tar.gz")), tar_streams,
              static_cast<unsigned long long>(tar_plain), static_cast<unsigned long long>(tar_whole));
  // Whole only when the plain bytes kept equal the full inflated size of both files.
  return docx_plain == docx_whole && tar_plain == tar_whole;
}

}  // namespace

int main(int argc, char** argv) {
  // The text gathered is four times this many KiB, split into four equal parts; 1024 gives 4 MiB
  // and four parts of 1 MiB.
  const std::size_t kib = argc > 1 ? std::stoul(argv[1]) : 1024;
  char pattern[] = "/tmp/recomp_bench_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path work(pattern);
  try {
    const fs::path text_dir = work / "text";
    const fs::path corpus = work / "mixed";
    fs::create_directories(text_dir);
    fs::create_directories(corpus);
    const std::string text = gather_text(kib * 1024 * 4);
    const std::size_t quarter = text.size() / 4;
    // Any remainder of text.size() / 4 is left out of the parts.
    for (int i = 0; i < 4; ++i)
      write_file(text_dir / ("part" + std::to_string(i) + ".txt"), text.substr(i * quarter, quarter));

    // The same parts appear in several containers: part0 and part1 in the Info-ZIP zip, part1 and
    // part2 in gzip at levels 9 and 6, part3 and part0 in the Python zip.
    run("cd " + quoted(text_dir) + " && zip -q -9 " + quoted(corpus / "infozip.zip") + " part0.txt part1.txt");
    run("gzip -c -6 " + quoted(text_dir / "part2.txt") + " > " + quoted(corpus / "part2.txt.gz"));
    run("gzip -c -9 " + quoted(text_dir / "part1.txt") + " > " + quoted(corpus / "part1.txt.gz"));
    run("/usr/bin/python3 -c \"import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.write(sys.argv[2], 'part3.txt'); z.write(sys.argv[3], 'part0.txt')\" " +
        quoted(corpus / "python.zip") + " " + quoted(text_dir / "part3.txt") + " " + quoted(text_dir / "part0.txt"));
    // The PDF prints only the first kib KiB of the text.
    write_file(work / "doc.ps", postscript_of(text.substr(0, std::min<std::size_t>(text.size(), kib * 1024))));
    run("ps2pdf " + quoted(work / "doc.ps") + " " + quoted(corpus / "doc.pdf"));
    std::printf("(%zu KiB of text)\n", text.size() / 1024);
    const FolderFigures mixed = compare_folder(work, "mixed");
    // The archive is compared with the smaller of the xz and 7zz results.
    std::printf("  ratio dvx / smaller peer: %.3f (goal at most 0.75)\n\n",
                ratio(mixed.dvx, std::min(mixed.xz, mixed.sevenzip)));

    // Builds and checks the whole folder from the full text before it is archived.
    const bool whole = make_whole_folder(work, text);
    const FolderFigures kept = compare_folder(work, "whole");
    std::printf("  every stream kept whole: %s; ratio dvx / xz -9e: %.3f (goal at most 0.62), dvx / 7zz: %.3f\n",
                whole ? "yes" : "NO", ratio(kept.dvx, kept.xz), ratio(kept.dvx, kept.sevenzip));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "recomp_bench: %s\n", error.what());
    // Cleanup also runs on failure, since the return skips the removal after the try.
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
