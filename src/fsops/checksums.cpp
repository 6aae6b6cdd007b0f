/*
 * Hashes a file with SHA-256 and SHA-1 in one pass. hash_file reads 1 MiB pieces into one buffer
 * and hands each piece to a SideDigest, which feeds SHA-1 on its own thread while the caller feeds
 * SHA-256. It waits for both digests before it reads the next piece into the same buffer. Digest
 * wraps an OpenSSL context and turns its final value into lower-case hex. Cancellation and
 * progress are checked after each piece.
 */
#include "fsops/checksums.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <memory>
#include <semaphore>
#include <span>
#include <thread>
#include <vector>

#include "fsops/fs_error.h"
#include "fsops/regular_file.h"

namespace qv {
namespace {

constexpr std::size_t kPieceSize = 1 << 20;

class Digest {
 public:
  explicit Digest(const EVP_MD* kind) : context_(EVP_MD_CTX_new()) {
    // A context that cannot be allocated and an algorithm that cannot be set up both give
    // no_digest.
    if (!context_ || EVP_DigestInit_ex(context_.get(), kind, nullptr) != 1) throw FsError(FsFault::no_digest);
  }
  void feed(std::span<const unsigned char> bytes) { EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()); }
  std::string hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    // The final call sets `length` to the digest's size: 32 bytes for SHA-256 and 20 for SHA-1,
    // which gives 64 or 40 hex digits.
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    return digest_hex(std::span(digest.data(), length));
  }

 private:
  static std::string digest_hex(std::span<const unsigned char> digest) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest) {
      // High nibble first: byte 0xA7 gives "a7".
      text.push_back(kDigits[byte >> 4]);
      text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
  }
  struct Release {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Release> context_;
};

// Feeds each piece to a digest on a thread of its own while the caller feeds the other one. The caller hands a
// piece over with start() and must call finish() before it touches the piece's buffer again.
class SideDigest {
 public:
  explicit SideDigest(const EVP_MD* kind) : digest_(kind), thread_([this] { run(); }) {}
  ~SideDigest() {
    // Wakes run() so that it sees stopping_ and returns; thread_, destroyed first, then joins it.
    stopping_ = true;
    piece_ready_.release();
  }
  SideDigest(const SideDigest&) = delete;
  SideDigest& operator=(const SideDigest&) = delete;

  void start(std::span<const unsigned char> piece) {
    piece_ = piece;
    piece_ready_.release();
  }
  void finish() { piece_done_.acquire(); }
  std::string hex() { return digest_.hex(); }

 private:
  void run() {
    for (;;) {
      piece_ready_.acquire();
      if (stopping_) return;
      digest_.feed(piece_);
      piece_done_.release();
    }
  }

  Digest digest_;
  std::span<const unsigned char> piece_;
  bool stopping_ = false;  // written before a release, read after the matching acquire
  std::binary_semaphore piece_ready_{0};
  std::binary_semaphore piece_done_{0};
  std::jthread thread_;  // last: started after, joined before the members it uses
};

std::size_t read_piece(int fd, std::span<unsigned char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw FsError::system(errno);
  }
}

}  // namespace

FileHashes hash_file(const std::string& path, const CancelFlag& cancel, const HashProgress& progress,
                     const std::function<void()>& piece_read) {
  const OpenedFile file = open_regular_file(path);
  const auto answered = [&piece_read] {
    if (piece_read) piece_read();
  };
  // Called once the open has returned, before any read.
  answered();
  std::vector<unsigned char> buffer(kPieceSize);
  Digest sha256(EVP_sha256());
  SideDigest sha1(EVP_sha1());
  FileHashes hashes;
  std::uint64_t unreported = 0;
  if (cancelled(cancel)) throw FsError(FsFault::cancelled);
  for (;;) {
    const std::size_t got = read_piece(file.fd.get(), buffer);
    answered();
    if (got == 0) break;
    const std::span<const unsigned char> piece(buffer.data(), got);
    // finish() must come before the next read_piece, because the helper thread is still reading
    // these same bytes of the buffer.
    sha1.start(piece);
    sha256.feed(piece);
    sha1.finish();
    hashes.size += got;
    unreported += got;
    // With 8 MiB between reports and 1 MiB pieces, a 20 MiB file reports 8 MiB twice; the last 4
    // MiB show only in hashes.size.
    if (progress && unreported >= kHashProgressBytes) {
      progress(unreported);
      unreported = 0;
    }
    if (cancelled(cancel)) throw FsError(FsFault::cancelled);
  }
  hashes.sha256 = sha256.hex();
  hashes.sha1 = sha1.hex();
  return hashes;
}

}  // namespace qv
