/*
 * Turns an archiver error or warning into a Failure for the page, choosing the kind from the
 * error's kind and its facts rather than from its text. archive_failure dispatches on the error
 * kind: fixed kinds map directly, and damage goes through damage_failure, which wraps
 * damage_found's result when an unpack left written files in doubt. General errors go to
 * general_failure, which switches on the subject and then falls back to the system error code.
 * warning_failure maps each warning kind on its own, escaping local item names with escape_name
 * and passing stored names as they are.
 */
#include "lib/archive_failure.h"

#include <cerrno>
#include <iostream>

#include <qv_contract/core_limits.h>

#include "common/name_escape.h"
#include "fsops/io_failure.h"

namespace qv {
namespace {

using dorvex::ArchiveErrorFacts;
using dorvex::ArchiveSubject;

Failure named(FailureKind kind, const std::string& name) {
  return Failure(kind, Json::object({{"name", escape_name(name)}}));
}

// The system error's own failure is nested as JSON under "reason", beside the escaped name.
Failure named_with_reason(FailureKind kind, const std::string& name, int os_code) {
  return Failure(kind, Json::object({{"name", escape_name(name)}, {"reason", io_failure(os_code).json()}}));
}

// A few names of a longer list, and a mark that more were left out.
Json first_of(const std::vector<std::string>& names, std::uint64_t count) {
  Json shown = names;
  // Every given name is kept, and the ellipsis is added only when the full count exceeds them: 3
  // names of a count of 10 give 4 items, the last "…".
  if (count > names.size()) shown.push_back("…");
  return shown;
}

// Where the damage was found. Stored names are the archive's own text already: they travel as they are.
Failure damage_found(const ArchiveErrorFacts& facts) {
  // Not being an archive outranks any entry or stop facts the error also carries.
  if (facts.subject == ArchiveSubject::not_an_archive) return Failure(FailureKind::not_an_archive);
  // Without an entry name the damage cannot be placed, so it is reported against the whole
  // archive.
  if (facts.entry.empty()) return Failure(FailureKind::archive_damaged);
  // where nothing the unpack was to write was left, the damage at the entry is all there is to tell
  if (!facts.stop || facts.stop->not_written == 0) {
    return Failure(FailureKind::entry_damaged, Json::object({{"entry", facts.entry}}));
  }
  const dorvex::ExtractionStop& stop = *facts.stop;
  // The counted flag chooses between the two stopped kinds; both carry the entry, the number left
  // unwritten and the names listed for it.
  const FailureKind kind = stop.counted ? FailureKind::unpack_stopped : FailureKind::unpack_stopped_unread;
  return Failure(kind, Json::object({{"entry", facts.entry},
                                     {"count", stop.not_written},
                                     {"names", first_of(stop.first_names, stop.not_written)}}));
}

// The damage, and before it the files an unpack wrote that it may have given wrong names: the user finds them
// by these paths below the folder unpacked into.
Failure damage_failure(const ArchiveErrorFacts& facts) {
  const Failure found = damage_found(facts);
  // With no files written in doubt the damage stands alone; otherwise it becomes the nested
  // reason: 2 doubtful files give count 2, their names, and the damage under "reason".
  if (!facts.stop || facts.stop->written_in_doubt == 0) return found;
  const dorvex::ExtractionStop& stop = *facts.stop;
  return Failure(FailureKind::unpacked_before_damage,
                 Json::object({{"count", stop.written_in_doubt},
                               {"names", first_of(stop.names_in_doubt, stop.written_in_doubt)},
                               {"reason", found.json()}}));
}

Failure general_failure(const dorvex::ArchiveError& error) {
  const ArchiveErrorFacts& facts = error.facts();
  // Subjects with a fixed meaning answer at once; none, not_an_archive and content_mismatch fall
  // through to the system-code checks below.
  switch (facts.subject) {
    case ArchiveSubject::too_new: return Failure(FailureKind::archive_too_new);
    case ArchiveSubject::destination_is_file: return named(FailureKind::item_is_file, facts.path);
    case ArchiveSubject::target_is_folder: return Failure(FailureKind::is_folder);
    case ArchiveSubject::target_exists: return Failure(FailureKind::exists);
    case ArchiveSubject::changed_while_packed: return named(FailureKind::changed_while_packed, facts.path);
    case ArchiveSubject::key_derivation: return Failure(FailureKind::key_derivation_failed);
    case ArchiveSubject::too_large_to_hold:
      // The entry's size travels beside the core's kHeldFileBytes limit under "limit".
      return Failure(FailureKind::too_large_to_hold,
                     Json::object({{"name", facts.entry}, {"size", facts.size}, {"limit", kHeldFileBytes}}));
    case ArchiveSubject::none:
    case ArchiveSubject::not_an_archive:
    case ArchiveSubject::content_mismatch: break;
  }
  // A system code with a path names the item; a code without a path is the plain file-command
  // failure.
  if (facts.os_code != 0 && !facts.path.empty()) {
    return named_with_reason(FailureKind::cannot_read_item, facts.path, facts.os_code);
  }
  if (facts.os_code != 0) return io_failure(facts.os_code);
  // With no code at all the error is known only by its sentence, which goes to standard error
  // while the page gets archive_failed.
  std::cerr << "archiver: " << error.what() << '\n';
  return Failure(FailureKind::archive_failed);
}

}  // namespace

Failure archive_failure(const dorvex::ArchiveError& error) {
  using enum dorvex::ArchiveErrorKind;
  switch (error.kind()) {
    case cancelled: return Failure(FailureKind::cancelled);
    case password_needed: return Failure(FailureKind::password_needed);
    case wrong_password: return Failure(FailureKind::wrong_password);
    case nothing_matched: return Failure(FailureKind::nothing_matched);
    case damaged:
    // Damage found after a password was accepted is reported exactly like plain damage.
    case damaged_after_password: return damage_failure(error.facts());
    case general: break;
  }
  // Reached only for the general kind, which breaks out of the switch.
  return general_failure(error);
}

Failure warning_failure(const dorvex::Warning& warning) {
  using enum dorvex::WarningKind;
  const std::string& item = warning.item;
  // Kinds from link_skipped to no_name escape the item; those from unsafe_name on carry it as it
  // is, as damage_found does with stored names.
  switch (warning.kind) {
    case link_skipped: return named(FailureKind::link_skipped, item);
    case special_skipped: return named(FailureKind::special_skipped, item);
    case cannot_read: return named_with_reason(FailureKind::cannot_read_item, item, warning.os_code);
    case folder_replaced:
      // Reported as an unreadable item whose reason is folder_replaced, with no system code
      // involved.
      return Failure(FailureKind::cannot_read_item, Json::object({{"name", escape_name(item)},
                                                                  {"reason", Failure(FailureKind::folder_replaced).json()}}));
    case name_too_long:
      // With no items below it, the skipped item is a single name; otherwise it is a skipped
      // folder, with the count of items under it.
      if (warning.items_below == 0) return named(FailureKind::name_too_long_skipped, item);
      return Failure(FailureKind::name_too_long_folder_skipped,
                     Json::object({{"name", escape_name(item)}, {"count", warning.items_below}}));
    case not_found: return named(FailureKind::source_not_found, item);
    case no_name: return named(FailureKind::no_entry_name, item);
    case unsafe_name: return Failure(FailureKind::unsafe_entry, Json::object({{"name", item}}));
    case link_on_path: return Failure(FailureKind::link_on_path, Json::object({{"name", item}}));
    case cannot_write: {
      // EISDIR becomes folder_in_the_way instead of the generic system failure for that code.
      const Failure reason =
          warning.os_code == EISDIR ? Failure(FailureKind::folder_in_the_way) : io_failure(warning.os_code);
      return Failure(FailureKind::cannot_write_item, Json::object({{"name", item}, {"reason", reason.json()}}));
    }
    case exists_skipped: return Failure(FailureKind::exists_skipped, Json::object({{"name", item}}));
    case not_in_archive: return Failure(FailureKind::not_in_archive, Json::object({{"name", item}}));
  }
  // Reached only for a warning kind outside the enumerators listed, since every case above
  // returns.
  return Failure(FailureKind::archive_failed);
}

}  // namespace qv
