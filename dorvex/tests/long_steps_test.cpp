// Packing passes the job's checkpoint all through its long steps, not only between entries and pieces of
// data: while one Deflate stream is analysed and verified, while the filters are tried on a media file, and
// while level 5 looks at its files and tries its engines on the text sample. So a cancel or a pause there is obeyed at once, and the figures of the planning
// reach the page while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dorvex/archive_error.h"
#include "dorvex/archive_progress.h"
#include "dorvex/create_archive.h"
#include "support/body_bytes.h"
#include "support/deflate_files.h"
#include "support/fake_console.h"
#include "support/media_fixtures.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

struct Report {
  std::uint8_t phase;
  std::uint64_t files_done;
  std::uint64_t files_total;
};

// Packs the source at the level, cancelling at the `cancel_at`-th report of `phase`; the reports seen and
// whether the run ended cancelled.
struct CancelledRun {
  std::vector<Report> reports;
  bool cancelled = false;
};

CancelledRun pack_and_cancel(const fs::path& archive, const fs::path& source, std::uint8_t level, std::uint8_t phase,
                             std::size_t cancel_at) {
  ArchiveOptions options = pack_options(archive, {source}, level);
  CancelledRun run;
  std::size_t seen = 0;
  options.progress->on_report([&](const ArchiveProgress& cells) {
    run.reports.push_back({cells.phase, cells.files_done, cells.files_total});
    if (cells.phase == phase && ++seen == cancel_at) cells.control().cancel();
  });
  FakeConsole console;
  try {
    create_archive(options, console);
  } catch (const ArchiveError& error) {
    run.cancelled = error.kind() == ArchiveErrorKind::cancelled;
  }
  return run;
}

TEST(LongSteps, TheAnalysisOfOneDeflateStreamStopsAtACancel) {
  ScratchDir dir;
  dir.make_folder("src");
  // one stream of a few hundred blocks, which pass no piece of data through the archive while analysed
  write_file_bytes(dir / "src/one.gz", gzip_member(deflate_sample_text(6 << 20, 3)));
  const CancelledRun run = pack_and_cancel(dir / "a.dvx", dir / "src", 4, 2, 100);
  EXPECT_TRUE(run.cancelled);
  EXPECT_FALSE(fs::exists(dir / "a.dvx"));
}

// Compressing the plain text of a stream that inflates to much more than it takes in the archive: the output
// alone passes too few bytes for a checkpoint, so the input must.
TEST(LongSteps, WritingARecompressedStreamPassesACheckpointPerPieceOfItsPlainText) {
  ScratchDir dir;
  dir.make_folder("src");
  constexpr std::uint64_t kPlain = 32u << 20;
  write_file_bytes(dir / "src/zeros.gz", gzip_of_zeros(kPlain));
  ArchiveOptions options = pack_options(dir / "a.dvx", {dir / "src"}, 4);
  std::uint64_t compressing = 0;
  options.progress->on_report([&](const ArchiveProgress& cells) { compressing += cells.phase == 2 ? 1 : 0; });
  FakeConsole console;
  create_archive(options, console);
  ASSERT_LT(std::filesystem::file_size(dir / "a.dvx"), kCancelStep) << "the stream was recompressed";
  EXPECT_GE(compressing, kPlain / kCompressStep);
}

TEST(LongSteps, TheProbeOfAMediaFileStopsAtACancel) {
  ScratchDir dir;
  dir.make_folder("src");
  // 3 MiB of its audio are tried with each filter, in a few hundred blocks, before anything is written
  write_file_bytes(dir / "src/tone.wav", pcm_wave(2, 16, 8 << 20));
  const CancelledRun run = pack_and_cancel(dir / "a.dvx", dir / "src", 4, 2, 100);
  EXPECT_TRUE(run.cancelled);
  EXPECT_FALSE(fs::exists(dir / "a.dvx"));
}

TEST(LongSteps, PlanningStopsAtACancelAndReportsTheFilesItLooksAt) {
  ScratchDir dir;
  dir.make_folder("src");
  // text for the engine trials, which compress a sample of up to 4 MiB twice
  write_file_bytes(dir / "src/words.txt", deflate_sample_text(6 << 20, 5));
  write_file_bytes(dir / "src/more.txt", deflate_sample_text(1000, 6));
  const CancelledRun run = pack_and_cancel(dir / "a.dvx", dir / "src", 5, 1, 20);
  EXPECT_TRUE(run.cancelled);
  // the totals once the sources are counted, then each file as it is looked at
  const auto counted = std::find_if(run.reports.begin(), run.reports.end(),
                                    [](const Report& report) { return report.files_total == 2; });
  ASSERT_NE(counted, run.reports.end());
  std::vector<std::uint64_t> files_done;
  for (auto it = counted; it != run.reports.end(); ++it) {
    if (files_done.empty() || files_done.back() != it->files_done) files_done.push_back(it->files_done);
  }
  EXPECT_EQ(files_done, (std::vector<std::uint64_t>{0, 1, 2}));
  for (const Report& report : run.reports) EXPECT_EQ(report.phase, 1u);
}

}  // namespace
}  // namespace dorvex
