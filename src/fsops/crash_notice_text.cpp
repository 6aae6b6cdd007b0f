/*
 * Turns a crash notice into text and back. The text is a kind letter, then fields each ended by
 * NUL, with the target first. A put-back notice has only the target, and an unprotected one adds
 * its error number in decimal. The other kinds add the failure's path, and not_put_back also adds
 * its names. Parsing checks the letter against the same table and checks every field count.
 */
#include "fsops/crash_notice_text.h"

#include <charconv>
#include <vector>

namespace qv {
namespace {

// The letter of each kind of notice: put back, or the fault that says why not.
constexpr char kPutBack = 'p';
struct KindLetter {
  FsFault fault;
  char letter;
};
// The letters must differ from one another and from kPutBack, or fault_of would return the wrong
// kind.
constexpr KindLetter kKinds[] = {
    {FsFault::changed_after_cut, 'c'}, {FsFault::old_kept, 'k'},        {FsFault::not_put_back, 'n'},
    {FsFault::unprotected, 'u'},       {FsFault::cut_unjournaled, 'm'},
};

std::optional<FsFault> fault_of(char letter) {
  for (const KindLetter& kind : kKinds) {
    if (kind.letter == letter) return kind.fault;
  }
  return std::nullopt;
}

char letter_of(FsFault fault) {
  for (const KindLetter& kind : kKinds) {
    if (kind.fault == fault) return kind.letter;
  }
  // A fault missing from the table gives a NUL letter, which parse_crash_notice refuses.
  return '\0';
}

void append_field(std::string& text, std::string_view field) { text.append(field).push_back('\0'); }

std::optional<std::vector<std::string_view>> fields_of(std::string_view text) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return std::nullopt;  // cut short while it was written
    fields.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return fields;
}

std::optional<int> error_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An error number must be positive, so 0, a negative number, or trailing text such as "12x" is
  // refused.
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

std::string crash_notice_text(const CrashNotice& notice) {
  std::string text(1, notice.failure ? letter_of(notice.failure->fault()) : kPutBack);
  append_field(text, notice.target);
  if (!notice.failure) return text;
  const FsError& failure = *notice.failure;
  if (failure.fault() == FsFault::unprotected) {
    // For an unprotected failure, only its error number is written; its path and names are not.
    append_field(text, std::to_string(failure.os_code()));
    return text;
  }
  append_field(text, failure.path());
  for (const std::string& name : failure.names()) append_field(text, name);
  return text;
}

std::optional<CrashNotice> parse_crash_notice(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char letter = text.front();
  const auto fields = fields_of(text.substr(1));
  // An empty target is refused, so every parsed notice names a file.
  if (!fields || fields->empty() || fields->front().empty()) return std::nullopt;
  CrashNotice notice{std::string(fields->front()), std::nullopt};
  if (letter == kPutBack) {
    if (fields->size() != 1) return std::nullopt;
    return notice;
  }
  const auto fault = fault_of(letter);
  if (!fault || fields->size() < 2) return std::nullopt;
  const std::string_view detail = (*fields)[1];
  const bool has_names = *fault == FsFault::not_put_back;
  // Only not_put_back may carry names after its detail; every other kind has exactly the target
  // and the detail.
  if (!has_names && fields->size() != 2) return std::nullopt;
  switch (*fault) {
    case FsFault::unprotected: {
      const auto error = error_number(detail);
      if (!error) return std::nullopt;
      notice.failure = FsError::unprotected(*error);
      return notice;
    }
    case FsFault::changed_after_cut: notice.failure = FsError::changed_after_cut(std::string(detail)); return notice;
    case FsFault::old_kept: notice.failure = FsError::old_kept(std::string(detail)); return notice;
    case FsFault::cut_unjournaled: notice.failure = FsError::cut_unjournaled(std::string(detail)); return notice;
    case FsFault::not_put_back:
      notice.failure =
          FsError::not_put_back(std::string(detail), std::vector<std::string>(fields->begin() + 2, fields->end()));
      return notice;
    // Reached only for a fault in the table that has no case here.
    default: return std::nullopt;
  }
}

}  // namespace qv
