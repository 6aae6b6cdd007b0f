/*
 * Turns the raw write requests into checked values. header_text takes the header's value, refuses
 * characters other than tab and printable ASCII, percent-decodes it and requires valid UTF-8.
 * parse_header_json reads the result as JSON and notes the first repeated top-level key from
 * kMembers. read_write_header and read_small_files then take each member through member(), which
 * reports a missing member before a mistyped one. They read members in a fixed order, and that
 * order decides which problem a request with several problems is refused for.
 */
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

// Refuses every byte outside this set before decoding. Bytes outside ASCII can still arrive, but
// only percent-encoded.
bool header_character(char c) { return c == '\t' || (c >= 32 && c <= 126); }

// -1 marks a character that is not a hex digit.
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
    // A "%" without two hex digits after it stays literal, as in "%zz" or a trailing "%4". A
    // decoded byte can have any value, which is why header_text checks UTF-8 afterwards.
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      // For example, "%4A" gives 4 * 16 + 10 = 74.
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
  // When the text has no "] ", the whole text is kept.
  const std::size_t end = text.starts_with('[') ? text.find("] ") : std::string_view::npos;
  return std::string(end == std::string_view::npos ? text : text.substr(end + 2));
}

// Only these keys are checked for repeats. A repeated key outside this list is accepted.
constexpr std::array kMembers = {"drive", "path", "tag", "append", "last", "mtime", "replace",
                                 "mode", "link", "mount", "root", "listed", "base", "ranges"};

Json parse_header_json(const std::string& text) {
  std::set<std::string> seen;
  std::string duplicate;
  const Json::parser_callback_t note_duplicates = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // Depth 1 limits the check to keys of the outermost object, so repeats inside "base" or inside
    // an entry of "files" are not noted. Only the first repeat is kept.
    if (depth == 1 && event == Json::parse_event_t::key && duplicate.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      const bool ours = std::find(kMembers.begin(), kMembers.end(), key) != kMembers.end();
      if (ours && !seen.insert(key).second) duplicate = key;
    }
    // Returning true keeps every parsed value.
    return true;
  };
  Json header;
  try {
    header = Json::parse(text, note_duplicates);
  } catch (const Json::exception& error) {
    throw CommandError(reader_text(error));
  }
  // The repeat is reported only after the parse succeeds, so a syntax error anywhere in the text
  // takes precedence over it.
  if (!duplicate.empty()) throw CommandError("duplicate field `" + duplicate + "`");
  return header;
}

// fits is a type test of Json such as is_string. The returned reference points into header.
const Json& member(const Json& header, const char* key, bool (Json::*fits)() const noexcept, const char* expected) {
  const auto it = header.find(key);
  if (it == header.end()) throw CommandError(std::string("missing field `") + key + "`");
  if (!((*it).*fits)()) throw CommandError(std::string("invalid type for field `") + key + "`: expected " + expected);
  return *it;
}

// The identity of the drive the page listed, when it names one.
std::optional<std::string> mount_member(const Json& header) {
  // An absent member and a null member both mean no mount. Any other type is refused.
  if (!header.contains("mount") || header["mount"].is_null()) return std::nullopt;
  return unescape_name(member(header, "mount", &Json::is_string, "a string").get<std::string>());
}

// How many leading components of the path name a walk's root (Location::root), when the header says.
std::optional<std::size_t> root_member(const Json& header, std::size_t components) {
  if (!header.contains("root")) return std::nullopt;
  const auto root = member(header, "root", &Json::is_number_unsigned, "an unsigned number").get<std::uint64_t>();
  // For a two-component path, root 0 to 2 is accepted and 3 is refused.
  if (root > components) throw CommandError(Failure(FailureKind::invalid_path));
  return root;
}

// The identity of the folder the page listed (Location::listed), when the header names one: the walk's root, else
// the folder that holds the file.
std::optional<std::string> listed_member(const Json& header) {
  if (!header.contains("listed")) return std::nullopt;
  return unescape_name(member(header, "listed", &Json::is_string, "a string").get<std::string>());
}

std::vector<std::string> path_member(const Json& header) {
  std::vector<std::string> path;
  // Each component is unescaped. An empty array gives an empty path.
  for (const Json& component : member(header, "path", &Json::is_array, "a sequence")) {
    if (!component.is_string()) throw CommandError("invalid type for field `path`: expected a sequence of strings");
    path.push_back(unescape_name(component.get<std::string>()));
  }
  return path;
}

// The header's JSON text, checked as far as its form goes.
std::string header_text(const CommandCall& call) {
  // The order of these checks fixes which message a malformed request gets.
  if (!std::holds_alternative<Bytes>(call.body)) throw CommandError("Expected raw bytes");
  if (!call.headers || !call.headers->contains(kHeaderName)) throw CommandError("Missing x-tbrx header");
  const std::string& value = call.headers->at(kHeaderName);
  if (!std::all_of(value.begin(), value.end(), header_character)) {
    throw CommandError("failed to convert header to a str");
  }
  std::string text = percent_decode(value);
  if (const auto problem = dorvex::first_utf8_problem(text)) throw CommandError(utf8_problem_text(*problem));
  return text;
}

// The file a write replaces as the page read it: its size, time and version as fs_stat gave them.
std::optional<BaseStamp> base_member(const Json& header) {
  if (!header.contains("base")) return std::nullopt;
  const Json& base = member(header, "base", &Json::is_object, "a struct");
  const auto size = member(base, "size", &Json::is_number_unsigned, "an unsigned number").get<std::uint64_t>();
  const auto mtime = member(base, "mtime", &Json::is_number, "a number").get<double>();
  const auto version = parse_version(member(base, "version", &Json::is_string, "a string").get<std::string>());
  // parse_version gives no value for a text it does not accept.
  if (!version) throw CommandError("invalid value for field `version`: expected a file's version as fs_stat gives it");
  return BaseStamp{size, mtime, *version};
}

// The members a piece shares with a whole small file: mtime and the optional replace, mode, link and base.
WritePiece file_members(const Json& file) {
  WritePiece piece;
  piece.mtime = member(file, "mtime", &Json::is_number, "a number").get<double>();
  // Only an explicit false sets keep. An absent member or true leaves the piece's default.
  if (file.contains("replace") && !member(file, "replace", &Json::is_boolean, "a boolean").get<bool>()) {
    piece.when_taken = WhenTaken::keep;
  }
  if (file.contains("mode")) {
    const Json& mode = member(file, "mode", &Json::is_number_unsigned, "an unsigned number");
    // Only the 12 permission and special bits are kept, so 0100644 becomes 0644.
    piece.mode = static_cast<mode_t>(mode.get<std::uint64_t>() & 07777);
  }
  if (file.contains("link")) piece.link = member(file, "link", &Json::is_boolean, "a boolean").get<bool>();
  piece.base = base_member(file);
  return piece;
}

// Each range is [at, offset, length]; their places in the body go forward and stay within it.
std::vector<BaseRange> ranges_member(const Json& header, std::size_t body_size) {
  std::vector<BaseRange> ranges;
  if (!header.contains("ranges")) return ranges;
  const auto bad = [] {
    return CommandError("invalid type for field `ranges`: expected a sequence of [at, offset, length]");
  };
  for (const Json& range : member(header, "ranges", &Json::is_array, "a sequence")) {
    if (!range.is_array() || range.size() != 3 ||
        !std::all_of(range.begin(), range.end(), [](const Json& n) { return n.is_number_unsigned(); })) {
      throw bad();
    }
    ranges.push_back({range[0].get<std::uint64_t>(), range[1].get<std::uint64_t>(), range[2].get<std::uint64_t>()});
    // Equal places are allowed. With a 10-byte body, places 0, 4, 4, 10 pass, while 11, or 5
    // followed by 3, are refused.
    if (ranges.back().at > body_size || (ranges.size() > 1 && ranges.back().at < ranges[ranges.size() - 2].at)) {
      throw CommandError("a range of `ranges` lies outside the body or before the one before it");
    }
  }
  return ranges;
}

}  // namespace

WriteHeader read_write_header(const CommandCall& call) {
  const Json header = parse_header_json(header_text(call));
  // The text may parse as an array or a scalar, which has no members.
  if (!header.is_object()) throw CommandError("invalid type: expected struct WriteHdr");
  WriteHeader out;
  out.target.drive = member(header, "drive", &Json::is_string, "a string").get<std::string>();
  out.target.path = path_member(header);
  out.tag = member(header, "tag", &Json::is_string, "a string").get<std::string>();
  const bool append = member(header, "append", &Json::is_boolean, "a boolean").get<bool>();
  const bool last = member(header, "last", &Json::is_boolean, "a boolean").get<bool>();
  // file_members reads mtime and the optional members after append and last have been read, so
  // missing booleans are reported first. Its piece then takes those two values.
  out.piece = file_members(header);
  out.piece.append = append;
  out.piece.last = last;
  // A link's text has to come in a single piece.
  if (out.piece.link && (out.piece.append || !out.piece.last)) {
    throw CommandError("a link is written in one piece: `append` false and `last` true");
  }
  if (out.piece.base && append) throw CommandError("`base` is named by the first piece, `append` false");
  // Each piece's ranges are bounded by that piece's own body.
  out.piece.ranges = ranges_member(header, std::get<Bytes>(call.body).size());
  out.target.mount = mount_member(header);
  out.target.root = root_member(header, out.target.path.size());
  out.target.listed = listed_member(header);
  return out;
}

// All files share the drive and the mount. Each file has its own path, root and listed folder, and
// the files' bytes follow one another in the body.
std::vector<SmallFile> read_small_files(const CommandCall& call) {
  const Json header = parse_header_json(header_text(call));
  if (!header.is_object()) throw CommandError("invalid type: expected struct WriteFiles");
  const std::string drive = member(header, "drive", &Json::is_string, "a string").get<std::string>();
  const std::optional<std::string> mount = mount_member(header);
  std::vector<SmallFile> files;
  std::size_t total = 0;
  for (const Json& file : member(header, "files", &Json::is_array, "a sequence")) {
    if (!file.is_object()) throw CommandError("invalid type for field `files`: expected a sequence of structs");
    std::vector<std::string> path = path_member(file);
    const std::optional<std::size_t> root = root_member(file, path.size());
    // The fields follow Location's order: drive, path, mount, root, listed.
    SmallFile small{{drive, std::move(path), mount, root, listed_member(file)}, 0, file_members(file)};
    small.size = member(file, "size", &Json::is_number_unsigned, "an unsigned number").get<std::size_t>();
    // append keeps the piece's default, and every small file is written whole.
    small.piece.last = true;
    total += small.size;
    files.push_back(std::move(small));
  }
  // For example, sizes 3 and 5 need a body of 8 bytes: bytes 0 to 2 belong to the first file and
  // bytes 3 to 7 to the second.
  if (total != std::get<Bytes>(call.body).size()) throw CommandError("the files' sizes do not add up to the body");
  return files;
}

// std::get throws if the body does not hold Bytes, and read_write_header has already refused such
// a call.
std::span<const std::uint8_t> write_body(const CommandCall& call) { return std::get<Bytes>(call.body); }

}  // namespace qv
