// The byte reader and writer interfaces that the archiver's layers stack on one another.
// Every failure is thrown as IoError. Implementations are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dorvex {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to buffer.size() bytes; 0 only at the end of the stream (or for an empty buffer).
  virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Takes all bytes or throws.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

// Fills the buffer completely; an early end is UnexpectedEof "failed to fill whole buffer".
void read_exact(ByteReader& reader, std::span<std::uint8_t> buffer);

// Reads up to buffer.size() bytes, stopping early only at the end of the stream.
std::size_t read_up_to(ByteReader& reader, std::span<std::uint8_t> buffer);

// Collects everything written into a vector.
class VectorWriter final : public ByteWriter {
 public:
  void write(std::span<const std::uint8_t> bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Passes everything written on to another writer and counts it.
class CountingWriter final : public ByteWriter {
 public:
  explicit CountingWriter(ByteWriter& out) : out_(out) {}
  void write(std::span<const std::uint8_t> bytes) override {
    out_.write(bytes);
    written_ += bytes.size();
  }
  std::uint64_t written() const { return written_; }

 private:
  ByteWriter& out_;
  std::uint64_t written_ = 0;
};

// Reads from a span it does not own.
class SpanReader final : public ByteReader {
 public:
  explicit SpanReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t read(std::span<std::uint8_t> buffer) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace dorvex
