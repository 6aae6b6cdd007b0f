/*
 * Names exit codes and builds the text of VellomarErrorInternal. vellomar_error creates an error
 * carrying one place line, append_error_context adds another each time the error is forwarded, and
 * debug_form renders the code and message as one structure line with the message quoted and
 * escaped. The name table and text helpers stay private to this file.
 */
#include "vellomar_error.h"

#include <array>
#include <utility>

namespace deflate_rebuild {
namespace {

struct CodeName {
  ExitCode code;
  std::string_view name;
};

// exit_code_name searches this table linearly, so a code without an entry here prints as
// "Unknown".
constexpr std::array<CodeName, 28> code_names{{
    {ExitCode::ReadDeflate, "ReadDeflate"},
    {ExitCode::InvalidPredictionData, "InvalidPredictionData"},
    {ExitCode::AnalyzeFailed, "AnalyzeFailed"},
    {ExitCode::RecompressFailed, "RecompressFailed"},
    {ExitCode::RoundtripMismatch, "RoundtripMismatch"},
    {ExitCode::ReadBlock, "ReadBlock"},
    {ExitCode::PredictBlock, "PredictBlock"},
    {ExitCode::PredictTree, "PredictTree"},
    {ExitCode::RecreateBlock, "RecreateBlock"},
    {ExitCode::RecreateTree, "RecreateTree"},
    {ExitCode::EncodeBlock, "EncodeBlock"},
    {ExitCode::InvalidCompressedWrapper, "InvalidCompressedWrapper"},
    {ExitCode::ZstdError, "ZstdError"},
    {ExitCode::InvalidParameterHeader, "InvalidParameterHeader"},
    {ExitCode::ShortRead, "ShortRead"},
    {ExitCode::OsError, "OsError"},
    {ExitCode::GeneralFailure, "GeneralFailure"},
    {ExitCode::InvalidIDat, "InvalidIDat"},
    {ExitCode::MatchNotFound, "MatchNotFound"},
    {ExitCode::InvalidDeflate, "InvalidDeflate"},
    {ExitCode::NoCompressionCandidates, "NoCompressionCandidates"},
    {ExitCode::InvalidParameter, "InvalidParameter"},
    {ExitCode::AssertionFailure, "AssertionFailure"},
    {ExitCode::NonZeroPadding, "NonZeroPadding"},
    {ExitCode::PredictionFailure, "PredictionFailure"},
    {ExitCode::PlainTextLimit, "PlainTextLimit"},
    {ExitCode::WebPDecodeError, "WebPDecodeError"},
    {ExitCode::OutOfMemory, "OutOfMemory"},
}};

// The source path from the library's own folder on, so messages do not carry the build machine's paths.
std::string_view short_file_name(std::string_view path) {
  constexpr std::string_view root = "deflate_rebuild/";
  // rfind takes the last occurrence, so "/src/deflate_rebuild/vellomar_error.cpp" becomes
  // "vellomar_error.cpp"; a path without the folder is returned whole.
  const auto at = path.rfind(root);
  return at == std::string_view::npos ? path : path.substr(at + root.size());
}

// The leading newline keeps successive place lines on separate lines after the cause, giving "\n
// at vellomar_error.cpp:137:9".
std::string place_line(const SourcePlace& place) {
  return "\n at " + std::string(short_file_name(place.file_name())) + ":" + std::to_string(place.line()) + ":" +
         std::to_string(place.column());
}

// Only newline, double quote and backslash are escaped; other control bytes pass through
// unchanged.
std::string quoted_debug_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string_view exit_code_name(ExitCode code) {
  for (const auto& entry : code_names) {
    if (entry.code == code) return entry.name;
  }
  return "Unknown";
}

std::string VellomarErrorInternal::debug_form() const {
  return "VellomarErrorInternal { exit_code: " + std::string(exit_code_name(exit_code_)) +
         ", message: " + quoted_debug_string(message_) + " }";
}

void VellomarErrorInternal::append_place(const SourcePlace& place) { message_ += place_line(place); }

// The default argument in the header evaluates SourcePlace::current at the caller, so the place
// line names the raising point, not this function.
VellomarErrorInternal vellomar_error(ExitCode code, std::string_view message, const SourcePlace& place) {
  VellomarErrorInternal error(code, std::string(message));
  error.append_place(place);
  return error;
}

// Appends rather than replaces, so each forwarding point adds one line after those already
// present.
void append_error_context(VellomarErrorInternal& error, const SourcePlace& place) { error.append_place(place); }

}  // namespace deflate_rebuild
