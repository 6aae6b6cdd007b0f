/*
 * Reads typed arguments from a call's JSON body, failing with a CommandError whose text names the
 * key, the command and what was found. find locates a key, returning null when the body is not an
 * object or lacks the key, and fails outright on a bytes payload. require adds the missing-key
 * failure. Each typed reader checks the JSON type and range and reports through mismatch. The
 * optional readers treat an absent key and a JSON null alike as not given.
 */
#include "lib/command_args.h"

#include <limits>

#include "base/vector_registers.h"
#include "common/name_escape.h"
#include "lib/command_error.h"

namespace qv {
namespace {

// The JSON reader's description of what it found, as in "invalid type: string \"x\", expected u32".
std::string describe(const Json& value) {
  // A string is described through json_text, with its quotes, and a float as, for example,
  // "floating point `1.5`".
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + json_text(value);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

void CommandArgs::fail(std::string_view key, std::string_view reason) const {
  // fail always throws, so callers never continue past a failed check.
  throw CommandError("invalid args `" + std::string(key) + "` for command `" + call_.name + "`: " + std::string(reason));
}

void CommandArgs::mismatch(std::string_view key, const Json& found, std::string_view expected) const {
  // An integer where an integer of another range is expected is a wrong value; anything else a wrong type.
  const bool integer_expected = expected.starts_with('u') || expected.starts_with('i');
  // Only expected names starting with u or i count as integer ranges: 300 for a u8 gives "invalid
  // value: integer `300`, expected u8", while "x" gives "invalid type: string \"x\", expected u8".
  const bool wrong_value = integer_expected && (found.is_number_integer() || found.is_number_unsigned());
  fail(key, std::string(wrong_value ? "invalid value: " : "invalid type: ") + describe(found) + ", expected " +
                std::string(expected));
}

const Json* CommandArgs::find(std::string_view key) const {
  const auto* json = std::get_if<Json>(&call_.body);
  if (json == nullptr) {
    // A bytes payload has no keys, so every argument read on such a call fails here, optional ones
    // included.
    fail(key, "command " + call_.name + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  // A body that is not an object reads as if every key were absent.
  if (!json->is_object()) return nullptr;
  const auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

const Json& CommandArgs::require(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) fail(key, "command " + call_.name + " missing required key " + std::string(key));
  return *value;
}

const Json& CommandArgs::value(std::string_view key) const { return require(key); }

std::string CommandArgs::text(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_string()) mismatch(key, value, "a string");
  return value.get<std::string>();
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) mismatch(key, *value, "a string");
  return value->get<std::string>();
}

std::optional<std::string> CommandArgs::text_if_given(std::string_view key) const {
  // Unlike optional_text, a key present with null fails here as a wrong type, because text
  // requires a string.
  if (find(key) == nullptr) return std::nullopt;
  return text(key);
}

std::optional<dorvex::SecretBytes> CommandArgs::secret(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) mismatch(key, *value, "a string");
  // The call's arguments are its own and read on one thread; only this member's bytes change.
  auto& text = const_cast<std::string&>(value->get_ref<const std::string&>());
  // Once copied into secret bytes, the string inside the call's JSON is wiped in place. Its whole
  // capacity is zeroed, it is emptied, and the vector registers are wiped after.
  dorvex::SecretBytes secret = dorvex::secret_from(text);
  sodium_memzero(text.data(), text.capacity());
  text.clear();
  dorvex::wipe_vector_registers();
  // An empty secret counts as not given.
  if (secret.empty()) return std::nullopt;
  return secret;
}

std::vector<std::string> CommandArgs::components(std::string_view key) const {
  std::vector<std::string> out = texts(key);
  // Each string is passed through unescape_name only after all of them have passed the type checks
  // in texts.
  for (std::string& component : out) component = unescape_name(component);
  return out;
}

std::vector<std::string> CommandArgs::texts(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_array()) mismatch(key, value, "a sequence");
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& item : value) {
    // The mismatch reports the first non-string item itself, not the whole array.
    if (!item.is_string()) mismatch(key, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<std::vector<std::string>> CommandArgs::optional_texts(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return texts(key);
}

std::uint32_t CommandArgs::op(std::string_view key) const {
  const Json& value = require(key);
  // Only integers in the unsigned form, up to 4294967295, pass; a negative integer is an invalid
  // value, and a float an invalid type.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    mismatch(key, value, "u32");
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

std::optional<std::uint32_t> CommandArgs::optional_op(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return op(key);
}

std::optional<std::uint64_t> CommandArgs::optional_count(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  // A negative count is an integer, so it is reported as an invalid value for u64 rather than a
  // wrong type.
  if (!value->is_number_unsigned()) mismatch(key, *value, "u64");
  return value->get<std::uint64_t>();
}

std::int64_t CommandArgs::integer(std::string_view key) const {
  const Json& value = require(key);
  // Both integer forms are accepted; an unsigned value above the int64 maximum, such as 2^63,
  // fails as an invalid value.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  // mismatch throws, so the function never falls off its end.
  mismatch(key, value, "i64");
}

std::uint8_t CommandArgs::small_integer(std::string_view key) const {
  const Json& value = require(key);
  // 256 and -1 both fail as invalid values, being integers outside the u8 range.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<std::uint8_t>::max()) {
    mismatch(key, value, "u8");
  }
  return static_cast<std::uint8_t>(value.get<std::uint64_t>());
}

bool CommandArgs::flag(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_boolean()) mismatch(key, value, "a boolean");
  return value.get<bool>();
}

std::optional<bool> CommandArgs::optional_flag(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_boolean()) mismatch(key, *value, "a boolean");
  return value->get<bool>();
}

ChannelSender CommandArgs::channel(std::string_view key) const {
  const Json& value = require(key);
  // The channel must be an object with an unsigned id of at most u32 under kChannelKey; the sender
  // writes to this call's responder outbox.
  const auto id = value.is_object() ? value.find(kChannelKey) : value.end();
  if (!value.is_object() || id == value.end() || !id->is_number_unsigned() ||
      id->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    mismatch(key, value, "a channel");
  }
  return ChannelSender(call_.responder.outbox(), static_cast<std::uint32_t>(id->get<std::uint64_t>()));
}

std::optional<ChannelSender> CommandArgs::optional_channel(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return channel(key);
}

}  // namespace qv
