// What a successful archive run (creating or extracting) hands back: the warnings it printed, each for an
// item it skipped, with what it is about, so a caller can tell each in its own words. Empty when nothing was
// left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dorvex {

enum class WarningKind : std::uint8_t {
  link_skipped,     // a symbolic link among the sources is not packed
  special_skipped,  // a FIFO, socket or device among the sources is not packed
  cannot_read,      // a source that cannot be looked at, opened or listed (os_code)
  folder_replaced,  // a folder on the way to a walked source became a link or a file after the walk
  name_too_long,    // a source whose entry name is longer than the format allows (a folder: with all in it)
  not_found,        // a source, or a pattern of sources, that names nothing
  no_name,          // a source that gives no entry name
  unsafe_name,      // an entry whose stored name cannot be written below the destination
  link_on_path,     // a symbolic link on the way to where an entry is written
  cannot_write,     // a folder or file that cannot be created or replaced (os_code; EISDIR: a folder is in its way)
  exists_skipped,   // the entry's target exists and the overwrite mode skips it
  not_in_archive,   // a name asked for that no entry of the archive has
};

struct Warning {
  WarningKind kind;
  std::string item;  // the source's path, or the entry's stored name
  int os_code = 0;   // the system error, where the kind has one
  std::string text;  // the console's sentence
  std::uint64_t items_below = 0;  // name_too_long of a folder: the items at any depth in it, none of them packed
};

struct RunResult {
  std::vector<Warning> warnings;
  bool had_warnings() const { return !warnings.empty(); }
  // The console's sentences of the warnings, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const Warning& warning : warnings) texts.push_back(warning.text);
    return texts;
  }
};

}  // namespace dorvex
