// Names of the temporary files that grow beside a target while it is written (part files, a new archive before
// its rename, a file extracted over an old one), in the same folder: hidden names that say which process writes
// them, so that the leftovers of a process that died can be told from the files of one that runs.
//
// "." + the target's name + ".tbrx-part-" + "<host>-<pid>-<start time>-" + tag: a hash of the machine's name, the
// pid and the start time (clock ticks since boot) in lower-case hex, the tag ASCII letters and digits. The host
// keeps the files of a process on another machine that writes into a shared folder from being taken for dead. When the whole would pass the 255-byte limit of one
// name, the target's name is cut at a character boundary and a hash of the whole name keeps it apart from other
// targets that share the cut: "." + "<first bytes of the name>~<16 hex digits>" + the rest. Thread-safe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvex {

inline constexpr std::size_t kLongestName = 255;

// The temporary file of `path` under `tag`, owned by this process: only the last component changes. A path
// ending in "/" names a folder, whose temporary file is inside it.
std::string temporary_path(std::string_view path, std::string_view tag);
// The temporary file of `path` that `marked_tag` names: a process mark followed by a tag (process_mark).
std::string marked_temporary_path(std::string_view path, std::string_view marked_tag);
// The process mark and tag of the temporary file named `name`; nullopt for any other name.
std::optional<std::string_view> temporary_marked_tag(std::string_view name);

// `kind` followed by 16 hex digits from the system's random source: a tag that another user cannot guess, so
// cannot create a file of that name beforehand.
std::string unpredictable_tag(char kind);

// `path` with its last component hidden and followed by `suffix`: "." + its name + suffix, cut as temporary names
// are. A name for files of other kinds that live beside a target as temporary files do.
std::string hidden_path(std::string_view path, std::string_view suffix);
// What follows the last `marker` in the hidden name `name`, as hidden_path gives it a suffix of `marker` and a
// tag; nullopt for a name that is not hidden or has no `marker`.
std::optional<std::string_view> hidden_tag(std::string_view name, std::string_view marker);

struct TemporaryOwner {
  std::uint32_t host = 0;
  pid_t pid = 0;
  std::uint64_t start_ticks = 0;  // 0 where this process's start could not be learned
};

// The process that a temporary file's name says writes it; nullopt for any other name.
std::optional<TemporaryOwner> temporary_owner(std::string_view name);

// The owner that this process's temporary files name.
TemporaryOwner this_process();

// "<host>-<pid>-<start time>-" of this process, as its temporary names hold it.
std::string process_mark();
// The owner of a text that starts with a process mark and goes on with a tag of ASCII letters and digits;
// nullopt for any other text.
std::optional<TemporaryOwner> marked_owner(std::string_view text);

}  // namespace dorvex
