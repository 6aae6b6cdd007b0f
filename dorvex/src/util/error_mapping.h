// How the archiver's layers raise its one error: damage found in an entry's data is damage at that entry, an
// I/O error met while an archive is read or written becomes an ArchiveError by one rule, and a system error by
// another.
#pragma once

#include <string>

#include "dorvex/archive_error.h"
#include "dorvex/io_error.h"

namespace dorvex {

// Runs `work` on an entry's data: damage found there is damage at that entry.
template <typename Work>
decltype(auto) at_entry(const std::string& entry_name, Work&& work) {
  try {
    return work();
  } catch (ArchiveError& error) {
    if (error.is_damage() && error.facts().entry.empty()) error.facts().entry = entry_name;
    throw;
  }
}

// The one rule by which an I/O error met while an archive is read or written becomes an ArchiveError;
// context is "Reading archive", "Verifying end of archive", "Write error" and the like. The system error, if
// any, goes along.
ArchiveError map_io_error(const IoError& error, const std::string& context);

// A general error with the system error behind it: "<context>: <system's text>".
ArchiveError system_error(const std::string& context, int os_code);

}  // namespace dorvex
