#include "lib/archive_commands.h"

#include <malloc.h>

#include <limits>
#include <optional>
#include <set>

#include <qv_contract/core_limits.h>

#include "base/utf8.h"
#include "base/vector_registers.h"
#include "common/name_escape.h"
#include "dorvex/archive_options.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "dorvex/read_archive.h"
#include "dorvex/shared_keys.h"
#include "lib/archive_failure.h"
#include "lib/archive_index.h"
#include "lib/archive_job.h"
#include "lib/archive_probe.h"
#include "lib/command_error.h"
#include "lib/desktop_console.h"
#include "lib/location.h"
#include "lib/watched_place.h"

namespace qv {
namespace {

using Components = std::vector<std::string>;
using dorvex::SecretBytes;

// A job that holds a password copies it through its thread's vector registers; they are wiped when the job ends,
// however it ends, before the thread's next first call of a library function could save them on its stack.
class RegistersWipedAtEnd {
 public:
  RegistersWipedAtEnd() = default;
  ~RegistersWipedAtEnd() { dorvex::wipe_vector_registers(); }
  RegistersWipedAtEnd(const RegistersWipedAtEnd&) = delete;
  RegistersWipedAtEnd& operator=(const RegistersWipedAtEnd&) = delete;
};

dorvex::ArchiveOptions reading_options(const AppState& state, const std::string& archive,
                                       const std::optional<SecretBytes>& password) {
  dorvex::ArchiveOptions options = password ? dorvex::reader_options(archive, dorvex::secret_view(*password))
                                            : dorvex::reader_options(archive, std::nullopt);
  options.keys = state.archive_keys;
  return options;
}

// One source of dvx_create: {"drive", "path"} with the optional "mount", "root" and "listed" of a location (other
// members ignored), or [drive, path]. The page names the folder its sources lie in as it listed it, so that no
// other disk's files are packed once another disk is mounted on the way.
Location source_arg(const CommandArgs& args, const Json& item) {
  const auto text_of = [&](const Json& value) {
    if (!value.is_string()) args.mismatch("sources", value, "a string");
    return value.get<std::string>();
  };
  const auto components_of = [&](const Json& value) {
    if (!value.is_array()) args.mismatch("sources", value, "a sequence");
    Components components;
    for (const Json& part : value) components.push_back(unescape_name(text_of(part)));
    return components;
  };
  if (item.is_object()) {
    for (const char* key : {"drive", "path"}) {
      if (!item.contains(key)) args.fail("sources", std::string("missing field `") + key + "`");
    }
    const auto given = [&](const char* key) { return item.contains(key) && !item.at(key).is_null(); };
    std::optional<std::uint64_t> root;
    if (given("root")) {
      if (!item.at("root").is_number_unsigned()) args.mismatch("sources", item.at("root"), "u64");
      root = item.at("root").get<std::uint64_t>();
    }
    return Location::of(text_of(item.at("drive")), components_of(item.at("path")),
                        given("mount") ? std::optional(text_of(item.at("mount"))) : std::nullopt, root,
                        item.contains("listed") ? std::optional(text_of(item.at("listed"))) : std::nullopt);
  }
  if (item.is_array()) {
    if (item.size() != 2) {
      args.fail("sources", "invalid length " + std::to_string(item.size()) + ", expected struct Src with 2 elements");
    }
    return {text_of(item[0]), components_of(item[1]), std::nullopt, std::nullopt, std::nullopt};
  }
  args.mismatch("sources", item, "struct Src");
}

std::vector<Location> sources_arg(const CommandArgs& args) {
  const Json& value = args.value("sources");
  if (!value.is_array()) args.mismatch("sources", value, "a sequence");
  std::vector<Location> sources;
  for (const Json& item : value) sources.push_back(source_arg(args, item));
  return sources;
}

// "overwrite" replaces, "skip" skips, anything else keeps both.
dorvex::ExtractOverwrite overwrite_mode(std::string_view text) {
  if (text == "overwrite") return dorvex::ExtractOverwrite::overwrite;
  if (text == "skip") return dorvex::ExtractOverwrite::skip;
  return dorvex::ExtractOverwrite::keep_both;
}

// null when nothing was skipped, else the failure of each item skipped, so the page can report each.
Json run_outcome(const dorvex::RunResult& result) {
  if (!result.had_warnings()) return nullptr;
  Json warnings = Json::array();
  for (const dorvex::Warning& warning : result.warnings) warnings.push_back(warning_failure(warning).json());
  Json outcome = Json::object();
  outcome["warnings"] = std::move(warnings);
  return outcome;
}

}  // namespace

BlockingJob dvx_encrypted(const CoreContext& core, const CommandArgs& args) {
  Location archive = Location::read(args);
  std::vector<SilentCalls::Place> places{watched_place(core, archive)};
  return {std::move(places), [locate = Locator(core), archive = std::move(archive)](SilentCalls::Watch&) {
            const std::string path = locate(archive);
            return Reply::value(archive_is_encrypted(path));
          }};
}

BlockingJob dvx_index(const CoreContext& core, const CommandArgs& args) {
  Location archive = Location::read(args);
  std::optional<SecretBytes> password = args.secret("password");
  std::vector<SilentCalls::Place> places{watched_place(core, archive)};
  return {std::move(places), [locate = Locator(core), archive = std::move(archive), password = std::move(password),
                              job = ArchiveJobArgs::read(args)](SilentCalls::Watch& watch) {
    const RegistersWipedAtEnd wiped;
    const ArchiveJob running(locate.state().op_registry, job);
    const std::string path = locate(archive);
    // a key's derivation and a large index take the processor's time, not the disk's
    settle_once_answered(watch, {path});
    dorvex::ArchiveOptions options = reading_options(locate.state(), path, password);
    running.attach(options);
    // The page holds a listed archive open, so its key is kept from the derivation this listing makes.
    dorvex::SharedKeys& keys = *locate.state().archive_keys;
    const bool kept_before = keys.keep(path);
    try {
      Json index = archive_index(options, desktop_console());
      running.finish();
      return Reply::value(std::move(index)).large();
    } catch (...) {
      if (!kept_before) keys.forget(path);
      // what a listing refused past its bounds had built is gone now; the allocator would keep it
      ::malloc_trim(0);
      throw;
    }
  }};
}

BlockingJob dvx_read(const CoreContext& core, const CommandArgs& args) {
  Location archive = Location::read(args);
  std::optional<SecretBytes> password = args.secret("password");
  std::string name = args.text("name");
  const std::uint64_t limit = args.optional_count("limit").value_or(std::numeric_limits<std::uint64_t>::max());
  std::vector<SilentCalls::Place> places{watched_place(core, archive)};
  return {std::move(places), [locate = Locator(core), archive = std::move(archive), password = std::move(password),
                              name = std::move(name), limit,
                              job = ArchiveJobArgs::read(args)](SilentCalls::Watch& watch) {
    const RegistersWipedAtEnd wiped;
    const ArchiveJob running(locate.state().op_registry, job);
    const std::string path = locate(archive);
    settle_once_answered(watch, {path});
    dorvex::ArchiveOptions options = reading_options(locate.state(), path, password);
    running.attach(options);
    // the page holds what it reads in memory: no caller may ask for more of one entry than it may hold
    Bytes content = dorvex::read_entry(options, name, limit, kHeldFileBytes, desktop_console());
    running.finish();
    return Reply::bytes(std::move(content));
  }};
}

BlockingJob dvx_extract(const CoreContext& core, const CommandArgs& args) {
  Location archive = Location::read(args);
  std::optional<SecretBytes> password = args.secret("password");
  Location destination = Location::read(args, "dd", "dp", "dm", "dr", "dl");
  std::optional<Components> names = args.optional_texts("names");
  std::string strip = args.text("strip");
  const dorvex::ExtractOverwrite overwrite = overwrite_mode(args.text("overwrite"));
  std::vector<SilentCalls::Place> places{watched_place(core, archive), watched_place(core, destination)};
  return {std::move(places), [locate = Locator(core), &files = core.files, archive = std::move(archive),
                              password = std::move(password), destination = std::move(destination),
                              names = std::move(names), strip = std::move(strip), overwrite,
                              job = ArchiveJobArgs::read(args)](SilentCalls::Watch& watch) {
    const RegistersWipedAtEnd wiped;
    const ArchiveJob running(locate.state().op_registry, job);
    const std::string path = locate(archive);
    const std::string target = locate(destination);
    settle_once_answered(watch, {path, target});
    dorvex::ArchiveOptions options = reading_options(locate.state(), path, password);
    running.attach(options);
    options.destination = target;
    options.extract_overwrite = overwrite;
    std::optional<dorvex::ExtractSelection> selection;
    if (names) selection = dorvex::ExtractSelection{strip, std::set<std::string>(names->begin(), names->end())};
    const dorvex::RunResult result = dorvex::extract_archive(options, selection, desktop_console(), files);
    running.finish();
    return Reply::value(run_outcome(result));
  }};
}

BlockingJob dvx_create(const CoreContext& core, const CommandArgs& args) {
  Location archive = Location::read(args);
  std::vector<Location> sources = sources_arg(args);
  const std::uint8_t level = args.small_integer("level");
  std::optional<SecretBytes> password = args.secret("password");
  // the sources of one archive lie in one folder, or a few: the first one's place stands for them
  std::vector<SilentCalls::Place> places{watched_place(core, archive)};
  if (!sources.empty()) places.push_back(watched_place(core, sources.front()));
  return {std::move(places), [locate = Locator(core), &files = core.files, archive = std::move(archive),
                              sources = std::move(sources), level, password = std::move(password),
                              job = ArchiveJobArgs::read(args)](SilentCalls::Watch& watch) {
    const RegistersWipedAtEnd wiped;
    const ArchiveJob running(locate.state().op_registry, job);
    if (archive.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
    dorvex::ArchiveOptions options;
    running.attach(options);
    options.archive_path = locate(archive);
    for (const Location& source : sources) options.names.push_back(locate(source));
    std::vector<std::string> looked_at{options.archive_path};
    looked_at.insert(looked_at.end(), options.names.begin(), options.names.end());
    settle_once_answered(watch, looked_at);
    if (password) {
      if (dorvex::count_scalar_values(dorvex::secret_view(*password)) < dorvex::kMinPasswordLength) {
        throw CommandError(Failure(FailureKind::short_password));
      }
      options.password.state = dorvex::PasswordOption::State::given;
      options.password.text = *password;
    }
    const dorvex::LevelSettings settings = dorvex::level_settings(level);
    options.method = settings.method;
    options.level = settings.level;
    options.threads = 0;
    options.quiet = true;
    options.name_mode = dorvex::NameMode::last_component;
    options.media_filters = dorvex::MediaFilters::automatic;
    // the page has asked the user before it replaces an archive
    options.archive_overwrite = dorvex::ArchiveOverwrite::replace;
    const dorvex::RunResult result = dorvex::create_archive(options, desktop_console(), files);
    running.finish();
    return Reply::value(run_outcome(result));
  }};
}

BlockingJob dvx_close(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), archive = Location::read(args)] {
    locate.state().archive_keys->forget(locate(archive));
    return Reply::value(nullptr);
  };
}

}  // namespace qv
