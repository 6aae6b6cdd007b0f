// Reading and re-framing the bytes of a method-2 body in the engine tests.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dorvex/body_method.h"
#include "dorvex/io_error.h"

namespace dorvex::testing {

// The whole decompressed body.
std::vector<std::uint8_t> decode_body(BodyMethod method, std::span<const std::uint8_t> body);

// The concatenated frame bytes of the single block that starts after a header of header_size bytes.
std::vector<std::uint8_t> block_payload(std::span<const std::uint8_t> body, std::size_t header_size);

// Header, then the payload cut into frames of the given sizes (the rest as one more frame), the zero frame
// and, when wanted, the end byte.
std::vector<std::uint8_t> reframe(std::span<const std::uint8_t> header, std::span<const std::uint8_t> payload,
                                  const std::vector<std::size_t>& frame_sizes, bool end_byte = true);

// Random bytes from a fixed seed: incompressible test data.
std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed = 1);
// Text-like bytes that compress well.
std::vector<std::uint8_t> prose(std::size_t size);

// Runs the action and returns the IoError it throws (fails the test when it throws none).
IoError io_error_of(const std::function<void()>& action);

}  // namespace dorvex::testing
