// The warnings of one archive run, each for an item it skipped: printed at once on standard error as
// "WARNING: <text>" and kept with what they are about, so a caller can count them and tell each in its own
// words. Owned by the run; not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/console.h"

namespace dorvex {

enum class WarningKind : std::uint8_t {
  link_skipped,     // a symbolic link among the sources is not packed
  special_skipped,  // a FIFO, socket or device among the sources is not packed
  cannot_read,      // a source that cannot be looked at, opened or listed (os_code)
  folder_replaced,  // a folder on the way to a walked source became a link or a file after the walk
  name_too_long,    // a source whose entry name is longer than the format allows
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
};

class WarningLog {
 public:
  explicit WarningLog(Console& console) : console_(console) {}
  void warn(WarningKind kind, std::string item, std::string text, int os_code = 0);
  std::size_t count() const { return warnings_.size(); }
  const std::vector<Warning>& warnings() const { return warnings_; }
  std::vector<std::string> texts() const;

 private:
  Console& console_;
  std::vector<Warning> warnings_;
};

}  // namespace dorvex
