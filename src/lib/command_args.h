// Reads a command's arguments by key, with the error texts the page relies on.
// Every reader throws CommandError on a missing key, a wrong type or a raw-bytes body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret_bytes.h"
#include "lib/command_call.h"

namespace qv {

class CommandArgs {
 public:
  explicit CommandArgs(const CommandCall& call) : call_(call) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  // A text that may be left out; given, it is a string (null is a wrong type, never taken for absent).
  std::optional<std::string> text_if_given(std::string_view key) const;
  // An optional text that is a secret (a password): moved into wiped memory and wiped where it stood in the
  // call's arguments and in the vector registers of this thread, so that the call keeps no copy. Absent, null or
  // empty: nullopt.
  std::optional<dorvex::SecretBytes> secret(std::string_view key) const;
  // Path components (or paths) as the page names them, turned back into the bytes they stand for.
  std::vector<std::string> components(std::string_view key) const;
  std::optional<std::vector<std::string>> optional_texts(std::string_view key) const;
  std::uint32_t op(std::string_view key) const;  // operation id
  std::optional<std::uint32_t> optional_op(std::string_view key) const;
  std::optional<std::uint64_t> optional_count(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::uint8_t small_integer(std::string_view key) const;  // 0 to 255
  bool flag(std::string_view key) const;
  std::optional<bool> optional_flag(std::string_view key) const;  // absent or null: nullopt
  ChannelSender channel(std::string_view key) const;
  std::optional<ChannelSender> optional_channel(std::string_view key) const;
  // The member as it stands, for records the command reads itself (for example `sources`).
  const Json& value(std::string_view key) const;

  const CommandCall& call() const { return call_; }

  // The argument error for `key`, for commands that read records of their own.
  [[noreturn]] void fail(std::string_view key, std::string_view reason) const;
  [[noreturn]] void mismatch(std::string_view key, const Json& found, std::string_view expected) const;

 private:
  const Json* find(std::string_view key) const;  // null when absent; throws for a bytes body
  const Json& require(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;  // a list of strings as given

  const CommandCall& call_;
};

}  // namespace qv
