#include "fsops/extended_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {
namespace {

// Reads a value whose size the system tells first; retried while it grows between the two calls.
std::optional<std::vector<char>> read_sized(const std::function<ssize_t(char*, std::size_t)>& call) {
  for (;;) {
    const ssize_t needed = call(nullptr, 0);
    if (needed < 0) return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(needed));
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

bool unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// The names as the system lists them, one after another, each ended by NUL; none where the file system keeps
// no extended attributes.
std::optional<std::vector<std::string>> names_of(const std::function<ssize_t(char*, std::size_t)>& list) {
  const auto listed = read_sized(list);
  if (!listed) {
    if (unsupported(errno)) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < listed->size();) {
    const std::string_view name(listed->data() + at);
    names.emplace_back(name);
    at += name.size() + 1;
  }
  return names;
}

}  // namespace

bool take_extended_attributes(const std::string& path, int fd) {
  const auto wanted = names_of([&](char* out, std::size_t size) { return ::llistxattr(path.c_str(), out, size); });
  const auto present = names_of([fd](char* out, std::size_t size) { return ::flistxattr(fd, out, size); });
  if (!wanted || !present) return false;
  for (const std::string& name : wanted.value()) {
    const auto value = read_sized(
        [&](char* out, std::size_t size) { return ::lgetxattr(path.c_str(), name.c_str(), out, size); });
    if (!value || ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  for (const std::string& name : present.value()) {
    if (std::find(wanted->begin(), wanted->end(), name) != wanted->end()) continue;
    if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  return true;
}

}  // namespace qv
