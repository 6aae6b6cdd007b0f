/*
 * Builds and parses the names of hidden temporary files that sit beside a target. Such a name is a
 * dot, the target's last path component, then a suffix made of the marker, this process's id and
 * start ticks in hex, and a tag. temporary_path composes the suffix and hands the component to
 * hidden_name, which shortens over-long names with a hash. temporary_owner reads the id and ticks
 * back out of such a name and refuses anything that does not fit the form.
 */
#include "util/temporary_name.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "util/process_start.h"

namespace dorvex {
namespace {

constexpr std::string_view kMarker = ".tbrx-part-";
constexpr std::size_t kHashDigits = 16;

// FNV-1a: the same name always gives the same temporary name, so later pieces of a write find their part file.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string hidden_name(std::string_view name, std::string_view suffix) {
  const std::string hidden = name.empty() ? std::string() : "." + std::string(name);
  if (hidden.size() + suffix.size() <= kLongestName) return hidden + std::string(suffix);
  // Leaves room for "~", the 16 hash digits and the suffix. With a 40-byte suffix, kept is 255 -
  // 40 - 1 - 16 = 198 and the result is exactly 255 bytes.
  std::size_t kept = kLongestName - suffix.size() - 1 - kHashDigits;
  while (kept > 1 && continuation_byte(hidden[kept])) --kept;  // never half a character
  char hash[kHashDigits + 1];
  // The hash is of the name before the dot is added. It is zero-padded to 16 digits so the length
  // sum above holds.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(name_hash(name)));
  return hidden.substr(0, kept).append("~").append(hash).append(suffix);
}

// Reads "<hex>-" from the front of `text`.
std::optional<std::uint64_t> take_hex(std::string_view& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Needs at least one digit followed at once by "-"; text that ends right at the digits is
  // refused. For "1a-2b-t" it yields 0x1a and leaves "2b-t".
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '-') {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return value;
}

}  // namespace

const TemporaryOwner& this_process() {
  // Computed once, on first use. The start ticks fall back to 0 when process_start does not report
  // the process as running.
  static const TemporaryOwner owner = [] {
    const pid_t pid = ::getpid();
    const ProcessStart start = process_start(pid);
    return TemporaryOwner{pid, start.state == ProcessStart::State::running ? start.ticks : 0};
  }();
  return owner;
}

std::string temporary_path(std::string_view path, std::string_view tag) {
  // Each 64-bit value takes at most 16 hex digits, so with two dashes and the terminator, 35 of
  // the 48 bytes suffice.
  char owner[48];
  std::snprintf(owner, sizeof owner, "%llx-%llx-", static_cast<unsigned long long>(this_process().pid),
                static_cast<unsigned long long>(this_process().start_ticks));
  const std::string suffix = std::string(kMarker).append(owner).append(tag);
  const std::size_t slash = path.rfind('/');
  // With no "/", the whole path is the name. A path ending in "/" leaves an empty name, so
  // hidden_name returns the suffix alone.
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(path.substr(0, name_start)).append(hidden_name(path.substr(name_start), suffix));
}

std::optional<TemporaryOwner> temporary_owner(std::string_view name) {
  const std::size_t marker = name.rfind(kMarker);
  // Every built name starts with ".", because the marker does too when the name is empty. rfind
  // takes the last marker, so a target name that itself contains the marker still parses.
  if (!name.starts_with('.') || marker == std::string_view::npos) return std::nullopt;
  std::string_view rest = name.substr(marker + kMarker.size());
  const auto pid = take_hex(rest);
  const auto start = pid ? take_hex(rest) : std::nullopt;
  // The pid must lie in 1..0x7fffffff to fit pid_t. The tag left after the second "-" must be a
  // non-empty run of ASCII letters and digits.
  if (!start || *pid == 0 || *pid > 0x7fffffff || rest.empty() || !std::all_of(rest.begin(), rest.end(), is_ascii_alnum)) {
    return std::nullopt;
  }
  return TemporaryOwner{static_cast<pid_t>(*pid), *start};
}

}  // namespace dorvex
