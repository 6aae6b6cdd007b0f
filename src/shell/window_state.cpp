/*
 * Keeps window states in one JSON object. Reading keeps each record whose ten fields are all
 * present with the right types and drops the rest. Writing builds the whole text first, puts it in
 * a temporary file beside the target and renames that over the target, so a failed write leaves
 * the old file in place.
 */
#include "shell/window_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/unique_fd.h"
#include "common/user_folders.h"
#include "lib/reply.h"

namespace qv {
namespace {

// A record counts only when each of its ten keys is present with the exact type: an integer for
// sizes and places, a boolean for flags. One missing or mistyped key, such as "width": 800.0,
// drops the whole record instead of filling it with defaults.
std::optional<WindowState> record_from(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  WindowState state;
  const auto number = [&](const char* key, int& field) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return false;
    field = it->get<int>();
    return true;
  };
  const auto flag = [&](const char* key, bool& field) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_boolean()) return false;
    field = it->get<bool>();
    return true;
  };
  if (!number("width", state.width) || !number("height", state.height) || !number("x", state.x) ||
      !number("y", state.y) || !number("prev_x", state.prev_x) || !number("prev_y", state.prev_y) ||
      !flag("maximized", state.maximized) || !flag("visible", state.visible) || !flag("decorated", state.decorated) ||
      !flag("fullscreen", state.fullscreen)) {
    return std::nullopt;
  }
  return state;
}

Json record_json(const WindowState& state) {
  Json json;
  json["width"] = state.width;
  json["height"] = state.height;
  json["x"] = state.x;
  json["y"] = state.y;
  json["prev_x"] = state.prev_x;
  json["prev_y"] = state.prev_y;
  json["maximized"] = state.maximized;
  json["visible"] = state.visible;
  json["decorated"] = state.decorated;
  json["fullscreen"] = state.fullscreen;
  return json;
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace

std::optional<std::filesystem::path> window_state_path(std::string_view identifier) {
  const auto base = user_base_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / std::string(identifier) / kWindowStateFile;
}

WindowStates read_window_states(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // Parsing is asked not to throw, so malformed text fails the object check below and yields no
  // states.
  const Json json = Json::parse(std::istreambuf_iterator<char>(in), {}, nullptr, false);
  WindowStates states;
  if (!json.is_object()) return states;
  for (const auto& [label, record] : json.items()) {
    if (auto state = record_from(record)) states[label] = *state;
  }
  return states;
}

void write_window_states(const std::filesystem::path& path, const WindowStates& states) {
  Json json = Json::object();
  for (const auto& [label, state] : states) json[label] = record_json(state);
  const std::string text = json.dump(2);

  std::error_code created;
  std::filesystem::create_directories(path.parent_path(), created);
  if (created) fail("cannot create the folder of", path, created.value());
  std::filesystem::path temporary = path;
  // The process id suffix keeps two processes from sharing one temporary file, and keeping it in
  // the target's folder lets the rename below replace the file in one step.
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    const dorvex::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) fail("cannot write", temporary, errno);
    std::size_t written = 0;
    // A write may take only part of the text or be interrupted, so the loop resumes at the first
    // unwritten byte and retries on EINTR.
    while (written < text.size()) {
      const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // errno is saved first because unlink can overwrite it.
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("cannot write", temporary, error);
      }
      written += static_cast<std::size_t>(n);
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail("cannot replace", path, error);
  }
}

}  // namespace qv
