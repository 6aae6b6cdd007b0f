/*
 * Carries calls and replies through files instead of in-memory text. read_bulk_request builds a
 * request from a JSON object of headers and an optional body file, which is checked against a size
 * limit chosen by content type. Replies are written into anonymous memory files, as a kind byte
 * followed by the body, and then sealed so the reader sees fixed contents. stream_reply_file
 * gathers a streamed reply's pieces into such a file until the stream ends, fails or the caller
 * goes away.
 */
#include "shell/bulk_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <system_error>

#include "shell/reply_frames.h"

namespace qv {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

dorvex::UniqueFd new_memory_file() {
  // Sealing has to be allowed when the file is created, or the seals added by `sealed` would be
  // refused.
  dorvex::UniqueFd file(memfd_create("quorvastile-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!file) fail("memfd_create");
  return file;
}

void write_at(int fd, std::span<const std::uint8_t> bytes, off_t& at) {
  // pwrite may write fewer bytes than asked, so the loop resumes after them at the advanced
  // offset.
  while (!bytes.empty()) {
    const ssize_t wrote = pwrite(fd, bytes.data(), bytes.size(), at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) fail("writing a reply file");
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
    at += wrote;
  }
}

void write_at(int fd, std::string_view text, off_t& at) {
  write_at(fd, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, at);
}

// Its size and contents are fixed from here on: the page maps it.
dorvex::UniqueFd sealed(dorvex::UniqueFd file) {
  if (fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) fail("sealing a reply file");
  return file;
}

// The body, or nullopt with `error` set.
std::optional<std::string> read_body_file(int fd, std::uint64_t largest, std::string& error) {
  struct stat info {};
  // Set first so that every early return below leaves a message; only the size check replaces it.
  error = "The call's body cannot be read.";
  if (fstat(fd, &info) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > largest) {
    error = "The call's body is too large.";
    return std::nullopt;
  }
  std::string body(size, '\0');
  std::size_t got = 0;
  while (got < body.size()) {
    const ssize_t n = pread(fd, body.data() + got, body.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // A file that ends before the size fstat reported also counts as unreadable.
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return body;
}

}  // namespace

std::variant<BulkRequest, std::string> read_bulk_request(std::string_view name, std::string_view headers_json,
                                                         int body_fd) {
  const Json parsed = Json::parse(headers_json, nullptr, false);
  if (!parsed.is_object()) return std::string("Malformed call.");
  BulkRequest request;
  request.name = name;
  for (const auto& [header, value] : parsed.items()) {
    if (!value.is_string()) return std::string("Malformed call.");
    std::string lower(header);
    // Header names are lowered in ASCII, so of two names differing only in case, the value met
    // last is kept.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    request.headers[lower] = value.get<std::string>();
  }
  const auto header = [&](const char* lower) {
    const auto found = request.headers.find(lower);
    return found == request.headers.end() ? std::string() : found->second;
  };
  request.key = header("x-qv-key");
  request.content_type = header("content-type");
  // Without a body file the request has no body, and no size limit applies.
  if (body_fd < 0) return request;
  const bool json = request.content_type.starts_with("application/json");
  std::string error;
  // JSON arguments and raw bodies have separate limits, chosen by the content-type header.
  auto body = read_body_file(body_fd, json ? kLargestArguments : kLargestRawBody, error);
  if (!body) return error;
  request.body = std::move(*body);
  return request;
}

dorvex::UniqueFd reply_file(const Reply& reply) {
  dorvex::UniqueFd file = new_memory_file();
  off_t at = 0;
  if (reply.ok() && reply.is_bytes()) {
    write_at(file.get(), "B", at);
    write_at(file.get(), reply.data(), at);
  } else {
    // A failed reply is marked 'E' and carries its text, just as a successful JSON reply is marked
    // 'J'.
    write_at(file.get(), reply.ok() ? "J" : "E", at);
    write_at(file.get(), reply.body_text(), at);
  }
  return sealed(std::move(file));
}

dorvex::UniqueFd stream_reply_file(StreamReader& reader, const CancelFlag& gone) {
  dorvex::UniqueFd file = new_memory_file();
  off_t at = 0;
  write_at(file.get(), "B", at);
  using Kind = StreamReader::Item::Kind;
  for (;;) {
    // The caller is checked between waits of at most 100 ms. Once it is gone, the reader is closed
    // and no file is returned.
    if (cancelled(gone)) {
      reader.close();
      return {};
    }
    auto item = reader.wait(std::chrono::milliseconds(100));
    if (item.kind == Kind::nothing_yet) continue;
    if (item.kind == Kind::closed) return {};
    if (item.kind == Kind::piece) {
      write_at(file.get(), item.piece->bytes(), at);
      continue;
    }
    if (item.kind == Kind::failed) {
      // The bytes read so far are no part of the answer.
      if (ftruncate(file.get(), 0) != 0) fail("emptying a reply file");
      at = 0;
      write_at(file.get(), stream_end_frame(item), at);
    }
    return sealed(std::move(file));
  }
}

}  // namespace qv
