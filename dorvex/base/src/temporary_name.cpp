/*
 * Builds and reads the names of hidden temporary files placed beside a target. A name is a dot,
 * the target's name, kMarker, an owner mark (host hash, pid and process start ticks in hex), then
 * a tag. Names longer than kLongestName are cut on a character boundary and end in a hash of the
 * full name, so one target always maps to one temporary name. this_process works out the owner
 * once per thread and process, and marked_owner parses a mark back so temporary_owner can tie a
 * file to the process that made it.
 */
#include "base/temporary_name.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>

#include "base/process_start.h"

namespace dorvex {
namespace {

constexpr std::string_view kMarker = ".tbrx-part-";
constexpr std::size_t kHashDigits = 16;

// FNV-1a: the same name always gives the same temporary name, so later pieces of a write find their part file.
std::uint64_t name_hash(std::string_view name) {
  // These are the 64-bit FNV offset basis and prime.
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
  // Leaves room for the "~" and the 16 hash digits, so the result is at most kLongestName bytes.
  std::size_t kept = kLongestName - suffix.size() - 1 - kHashDigits;
  while (kept > 1 && continuation_byte(hidden[kept])) --kept;  // never half a character
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(name_hash(name)));
  return hidden.substr(0, kept).append("~").append(hash).append(suffix);
}

// Reads "<hex>-" from the front of `text`.
std::optional<std::uint64_t> take_hex(std::string_view& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Fails when there are no digits, when the digits run to the end of the text, when the '-' is
  // missing, and on values past 64 bits.
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '-') {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return value;
}

// Where the random source fails (a kernel without getrandom), the clock and a counter still keep names apart;
// the exclusive create keeps other users' files out either way.
std::uint64_t random_bits() {
  std::uint64_t bits = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&bits);
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked for, so the loop keeps filling the rest.
  while (filled < sizeof bits) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof bits - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The counter keeps two fallback calls made in the same clock tick apart.
      static std::atomic<std::uint64_t> counter{0};
      const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      return name_hash(std::to_string(now) + "-" + std::to_string(counter.fetch_add(1)));
    }
    filled += static_cast<std::size_t>(got);
  }
  return bits;
}

std::uint32_t this_host() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less keeps the last zeroed byte as a terminator if the name is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return 0;
  return static_cast<std::uint32_t>(name_hash(name));
}

}  // namespace

TemporaryOwner this_process() {
  // Per thread, so no lock is needed; worked out again in a forked child, whose files are its own.
  thread_local TemporaryOwner owner;
  const pid_t pid = ::getpid();
  // A changed pid means this thread now runs in a forked child.
  if (owner.pid != pid) {
    const ProcessStart start = process_start(pid);
    // Start ticks are 0 when /proc cannot be read.
    owner = TemporaryOwner{this_host(), pid, start.state == ProcessStart::State::running ? start.ticks : 0};
  }
  return owner;
}

std::string process_mark() {
  const TemporaryOwner owner = this_process();
  char mark[64];
  // Host 0x1a2b, pid 1000 and start 0x10 give "1a2b-3e8-10-".
  std::snprintf(mark, sizeof mark, "%llx-%llx-%llx-", static_cast<unsigned long long>(owner.host),
                static_cast<unsigned long long>(owner.pid), static_cast<unsigned long long>(owner.start_ticks));
  return mark;
}

std::optional<TemporaryOwner> marked_owner(std::string_view text) {
  const auto host = take_hex(text);
  const auto pid = host ? take_hex(text) : std::nullopt;
  const auto start = pid ? take_hex(text) : std::nullopt;
  // The host must fit in 32 bits, the pid must be 1 to 0x7fffffff, and a non-empty run of ASCII
  // letters and digits must remain after the mark.
  if (!start || *host > 0xffffffff || *pid == 0 || *pid > 0x7fffffff || text.empty() ||
      !std::all_of(text.begin(), text.end(), is_ascii_alnum)) {
    return std::nullopt;
  }
  return TemporaryOwner{static_cast<std::uint32_t>(*host), static_cast<pid_t>(*pid), *start};
}

std::string temporary_path(std::string_view path, std::string_view tag) {
  return marked_temporary_path(path, process_mark().append(tag));
}

std::string marked_temporary_path(std::string_view path, std::string_view marked_tag) {
  return hidden_path(path, std::string(kMarker).append(marked_tag));
}

std::optional<std::string_view> temporary_marked_tag(std::string_view name) {
  const auto marked = hidden_tag(name, kMarker);
  if (!marked || !marked_owner(*marked)) return std::nullopt;
  return marked;
}

std::string unpredictable_tag(char kind) {
  char tag[18];
  std::snprintf(tag, sizeof tag, "%c%016llx", kind, static_cast<unsigned long long>(random_bits()));
  return tag;
}

std::string hidden_path(std::string_view path, std::string_view suffix) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  // Only the last path component is hidden; the directory part keeps its slash.
  return std::string(path.substr(0, name_start)).append(hidden_name(path.substr(name_start), suffix));
}

std::optional<std::string_view> hidden_tag(std::string_view name, std::string_view marker) {
  // rfind takes the last marker, since the target's own name may contain the marker text.
  const std::size_t at = name.rfind(marker);
  if (!name.starts_with('.') || at == std::string_view::npos) return std::nullopt;
  return name.substr(at + marker.size());
}

std::optional<TemporaryOwner> temporary_owner(std::string_view name) {
  const auto marked = hidden_tag(name, kMarker);
  if (!marked) return std::nullopt;
  return marked_owner(*marked);
}

}  // namespace dorvex
