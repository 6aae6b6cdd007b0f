#include "dorvex/extract_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <variant>

#include "archive/archive_reader.h"
#include "archive/container.h"
#include "archive/entry_content.h"
#include "archive/output_file.h"
#include "archive/output_folder.h"
#include "archive/record_reader.h"
#include "archive/safe_entry_path.h"
#include "base/dead_temporaries.h"
#include "dorvex/io_error.h"
#include "util/console_prompts.h"
#include "util/error_mapping.h"
#include "util/file_io.h"
#include "util/format_size.h"
#include "util/in_quotes.h"
#include "util/os_error_text.h"
#include "util/warning_log.h"
#include "util/wildcard.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPiece = 262144;

fs::path joined(fs::path base, const std::vector<std::string>& components) {
  for (const std::string& component : components) base /= component;
  return base;
}

// A file's path relative to the destination, as a stored name is written.
std::string below_destination(const std::vector<std::string>& folders, const std::string& name) {
  std::string path;
  for (const std::string& folder : folders) path += folder + '/';
  return path + name;
}

bool any_matches(const std::vector<std::string>& patterns, const std::string& name) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return name_matches_pattern(pattern, name); });
}

struct FolderAttributes {
  std::vector<std::string> components;
  std::uint64_t mtime = 0;
  std::uint32_t mode = 0;
};

class Extractor {
 public:
  Extractor(const ArchiveOptions& options, const std::optional<ExtractSelection>& selection, Console& console,
            FileSystem& files)
      : options_(options),
        selection_(selection),
        console_(console),
        files_(files),
        warnings_(console),
        destination_(options.destination.value_or(".")),
        mode_(options.extract_overwrite),
        scratch_(kPiece, 0) {}

  RunResult run();

 private:
  void open_destination();
  // true when reading stops early: every wanted name was extracted.
  bool handle(const EntryRecord& entry);
  bool selected(const EntryRecord& entry) const;
  // The entry is selected and its name can be written below the destination.
  bool to_be_written(const EntryRecord& entry) const;
  std::string stripped(const std::string& name) const;
  bool extract_folder(const EntryRecord& entry, const std::vector<std::string>& components);
  bool extract_file(const EntryRecord& entry, std::vector<std::string> components);
  void write_file(const EntryRecord& entry, OutputFile& file, const fs::path& target);
  // Puts the written file in place; a name that was free when the entry came and is taken now is handled as
  // the overwrite mode says (name becomes the one used). 0, EEXIST when the entry is skipped, else an errno.
  int place(OutputFile& file, int folder_fd, std::string& name, bool replace);
  // The entry is skipped: warning "'<stored name>': <problem>" and its data consumed; always false.
  bool skip_with_problem(const EntryRecord& entry, WarningKind kind, const std::string& problem, int os_code = 0);
  void skip_data(const EntryRecord& entry);
  bool all_wanted_done() const { return selection_ && found_names_.size() == selection_->wanted_names.size(); }
  // Each wanted name that no entry had is a problem of the run; the folders of other wanted names are implied by
  // them and need no entry of their own.
  void warn_names_not_found();
  // Runs one step of the pass; damage it meets stops the run (stopped_by), at `entry` when one is handled.
  template <class Step>
  auto stopping_at_damage(Step step, const EntryRecord* entry = nullptr);
  // The damage that stops the run, with the files written that it leaves in doubt and the entries it leaves
  // unwritten: `entry` is the one being handled (none when a record itself or the archive's end is damaged), and
  // the rest of the archive is read without writing to count them.
  ArchiveError stopped_by(ArchiveError damage, const EntryRecord* entry);
  // Opens the folder below the destination, making what is missing; remembers what it made.
  OutputFolder make_folder(const std::vector<std::string>& components);
  void apply_folder_attributes();
  void print_summary(Clock::time_point start);

  const ArchiveOptions& options_;
  const std::optional<ExtractSelection>& selection_;
  Console& console_;
  FileSystem& files_;
  WarningLog warnings_;
  fs::path destination_;
  UniqueFd destination_fd_;
  std::unique_ptr<ArchiveReader> reader_;
  ExtractOverwrite mode_;
  std::vector<std::uint8_t> scratch_;
  std::uint64_t selected_count_ = 0;
  std::set<std::string> found_names_;  // the wanted names an entry had so far
  std::uint64_t files_written_ = 0;
  std::vector<std::string> first_written_;  // paths below the destination, at most kNamedInStop
  std::uint64_t bytes_written_ = 0;
  std::vector<FolderAttributes> folders_;
  std::set<std::vector<std::string>> made_folders_;
};

void Extractor::open_destination() {
  std::error_code error;
  fs::create_directories(destination_, error);
  if (error) {
    throw system_error("Cannot create destination " + in_quotes(destination_), error.value());
  }
  const int fd = ::open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    throw system_error("Cannot create destination " + in_quotes(destination_), errno);
  }
  destination_fd_.reset(fd);
}

template <class Step>
auto Extractor::stopping_at_damage(Step step, const EntryRecord* entry) {
  try {
    return step();
  } catch (ArchiveError& error) {
    if (!error.is_damage()) throw;
    throw stopped_by(std::move(error), entry);
  }
}

RunResult Extractor::run() {
  const Clock::time_point start = Clock::now();
  struct stat info {};
  if (::stat(destination_.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    throw ArchiveError(ArchiveErrorKind::general, "Destination " + in_quotes(destination_) + " is not a folder.",
                       ArchiveErrorFacts::about(ArchiveSubject::destination_is_file, destination_.string()));
  }
  reader_ = open_archive(options_, console_);
  open_destination();
  for (;;) {
    const ArchiveRecord record = stopping_at_damage([&] { return read_next_record(reader_->body()); });
    if (std::holds_alternative<EndMarker>(record)) {
      stopping_at_damage([&] { verify_end_of_archive(reader_->body()); });
      break;
    }
    reader_->progress().checkpoint();
    const EntryRecord& entry = std::get<EntryRecord>(record);
    if (stopping_at_damage([&] { return handle(entry); }, &entry)) break;
  }
  apply_folder_attributes();
  if (selection_) warn_names_not_found();
  if (selected_count_ == 0 && !options_.names.empty()) {
    throw ArchiveError(ArchiveErrorKind::nothing_matched, "No files in the archive match the given names.");
  }
  if (!options_.quiet) print_summary(start);
  return {warnings_.warnings()};
}

void Extractor::warn_names_not_found() {
  const std::set<std::string>& wanted = selection_->wanted_names;
  for (const std::string& name : wanted) {
    if (found_names_.contains(name)) continue;
    const auto below = wanted.lower_bound(name + "/");
    if (below != wanted.end() && below->starts_with(name + "/")) continue;
    warnings_.warn(WarningKind::not_in_archive, name, "'" + name + "' is not in the archive");
  }
}

ArchiveError Extractor::stopped_by(ArchiveError damage, const EntryRecord* stopped_at) {
  ArchiveErrorFacts& facts = damage.facts();
  ExtractionStop& stop = facts.stop.emplace();
  // A compressed body is checked only where its frame or block ends, and a stored one not at all, so damage
  // found elsewhere than in one entry's content may have changed any record read before it. An encrypted
  // part is checked before any of its bytes are used.
  if (damage.kind() == ArchiveErrorKind::damaged && facts.subject != ArchiveSubject::content_mismatch) {
    stop.written_in_doubt = files_written_;
    stop.names_in_doubt = first_written_;
  }
  if (stopped_at == nullptr) {
    stop.counted = false;
    return damage;
  }
  const EntryRecord& entry = *stopped_at;
  facts.entry = entry.name;
  // files only: a folder is made on the way to a file, and an empty one tells nothing lost
  const auto count = [&](const EntryRecord& left) {
    if (left.no_data) return;
    ++stop.not_written;
    if (stop.first_names.size() < kNamedInStop) stop.first_names.push_back(left.name);
  };
  if (to_be_written(entry)) count(entry);
  // Only data that were read whole leave the records after them where they are; after an encrypted part that
  // fails, or a stream that does not decode, nothing further can be read.
  stop.counted = damage.facts().subject == ArchiveSubject::content_mismatch;
  std::set<std::string> counted_wanted;
  while (stop.counted) {
    try {
      const ArchiveRecord record = read_next_record(reader_->body());
      if (std::holds_alternative<EndMarker>(record)) break;
      reader_->progress().checkpoint();
      const EntryRecord& left = std::get<EntryRecord>(record);
      const bool counts =
          to_be_written(left) && (!selection_ || (!found_names_.contains(entry_path_name(left.name)) &&
                                                  counted_wanted.insert(entry_path_name(left.name)).second));
      if (counts) count(left);
      try {
        skip_data(left);
      } catch (const ArchiveError& error) {
        if (error.facts().subject != ArchiveSubject::content_mismatch) throw;
      }
    } catch (const ArchiveError&) {
      // damage further on, a cancel or a pause that ended in one: what was counted so far is what is known
      stop.counted = false;
    }
  }
  return damage;
}

bool Extractor::to_be_written(const EntryRecord& entry) const {
  return selected(entry) && safe_entry_path(stripped(entry.name)).safe();
}

bool Extractor::selected(const EntryRecord& entry) const {
  if (selection_) return selection_->wanted_names.contains(entry_path_name(entry.name));
  if (any_matches(options_.exclude, entry.name)) return false;
  return options_.names.empty() || any_matches(options_.names, entry.name);
}

std::string Extractor::stripped(const std::string& stored_name) const {
  if (!selection_) return stored_name;
  const std::string name = entry_path_name(stored_name);
  const std::string& prefix = selection_->strip_prefix;
  if (prefix.empty() || name.size() <= prefix.size() ||
      !names_equal_ignore_case(std::string_view(name).substr(0, prefix.size()), prefix)) {
    return name;
  }
  return name.substr(prefix.size());
}

bool Extractor::handle(const EntryRecord& entry) {
  const bool wanted = selected(entry);
  const SafeEntryPath path = safe_entry_path(stripped(entry.name));
  if (!path.safe() || !wanted) {
    if (!path.safe() && wanted) {
      warnings_.warn(WarningKind::unsafe_name, entry.name,
                     "Skipping unsafe entry '" + entry.name + "': " + path.refusal);
    }
    skip_data(entry);
    return entry.no_data && all_wanted_done();
  }
  ++selected_count_;
  if (selection_) found_names_.insert(entry_path_name(entry.name));
  if (entry.no_data) return extract_folder(entry, path.components) && all_wanted_done();
  return extract_file(entry, path.components) && all_wanted_done();
}

void Extractor::skip_data(const EntryRecord& entry) {
  if (!entry.no_data) skip_entry_data(reader_->body(), entry, scratch_, reader_->progress());
}

bool Extractor::extract_folder(const EntryRecord& entry, const std::vector<std::string>& components) {
  if (options_.path_mode == PathMode::names_only) return true;
  const OutputFolder folder = make_folder(components);
  if (folder.symlink_message) {
    warnings_.warn(WarningKind::link_on_path, entry.name, "Skipping '" + entry.name + "': " + *folder.symlink_message);
    return false;
  }
  if (folder.create_error != 0) {
    warnings_.warn(WarningKind::cannot_write, entry.name,
                   "Cannot create folder " + in_quotes(joined(destination_, components)) + ": " +
                       os_error_text(folder.create_error),
                   folder.create_error);
    return false;
  }
  folders_.push_back({components, entry.mtime, entry.mode});
  return true;
}

bool Extractor::skip_with_problem(const EntryRecord& entry, WarningKind kind, const std::string& problem, int os_code) {
  warnings_.warn(kind, entry.name, "'" + entry.name + "': " + problem, os_code);
  skip_data(entry);
  return false;
}

bool Extractor::extract_file(const EntryRecord& entry, std::vector<std::string> components) {
  if (options_.path_mode == PathMode::names_only) components.erase(components.begin(), components.end() - 1);
  std::string name = components.back();
  components.pop_back();
  const fs::path parent = joined(destination_, components);
  fs::path target = parent / name;
  const OutputFolder folder = make_folder(components);
  if (folder.symlink_message) return skip_with_problem(entry, WarningKind::link_on_path, *folder.symlink_message);
  if (folder.create_error != 0) {
    return skip_with_problem(entry, WarningKind::cannot_write,
                             "cannot create folder " + in_quotes(parent) + ": " + os_error_text(folder.create_error),
                             folder.create_error);
  }
  if (const auto link = symlink_in_folder(folder.fd.get(), target, name)) {
    return skip_with_problem(entry, WarningKind::link_on_path, *link);
  }

  bool replace = false;
  struct stat existing {};
  if (::fstatat(folder.fd.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    switch (mode_) {
      case ExtractOverwrite::ask: {
        const auto answer = ask_overwrite(console_, in_quotes(target) + " already exists. Overwrite?");
        if (answer == OverwriteAnswer::all) mode_ = ExtractOverwrite::overwrite;
        if (answer == OverwriteAnswer::skip_all) mode_ = ExtractOverwrite::skip;
        replace = answer == OverwriteAnswer::yes || answer == OverwriteAnswer::all;
        if (!replace) return skip_with_problem(entry, WarningKind::exists_skipped, "already exists (skipped)");
        break;
      }
      case ExtractOverwrite::overwrite:
        replace = true;
        break;
      case ExtractOverwrite::keep_both:
        name = unique_target_name(folder.fd.get(), name);
        target = parent / name;
        break;
      case ExtractOverwrite::skip:
        return skip_with_problem(entry, WarningKind::exists_skipped, "already exists (skipped)");
    }
    if (replace && S_ISDIR(existing.st_mode)) {
      return skip_with_problem(entry, WarningKind::cannot_write,
                               "cannot replace existing file: a folder with that name exists", EISDIR);
    }
  }

  // What killed runs left in this folder goes when it is first written to.
  remove_dead_temporaries(files_, folder.fd.get(), parent.string());
  OutputFile file = OutputFile::create(files_, folder.fd.get(), name, replace);
  if (file.create_error() != 0) {
    warnings_.warn(WarningKind::cannot_write, entry.name,
                   "Cannot create " + in_quotes(target) + ": " + os_error_text(file.create_error()) + " - skipped",
                   file.create_error());
    skip_data(entry);
    return false;
  }
  write_file(entry, file, target);
  if (const int error = place(file, folder.fd.get(), name, replace); error != 0) {
    if (error == EEXIST) {
      warnings_.warn(WarningKind::exists_skipped, entry.name, "'" + entry.name + "': already exists (skipped)");
    } else if (replace) {
      warnings_.warn(WarningKind::cannot_write, entry.name,
                     "'" + entry.name + "': cannot replace existing file: " + os_error_text(error), error);
    } else {
      warnings_.warn(WarningKind::cannot_write, entry.name,
                     "Cannot create " + in_quotes(parent / name) + ": " + os_error_text(error) + " - skipped", error);
    }
    return false;
  }
  target = parent / name;
  if (first_written_.size() < kNamedInStop) first_written_.push_back(below_destination(components, name));
  ++files_written_;
  ++reader_->progress().files_done;
  bytes_written_ += entry.size;
  if (!options_.quiet) console_.write_output("Extracting  " + target.string() + "   OK\n");
  return true;
}

int Extractor::place(OutputFile& file, int folder_fd, std::string& name, bool replace) {
  int error = file.commit();
  if (error != EEXIST || replace) return error;
  if (mode_ == ExtractOverwrite::overwrite) {
    file.retarget(name, true);
    return file.commit();
  }
  while (error == EEXIST && mode_ == ExtractOverwrite::keep_both) {
    const std::string free_name = unique_target_name(folder_fd, name);
    if (free_name == name) break;
    name = free_name;
    file.retarget(name, false);
    error = file.commit();
  }
  return error;
}

void Extractor::write_file(const EntryRecord& entry, OutputFile& file, const fs::path& target) {
  // The buffered writer closes its own descriptor, so that close errors of the data are seen; the file's
  // descriptor stays open for its time and mode.
  const int data_fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  if (data_fd < 0) throw system_error("Write error", errno);
  BufferedFileWriter buffered(UniqueFd(data_fd), files_);
  CrcWriter content(buffered, reader_->progress());
  write_entry_content(reader_->body(), entry, content, scratch_);
  try {
    buffered.close(false);
  } catch (const IoError& error) {
    throw ArchiveError(ArchiveErrorKind::general, "Write error on " + in_quotes(target) + ": " + error.text(),
                       ArchiveErrorFacts::system(error.os_code()));
  }
  if (read_stored_crc(reader_->body()) != content.crc()) {
    throw ArchiveError(ArchiveErrorKind::damaged,
                       "CRC mismatch in '" + entry.name + "': the archive is damaged. The file was not kept.",
                       ArchiveErrorFacts::at_entry(entry.name, ArchiveSubject::content_mismatch));
  }
  file.apply_attributes(entry.mtime, entry.mode);
}

OutputFolder Extractor::make_folder(const std::vector<std::string>& components) {
  OutputFolder folder = open_output_folder(destination_fd_.get(), destination_, components, true);
  for (std::size_t made = folder.made_from; made < components.size(); ++made) {
    made_folders_.emplace(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(made) + 1);
  }
  return folder;
}

// After all files, so that writing them does not move the folders' times again and a folder without write
// permission takes its files first; the deepest first, so a folder that cannot be entered any more is passed
// by nothing below it.
void Extractor::apply_folder_attributes() {
  std::stable_sort(folders_.begin(), folders_.end(), [](const FolderAttributes& a, const FolderAttributes& b) {
    return a.components.size() > b.components.size();
  });
  for (const FolderAttributes& attributes : folders_) {
    const OutputFolder folder = open_output_folder(destination_fd_.get(), destination_, attributes.components, false);
    if (!folder.fd) continue;
    // neither a time nor a mode that cannot be set is worth failing the run for
    if (static_cast<std::int64_t>(attributes.mtime) >= 0) {
      const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<std::time_t>(attributes.mtime), 0}};
      ::futimens(folder.fd.get(), times);
    }
    // a folder that was there keeps its permissions unless the user chose to overwrite
    if (mode_ == ExtractOverwrite::overwrite || made_folders_.contains(attributes.components)) {
      ::fchmod(folder.fd.get(), attributes.mode & kPermissionBits);
    }
  }
}

void Extractor::print_summary(Clock::time_point start) {
  std::array<char, 32> seconds{};
  std::snprintf(seconds.data(), seconds.size(), "%.2fs", std::chrono::duration<double>(Clock::now() - start).count());
  console_.write_output("\nDone. " + std::to_string(files_written_) + " files extracted, " +
                        format_size(bytes_written_) + ", " + seconds.data() + "\n");
}

}  // namespace

RunResult extract_archive(const ArchiveOptions& options, const std::optional<ExtractSelection>& selection,
                          Console& console, FileSystem& files) {
  return Extractor(options, selection, console, files).run();
}

}  // namespace dorvex
