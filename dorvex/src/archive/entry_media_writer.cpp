// The media half of EntryWriter: detection, the choice of filter and the filtered record.
#include <variant>

#include "archive/chunk_writer.h"
#include "archive/container.h"
#include "archive/entry_writer.h"
#include "dorvex/archive_error.h"
#include "dorvex/io_error.h"
#include "media/detect_media.h"
#include "media/media_errors.h"
#include "media/media_params.h"
#include "media/media_probe.h"
#include "media/media_write.h"
#include "media/source_reader.h"

namespace dorvex {
namespace {

// The level that decides the codec's effort: level 5 (engine blocks) counts as 19.
unsigned effort_for(const ArchiveOptions& options) {
  // Example: engine_blocks takes 19 and gives effort 2; otherwise levels below 2 give 0, 2 to 9
  // give 1, and 10 or more give 2.
  const std::int32_t level = options.method == BodyMethod::engine_blocks ? 19 : options.level;
  if (level < 2) return 0;
  return level < 10 ? 1 : 2;
}

std::uint8_t forced_method(const MediaInfo& media) {
  // Forcing skips the probe, so the method is fixed by the media kind alone.
  return std::holds_alternative<ImageInfo>(media) ? kImageMethodMed : kAudioMethodNac;
}

struct FilterChoice {
  FilterClass filter_class;
  std::uint8_t method;
  MediaContainer container;
  std::vector<std::uint8_t> parameters;
};

FilterChoice describe(const MediaInfo& media, std::uint8_t method) {
  if (const auto* image = std::get_if<ImageInfo>(&media)) {
    const auto record = media_params_record(*image);
    return {FilterClass::image, method, image->container, {record.begin(), record.end()}};
  }
  const auto& audio = std::get<AudioInfo>(media);
  const auto record = media_params_record(audio);
  return {FilterClass::audio, method, audio.container, {record.begin(), record.end()}};
}

}  // namespace

std::optional<MediaFiltering> media_filtering(const ArchiveOptions& options) {
  // forced follows MediaFilters::forced; any other setting that is not off makes write_media_file
  // probe each file first.
  if (options.media_filters == MediaFilters::off || options.method == BodyMethod::stored) return std::nullopt;
  return MediaFiltering{options.media_filters == MediaFilters::forced, effort_for(options)};
}

bool EntryWriter::write_media_file(const SourceEntry& entry, int fd, std::uint64_t size) {
  FdSeekableFile file(fd);
  const MediaInfo media = detect_media(file, size);
  // No media returns false before anything is written, so write_file goes on to the Deflate or
  // plain path.
  if (std::holds_alternative<NoMedia>(media)) return false;
  std::optional<std::uint8_t> method;
  std::optional<FilteredBody> kept;
  if (media_->forced) {
    method = forced_method(media);
  } else {
    try {
      MediaProbe probe =
          probe_media(file, media, media_->effort, media_workspace_, [&] { progress_.checkpoint(); });
      // A probe that rejects the filter leaves method empty, and the file is then stored plain.
      if (probe.decision.use_filter) method = probe.decision.method;
      kept = std::move(probe.body);
    } catch (const IoError&) {
      // a file the probe cannot read or filter is simply stored plain
    }
  }
  // a failed seek shows up as a short file when the entry is read
  static_cast<void>(file.seek(0));
  if (!method) return false;

  const FilterChoice choice = describe(media, *method);
  write_record_header(body_, RecordType::filtered_file, entry.name, entry.mtime, entry.mode, size);
  const std::vector<std::uint8_t> filter_header{static_cast<std::uint8_t>(choice.filter_class), choice.method,
                                                static_cast<std::uint8_t>(choice.parameters.size())};
  body_.write(filter_header);
  body_.write(choice.parameters);
  ChunkWriter chunks(body_);
  SourceReader source{fd, size, {}};
  try {
    write_media_filtered(source, size, media, choice.method, media_->effort, chunks, media_workspace_,
                         kept ? &*kept : nullptr);
  } catch (const IoError& error) {
    throw media_error(entry.path, error);
  }
  // The kept body goes back only after a successful write; on an error it is dropped with the
  // exception.
  if (kept) media_workspace_.give_back(std::move(*kept));  // its buffers serve the next probe
  chunks.finish();
  // Bytes the writer left unread mean the file did not give the size written in the header, so the
  // whole archive is abandoned.
  if (source.remaining != 0) {
    throw ArchiveError(
        ArchiveErrorKind::general,
        "'" + entry.path.string() + "' changed while it was being archived; aborting (archive not created).",
        ArchiveErrorFacts::about(ArchiveSubject::changed_while_packed, entry.path.string()));
  }
  // The stored CRC is of the source bytes read through SourceReader, not of the filtered payload.
  write_u32(body_, source.crc.value());
  progress_.done += size;
  ++media_files_;
  // Progress and the status line count the source size, and the line names the container and
  // method.
  count_file(size, "Adding    " + entry.name + "   [" + std::string(media_container_name(choice.container)) + " " +
                       std::string(media_method_name(choice.filter_class, choice.method)) + "]\n");
  return true;
}

}  // namespace dorvex
