/*
 * Creates a new archive from the named sources. It checks the target, collects and counts the
 * entries, and picks an optional password before any file is opened. The bytes then run from the
 * entry writer through an input pacer, the body compressor, a second pacer and the encryption
 * layer to a buffered writer on a temporary file. Progress moves through phase 1 (collecting and
 * planning), phase 2 (writing entries) and phase 3 (end record and finishing). The temporary file
 * becomes the archive only after the body and the encryption layer have both finished, so an
 * exception before that point leaves the file to the TempArchive guard.
 */
#include "dorvex/create_archive.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "archive/block_plan.h"
#include "archive/container.h"
#include "archive/entry_writer.h"
#include "archive/source_collection.h"
#include "archive/temp_archive.h"
#include "crypto/derivation_process.h"
#include "crypto/encrypt_writer.h"
#include "crypto/key_derivation.h"
#include "crypto/password.h"
#include "crypto/sodium_ready.h"
#include "dorvex/archive_progress.h"
#include "dorvex/io_error.h"
#include "engine/body_writer.h"
#include "util/console_prompts.h"
#include "util/error_mapping.h"
#include "util/file_io.h"
#include "util/format_size.h"
#include "util/in_quotes.h"
#include "util/warning_log.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often the pack looks at its cancel and pause while its key is derived.
constexpr std::chrono::milliseconds kDerivationLook{20};

// Wraps a message as an ArchiveError of the general kind; the facts stay empty unless given.
ArchiveError general(const std::string& message, ArchiveErrorFacts facts = {}) {
  return ArchiveError(ArchiveErrorKind::general, message, std::move(facts));
}

// Only the ask setting prompts, and then only a yes or all answer permits replacing. The other
// settings decide without asking: replace permits it and any other value refuses.
bool replace_allowed(const fs::path& target, ArchiveOverwrite overwrite, Console& console) {
  if (overwrite != ArchiveOverwrite::ask) return overwrite == ArchiveOverwrite::replace;
  const auto answer = ask_overwrite(console, "Archive " + in_quotes(target) + " already exists. Overwrite it?");
  return answer == OverwriteAnswer::yes || answer == OverwriteAnswer::all;
}

// Runs three checks in order. The parent must be an existing directory; a bare file name has an
// empty parent and skips that check. The target must not be a directory. An existing target needs
// permission to be replaced.
void check_target(const fs::path& target, ArchiveOverwrite overwrite, Console& console) {
  struct stat info {};
  const fs::path parent = target.parent_path();
  if (!parent.empty() && (::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    throw general("Cannot create " + in_quotes(target) + ": the folder " + in_quotes(parent) + " does not exist.",
                  ArchiveErrorFacts::system(ENOENT));
  }
  // stat follows symbolic links, so a link that points to a folder is also rejected as a folder.
  if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw general(in_quotes(target) + " is a folder, not an archive file.",
                  ArchiveErrorFacts::about(ArchiveSubject::target_is_folder, target.string()));
  }
  // lstat does not follow links, so a dangling symbolic link still counts as an existing target
  // and needs permission before it is replaced.
  if (::lstat(target.c_str(), &info) == 0 && !replace_allowed(target, overwrite, console)) {
    throw general("Archive " + in_quotes(target) +
                  " already exists. Adding to an existing archive is not supported;\nuse -o+ to overwrite it, or "
                  "choose another name.",
                  ArchiveErrorFacts::about(ArchiveSubject::target_exists, target.string()));
  }
}

// Folders are skipped. A file whose stat fails still counts in files_total but adds nothing to the
// byte total.
void count_totals(const std::vector<SourceEntry>& entries, ArchiveProgress& progress) {
  std::uint64_t total = 0;
  std::uint64_t files = 0;
  for (const SourceEntry& entry : entries) {
    if (entry.is_dir) continue;
    struct stat info {};
    if (::stat(entry.path.c_str(), &info) == 0) total += static_cast<std::uint64_t>(info.st_size);
    ++files;
  }
  progress.total = total;
  progress.files_total = files;
}

// Zero asks for one thread per hardware thread, and at least one when the hardware count is
// reported as 0. For example, 0 on an 8-thread machine gives 8. Larger requests are clamped to the
// uint32 range.
std::uint32_t thread_count(std::uint64_t threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(threads, UINT32_MAX));
}

// The 12 or 59 header bytes; fills the encryption header's salt and nonce prefix from the system's random source.
std::vector<std::uint8_t> header_bytes(BodyMethod method, bool encrypted, EncryptionHeader& encryption) {
  ArchiveHeader header;
  header.flags = encrypted ? kFlagEncrypted : 0;
  header.body_method = static_cast<std::uint8_t>(method);
  const auto fixed = header.bytes();
  std::vector<std::uint8_t> bytes(fixed.begin(), fixed.end());
  if (encrypted) {
    // libsodium must be ready before randombytes_buf is called, which happens only for encrypted
    // archives.
    require_sodium();
    randombytes_buf(encryption.salt.data(), encryption.salt.size());
    randombytes_buf(encryption.nonce_prefix.data(), encryption.nonce_prefix.size());
    // The encryption header bytes, filled with the fresh salt and nonce prefix, follow the fixed
    // header in the same vector.
    const auto extra = encryption.bytes();
    bytes.insert(bytes.end(), extra.begin(), extra.end());
  }
  return bytes;
}

// The key, derived in a process of its own, as Argon2 cannot be stopped half-way: the pack passes its checkpoints
// meanwhile, a cancel ends the derivation, and a pause holds it where it is.
SecretKey derive_key_in_job(const SecretBytes& password, const EncryptionHeader& encryption,
                            ArchiveProgress& progress) {
  // The derivation starts when the object is constructed. The loop below only waits on it and
  // reacts to the job's controls.
  DerivationProcess derivation(password, encryption.salt, encryption.m_cost, encryption.t_cost, encryption.p_cost);
  // answered waits up to 20 ms for the result, so a cancel or pause is noticed within about that
  // time.
  while (!derivation.answered(kDerivationLook)) {
    if (progress.control().paused()) {
      // The process is suspended before the checkpoint, so a pause held inside the checkpoint also
      // holds the derivation. It is resumed once the checkpoint returns.
      derivation.suspend();
      progress.checkpoint();  // a cancel while held ends the held process too
      derivation.resume();
    } else {
      progress.checkpoint();
    }
  }
  // Returns the derived key. A KeyDerivationError thrown here is turned into an ArchiveError by
  // the caller.
  return derivation.wait();
}

std::unique_ptr<EncryptWriter> encryption_layer(std::unique_ptr<BufferedFileWriter> file,
                                                const std::optional<SecretBytes>& password,
                                                const EncryptionHeader& encryption,
                                                const std::vector<std::uint8_t>& header, bool quiet,
                                                Console& console, ArchiveProgress& progress) {
  // Without a password the layer is built with the file alone, with no key or nonce.
  if (!password) return std::make_unique<EncryptWriter>(std::move(file));
  if (!quiet) console.write_output("Deriving encryption key (Argon2id, 64 MiB)...\n");
  SecretKey key;
  try {
    key = derive_key_in_job(*password, encryption, progress);
  } catch (const KeyDerivationError& error) {
    throw general(error.what(), ArchiveErrorFacts::about(ArchiveSubject::key_derivation));
  }
  // The encryption writer receives the key, the random nonce prefix and the same header bytes that
  // were already written to the file.
  return std::make_unique<EncryptWriter>(std::move(file), key, encryption.nonce_prefix, header);
}

// Bytes on their way through pass the job's checkpoint every `step` bytes, a large write in pieces of that size.
// Below the body it holds an entry that is written without reading its source on the way (a recompressed or
// media-filtered file); above it, a compressor that takes long over a large piece of well-compressing input.
class CheckpointWriter final : public ByteWriter {
 public:
  CheckpointWriter(ByteWriter& out, ArchiveProgress& progress, std::uint64_t step)
      : out_(out), progress_(progress), step_(step) {}
  void write(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      // A piece never crosses the next multiple of step. For example, with a step of 4 MiB, 3 MiB
      // already written and a 2 MiB write, the first piece is 1 MiB, a checkpoint follows, and
      // then 1 MiB more is written. step must not be zero.
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), step_ - written_ % step_));
      out_.write(bytes.first(piece));
      bytes = bytes.subspan(piece);
      written_ += piece;
      // Checkpoints fire only at exact multiples of step, so a write smaller than the remaining
      // room passes none.
      if (written_ % step_ == 0) progress_.checkpoint();
    }
  }

 private:
  ByteWriter& out_;
  ArchiveProgress& progress_;
  const std::uint64_t step_;
  std::uint64_t written_ = 0;
};

// Builds the compressor over out and then turns on its workers. A failure in either step is mapped
// with its own message.
std::unique_ptr<BodyWriter> body_layer(ByteWriter& out, const ArchiveOptions& options, std::uint32_t threads,
                                       ArchiveProgress& progress) {
  std::unique_ptr<BodyWriter> body;
  try {
    body = std::make_unique<BodyWriter>(out, options.method, options.level);
  } catch (const IoError& error) {
    throw map_io_error(error, "Cannot start compressor");
  }
  try {
    body->enable_workers(threads);
  } catch (const IoError& error) {
    throw map_io_error(error, "Cannot enable multithreading");
  }
  // The pace callback holds progress by reference, so the progress must outlive the returned
  // writer.
  body->pace([&progress] { progress.checkpoint(); });
  return body;
}

std::string summary(std::uint64_t records, std::uint64_t bytes_in, std::uint64_t archive_size, double seconds,
                    bool encrypted) {
  // Gives the archive size as a percentage of the input, with 100 % when there is no input. For
  // example, 50 MiB packed into 10 MiB gives 20.0 %.
  const double ratio = bytes_in == 0 ? 100.0 : static_cast<double>(archive_size) * 100.0 / static_cast<double>(bytes_in);
  std::array<char, 64> figures{};
  // snprintf cuts the text to the 64-byte buffer instead of writing past it.
  std::snprintf(figures.data(), figures.size(), " (%.1f%%), %.2fs", ratio, seconds);
  return "\nDone. " + std::to_string(records) + " entries, " + format_size(bytes_in) + " -> " +
         format_size(archive_size) + figures.data() + (encrypted ? ", encrypted" : "") + "\n";
}

}  // namespace

RunResult create_archive(const ArchiveOptions& options, Console& console, FileSystem& files) {
  const Clock::time_point start = Clock::now();
  ArchiveProgress& progress = *options.progress;
  // Every counter is reset and phase 1 is set before any work, so the page shows no figures from
  // an earlier run.
  progress.done = 0;
  progress.total = 0;
  progress.files_done = 0;
  progress.files_total = 0;
  progress.set_phase(1);

  const fs::path target(options.archive_path);
  check_target(target, options.archive_overwrite, console);
  WarningLog warnings(console);
  // The checkpoint callback lets a cancel or pause take effect while the source walk runs.
  const std::vector<SourceEntry> entries =
      collect_source_entries(options.names, options.exclude, options.name_mode, archive_self_path(target), warnings,
                             [&] { progress.checkpoint(); });
  count_totals(entries, progress);
  progress.checkpoint();  // the totals reach the page before the next long step
  if (entries.empty()) {
    throw ArchiveError(ArchiveErrorKind::nothing_matched, "No files to add: nothing matched the given names.");
  }
  // An empty optional means no encryption, and the same has_value decides the header flag, the key
  // derivation and the summary.
  const std::optional<SecretBytes> password = choose_new_password(console, options.password);
  EncryptionHeader encryption;
  // The header is built before the temporary file exists. This call also fills encryption's salt
  // and nonce, which encryption_layer needs below.
  const std::vector<std::uint8_t> header = header_bytes(options.method, password.has_value(), encryption);

  // Declared first so that it is dropped last: the layers close the file before the guard removes it.
  TempArchive temp(target, files);
  auto file = std::make_unique<BufferedFileWriter>(temp.take_fd(), files);
  file->write(header);  // fits the empty buffer: no write reaches the file yet
  const std::unique_ptr<EncryptWriter> encrypt =
      encryption_layer(std::move(file), password, encryption, header, options.quiet, console, progress);
  const std::uint32_t threads = thread_count(options.threads);
  // This pacer sits between the compressor and the encryption layer, so it counts compressed
  // output in steps of kCancelStep.
  CheckpointWriter paced(*encrypt, progress, kCancelStep);
  const std::unique_ptr<BodyWriter> body = body_layer(paced, options, threads, progress);
  // The callback lets the progress settle the compressor before it holds. settling is declared
  // after body, so it is destroyed before the compressor.
  const ArchiveProgress::Settling settling = progress.settle_before_holding([&body] { body->settle(); });

  const bool in_blocks = options.method == BodyMethod::engine_blocks;
  // Recompression needs media filters on and a method other than stored, plus either level 15 or
  // above or the engine-blocks method. For example, level 9 with engine blocks recompresses, while
  // level 9 with any other method does not.
  const bool recompress = options.media_filters != MediaFilters::off && options.method != BodyMethod::stored &&
                          (options.level >= 15 || in_blocks);
  const BlockPlan plan = in_blocks ? plan_blocks(entries, options.quiet, recompress, console, progress)
                                   : plan_single_blocks(entries.size());
  // the files the planner looked at were counted while it ran; from here the files written are
  progress.files_done = 0;
  progress.set_phase(2);
  // This pacer sits above the compressor, so it counts uncompressed input in steps of
  // kCompressStep.
  CheckpointWriter paced_input(*body, progress, kCompressStep);
  EntryWriter writer(paced_input, progress, console, warnings, options.quiet, recompress);
  if (const auto media = media_filtering(options)) writer.use_media_filters(*media);
  for (const PlanItem& item : plan) {
    progress.checkpoint();
    // Only an entry carrying a real engine spec opens a block. plan_single_blocks marks every item
    // as continue_block, and the in_blocks test keeps other methods from ever starting a block.
    if (in_blocks && item.spec.engine() != Engine::continue_block) {
      try {
        body->start_block(item.spec, threads);
      } catch (const IoError& error) {
        throw map_io_error(error, "Cannot start compressor");
      }
    }
    writer.write(entries[item.entry_index]);
  }
  progress.set_phase(3);
  // The end record is written first, then the compressor is flushed into the encryption layer, and
  // only then is the encryption finished, matching the order of the layers.
  writer.write_end();
  try {
    body->finish();
    encrypt->finish();
  } catch (const IoError& error) {
    throw map_io_error(error, "Cannot finish archive");
  }
  // The archive appears under its target name only after every layer has finished without an
  // exception.
  temp.commit();

  struct stat info {};
  // If stat fails the size is reported as 0, which makes the ratio 0 %.
  const std::uint64_t archive_size = ::stat(target.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (!options.quiet) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    console.write_output(summary(writer.records(), writer.bytes_in(), archive_size, seconds, password.has_value()));
    if (writer.media_files() != 0) {
      console.write_output(std::to_string(writer.media_files()) + " media file(s) were compressed with media filters.\n");
    }
    if (writer.recompressed() != 0) {
      console.write_output(std::to_string(writer.recompressed()) +
                           " office/PDF/gzip file(s) had their Deflate streams recompressed.\n");
    }
  }
  return {warnings.warnings()};
}

}  // namespace dorvex
