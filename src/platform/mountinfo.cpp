/*
 * Splits the mountinfo text into lines and each line into space-separated fields, then builds a
 * MountEntry from fixed positions before the "-" separator and from the two fields after it.
 * Path-like fields pass through unescape, which decodes the kernel's three-digit octal escapes;
 * the first field becomes the id through mount_id.
 */
#include "platform/mountinfo.h"

#include <charconv>
#include <string>

namespace qv {
namespace {

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    if (end > pos) fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

std::string unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
        is_octal(field[i + 3])) {
      // Example: \040 gives 0*64 + 4*8 + 0 = 32, a space.
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// 0 for a field that is no number: no mount has that id.
std::uint64_t mount_id(std::string_view field) {
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), id);
  return error == std::errc() && end == field.data() + field.size() ? id : 0;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const auto fields = split_fields(text.substr(pos, end - pos));
    pos = end + 1;
    // id parent major:minor root mount-point options [optional fields...] - fstype source super-options
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 7 || dash + 2 >= fields.size()) continue;
    // Field 4 is the mount point and field 3 the root; the two fields after the dash are the file
    // system type and the source.
    mounts.push_back(MountEntry{unescape(fields[4]), unescape(fields[3]), unescape(fields[dash + 1]),
                                unescape(fields[dash + 2]), std::string(fields[2]), mount_id(fields[0])});
  }
  return mounts;
}

}  // namespace qv
