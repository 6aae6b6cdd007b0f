// The one error of the Deflate reconstruction library, and the check for internal inconsistencies.
//
// Every failure the library reports is a VellomarErrorInternal, thrown by the point that detects it and passed
// up unchanged; each raising or forwarding point adds one "\n at file:line:column" line, so a message reads
// first the cause and then the path outward. Damaged input that breaks an invariant the code relies on (an
// index beyond a table, a field outside its range) throws InternalCheckFailure instead, which callers treat
// as damaged data. Values only: safe to use from any thread.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace deflate_rebuild {

// Where an error was raised or forwarded: std::source_location where the standard library offers it; clang 14
// with this library does not, so the compiler builtins stand in.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                       unsigned column = __builtin_COLUMN()) {
    return SourcePlace(file, line, column);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }
  constexpr unsigned column() const { return column_; }

 private:
  constexpr SourcePlace(const char* file, unsigned line, unsigned column) : file_(file), line_(line), column_(column) {}

  const char* file_;
  unsigned line_;
  unsigned column_;
};
#endif

enum class ExitCode : std::uint8_t {
  ReadDeflate = 1,
  InvalidPredictionData = 2,
  AnalyzeFailed = 3,
  RecompressFailed = 4,
  RoundtripMismatch = 5,
  ReadBlock = 6,
  PredictBlock = 7,
  PredictTree = 8,
  RecreateBlock = 9,
  RecreateTree = 10,
  EncodeBlock = 11,
  InvalidCompressedWrapper = 12,
  ZstdError = 14,
  InvalidParameterHeader = 15,
  ShortRead = 16,
  OsError = 17,
  GeneralFailure = 18,
  InvalidIDat = 19,
  MatchNotFound = 20,
  InvalidDeflate = 21,
  NoCompressionCandidates = 22,
  InvalidParameter = 23,
  AssertionFailure = 24,
  NonZeroPadding = 25,
  PredictionFailure = 26,
  PlainTextLimit = 27,
  WebPDecodeError = 28,
  OutOfMemory = 29,
};

// The code's name as it appears in debug forms ("ShortRead").
std::string_view exit_code_name(ExitCode code);

class VellomarErrorInternal : public std::exception {
 public:
  VellomarErrorInternal(ExitCode code, std::string message) : exit_code_(code), message_(std::move(message)) {}

  ExitCode exit_code() const { return exit_code_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // One line of structure notation:
  // VellomarErrorInternal { exit_code: ShortRead, message: "failed to fill whole buffer\n at ..." }
  std::string debug_form() const;

  void append_place(const SourcePlace& place);

 private:
  ExitCode exit_code_;
  std::string message_;
};

// An error carrying the place that raised it.
VellomarErrorInternal vellomar_error(ExitCode code, std::string_view message,
                                     const SourcePlace& place = SourcePlace::current());

// Adds the forwarding point's place line to an error passing through.
void append_error_context(VellomarErrorInternal& error, const SourcePlace& place = SourcePlace::current());

// Damaged data broke an invariant the code relies on; the rebuild reports it as damaged data.
class InternalCheckFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void check_internal(bool holds, const char* what) {
  if (!holds) throw InternalCheckFailure(what);
}

}  // namespace deflate_rebuild
