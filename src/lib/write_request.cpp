#include "lib/write_request.h"

#include <algorithm>
#include <array>
#include <set>

#include "common/name_escape.h"
#include "common/utf8_text.h"
#include "lib/command_error.h"

namespace qv {
namespace {

constexpr const char* kHeaderName = "x-tbrx";

bool header_character(char c) { return c == '\t' || (c >= 32 && c <= 126); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each "%" with two hex digits becomes that byte; everything else stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// nlohmann's texts start with "[json.exception.parse_error.101] "; the user reads what follows.
std::string reader_text(const std::exception& error) {
  const std::string_view text = error.what();
  const std::size_t end = text.starts_with('[') ? text.find("] ") : std::string_view::npos;
  return std::string(end == std::string_view::npos ? text : text.substr(end + 2));
}

constexpr std::array kMembers = {"drive", "path", "tag", "append", "last", "mtime", "replace", "mode", "link"};

Json parse_header_json(const std::string& text) {
  std::set<std::string> seen;
  std::string duplicate;
  const Json::parser_callback_t note_duplicates = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key && duplicate.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      const bool ours = std::find(kMembers.begin(), kMembers.end(), key) != kMembers.end();
      if (ours && !seen.insert(key).second) duplicate = key;
    }
    return true;
  };
  Json header;
  try {
    header = Json::parse(text, note_duplicates);
  } catch (const Json::exception& error) {
    throw CommandError(reader_text(error));
  }
  if (!duplicate.empty()) throw CommandError("duplicate field `" + duplicate + "`");
  return header;
}

const Json& member(const Json& header, const char* key, bool (Json::*fits)() const noexcept, const char* expected) {
  const auto it = header.find(key);
  if (it == header.end()) throw CommandError(std::string("missing field `") + key + "`");
  if (!((*it).*fits)()) throw CommandError(std::string("invalid type for field `") + key + "`: expected " + expected);
  return *it;
}

std::vector<std::string> path_member(const Json& header) {
  std::vector<std::string> path;
  for (const Json& component : member(header, "path", &Json::is_array, "a sequence")) {
    if (!component.is_string()) throw CommandError("invalid type for field `path`: expected a sequence of strings");
    path.push_back(unescape_name(component.get<std::string>()));
  }
  return path;
}

}  // namespace

WriteHeader read_write_header(const CommandCall& call) {
  if (!std::holds_alternative<Bytes>(call.body)) throw CommandError("Expected raw bytes");
  if (!call.headers || !call.headers->contains(kHeaderName)) throw CommandError("Missing x-tbrx header");
  const std::string& value = call.headers->at(kHeaderName);
  if (!std::all_of(value.begin(), value.end(), header_character)) {
    throw CommandError("failed to convert header to a str");
  }
  const std::string text = percent_decode(value);
  if (const auto problem = dorvex::first_utf8_problem(text)) throw CommandError(utf8_problem_text(*problem));

  const Json header = parse_header_json(text);
  if (!header.is_object()) throw CommandError("invalid type: expected struct WriteHdr");
  WriteHeader out;
  out.target.drive = member(header, "drive", &Json::is_string, "a string").get<std::string>();
  out.target.path = path_member(header);
  out.tag = member(header, "tag", &Json::is_string, "a string").get<std::string>();
  out.piece.append = member(header, "append", &Json::is_boolean, "a boolean").get<bool>();
  out.piece.last = member(header, "last", &Json::is_boolean, "a boolean").get<bool>();
  out.piece.mtime = member(header, "mtime", &Json::is_number, "a number").get<double>();
  if (header.contains("replace") && !member(header, "replace", &Json::is_boolean, "a boolean").get<bool>()) {
    out.piece.when_taken = WhenTaken::keep;
  }
  if (header.contains("mode")) {
    const Json& mode = member(header, "mode", &Json::is_number_unsigned, "an unsigned number");
    out.piece.mode = static_cast<mode_t>(mode.get<std::uint64_t>() & 07777);
  }
  if (header.contains("link")) out.piece.link = member(header, "link", &Json::is_boolean, "a boolean").get<bool>();
  if (out.piece.link && (out.piece.append || !out.piece.last)) {
    throw CommandError("a link is written in one piece: `append` false and `last` true");
  }
  return out;
}

std::span<const std::uint8_t> write_body(const CommandCall& call) { return std::get<Bytes>(call.body); }

}  // namespace qv
