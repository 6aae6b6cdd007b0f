// The archiver's one error: a kind, a complete sentence for the console, and the facts a caller needs to tell
// the error in its own words (the file manager's page never shows the sentence). Thrown by the archive writer,
// reader and extraction; the byte layers below throw IoError, which the archiver turns into this.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>


namespace dorvex {

enum class ArchiveErrorKind : unsigned {
  general = 1,          // I/O outside the archive, usage, writing
  damaged = 2,          // damaged, truncated or not an archive
  password_needed = 3,  // no password, or none that can be used
  nothing_matched = 4,  // no entry or source matched the names asked for
  wrong_password = 5,   // the password does not open the archive (or the archive was tampered with)
  cancelled = 6,        // the job was cancelled
  damaged_after_password = 7  // a part of an encrypted archive fails its check after the password opened it
};

// What an error is about where its kind and system error do not say it.
enum class ArchiveSubject : std::uint8_t {
  none,
  not_an_archive,        // damaged: the file is too short for a header or has no .dvx signature
  content_mismatch,      // damaged: an entry's data read whole do not match its CRC-32 (what follows is intact)
  too_new,               // general: a version, feature or compression method this build does not know
  destination_is_file,   // general: the folder to extract into is a file (path)
  target_is_folder,      // general: the archive to write is a folder (path)
  target_exists,         // general: the archive to write exists and may not be replaced (path)
  changed_while_packed,  // general: a source changed while it was read (path)
  key_derivation,        // general: no key could be derived from the password
  too_large_to_hold,     // general: an entry read into memory would be more than the caller may hold (entry, size)
};

// Where an extraction stopped at damage: how many of the files it was to write it did not write, the damaged
// one first when it was one of them, a few of them by name, and whether the rest of the archive could be read
// to count them (else the count is of those before the rest became unreadable). And the files it had written
// whose names, times and permission bits the damage may have changed, as they lie below the destination: every
// file written, unless the damage was found in one entry's content or by an encrypted part's check (the
// records before both were read sound). Their content passed its CRC-32; they stay where they are.
struct ExtractionStop {
  std::uint64_t not_written = 0;
  std::vector<std::string> first_names;  // stored names, at most kNamedInStop
  bool counted = true;
  std::uint64_t written_in_doubt = 0;
  std::vector<std::string> names_in_doubt;  // paths below the destination, at most kNamedInStop
};

inline constexpr std::size_t kNamedInStop = 5;

struct ArchiveErrorFacts {
  int os_code = 0;    // the system error behind it; 0 when none
  std::string entry;  // the stored name of the entry at which the archive was found damaged; "" when none
  std::string path;   // the file on disk it concerns, when ArchiveSubject names one
  ArchiveSubject subject = ArchiveSubject::none;
  std::optional<ExtractionStop> stop;
  std::uint64_t size = 0;  // too_large_to_hold: the entry's size

  static ArchiveErrorFacts system(int os_code, std::string path = {}) {
    ArchiveErrorFacts facts;
    facts.os_code = os_code;
    facts.path = std::move(path);
    return facts;
  }
  static ArchiveErrorFacts about(ArchiveSubject subject, std::string path = {}) {
    ArchiveErrorFacts facts;
    facts.subject = subject;
    facts.path = std::move(path);
    return facts;
  }
  static ArchiveErrorFacts at_entry(std::string entry, ArchiveSubject subject) {
    ArchiveErrorFacts facts;
    facts.entry = std::move(entry);
    facts.subject = subject;
    return facts;
  }
};

class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(ArchiveErrorKind kind, const std::string& message, ArchiveErrorFacts facts = {})
      : std::runtime_error(message), kind_(kind), facts_(std::move(facts)) {}
  ArchiveErrorKind kind() const { return kind_; }
  std::string message() const { return what(); }
  const ArchiveErrorFacts& facts() const { return facts_; }
  ArchiveErrorFacts& facts() { return facts_; }
  // Damage of any kind, the archive's own or found after the password opened it.
  bool is_damage() const {
    return kind_ == ArchiveErrorKind::damaged || kind_ == ArchiveErrorKind::damaged_after_password;
  }

 private:
  ArchiveErrorKind kind_;
  ArchiveErrorFacts facts_;
};

}  // namespace dorvex
