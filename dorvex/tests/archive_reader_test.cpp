/*
 * Tests the archive reader end to end on files written into scratch folders. It covers
 * open_archive's header checks and their order, reading every body method, and listing with block
 * compressions. It also covers record refusals, chunked filtered payloads, and encrypted archives
 * under tampering and different password sources. read_everything drives the reader as a listing
 * does and folds any ArchiveError into an Outcome, so the table cases compare kinds and messages.
 * stored_file and the small byte helpers build raw files for cases the builder cannot make.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/archive_reader.h"
#include "archive/chunk_reader.h"
#include "archive/chunk_writer.h"
#include "archive/container.h"
#include "archive/record_reader.h"
#include "dorvex/archive_error.h"
#include "dorvex/read_archive.h"
#include "engine/zstd_codec.h"
#include "support/archive_builder.h"
#include "support/body_bytes.h"
#include "support/fake_console.h"
#include "support/scratch_dir.h"
#include "util/crc32.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;

// One folder (marked by nullopt), a small file, a 150000-byte file and an empty file. The large
// file is what pushes the encrypted archive past two chunks.
const std::vector<TestEntry> kEntries = {
    {"docs", std::nullopt},
    {"docs/a.txt", "abc"},
    {"docs/noise.bin", std::string(150000, 'n')},
    {"empty", ""},
};

std::vector<std::uint8_t> header_bytes(std::uint8_t version, std::uint8_t flags, std::uint8_t method,
                                       std::uint8_t reserved = 0) {
  // The default reserved byte of 0 is accepted; the "reserved 1" case sets it to 1.
  const auto bytes = ArchiveHeader{version, flags, method, reserved}.bytes();
  return {bytes.begin(), bytes.end()};
}

struct Outcome {
  std::vector<std::string> names;  // entry names in order, folders with a trailing "/"
  std::optional<ArchiveError> error;
  std::uint64_t done = 0;   // the progress cells after the read
  std::uint64_t total = 0;
};

// Opens and reads the whole archive as a listing does: records, their data skipped, then the end checked.
Outcome read_everything(const std::filesystem::path& path, FakeConsole& console,
                        std::optional<std::string_view> password = std::nullopt) {
  Outcome outcome;
  try {
    const auto reader = open_archive(reader_options(path.string(), password), console);
    // One 256 KiB buffer is reused to skip every entry's data.
    std::vector<std::uint8_t> scratch(262144);
    for (;;) {
      const ArchiveRecord record = read_next_record(reader->body());
      if (std::holds_alternative<EndMarker>(record)) break;
      const EntryRecord& entry = std::get<EntryRecord>(record);
      // Folders carry no data, so only files are skipped.
      outcome.names.push_back(entry.name + (entry.no_data ? "/" : ""));
      if (!entry.no_data) skip_entry_data(reader->body(), entry, scratch, reader->progress());
    }
    verify_end_of_archive(reader->body());
    // Progress is copied only when the whole read succeeds. On an error, done and total stay 0.
    outcome.done = reader->progress().done;
    outcome.total = reader->progress().total;
  } catch (const ArchiveError& error) {
    outcome.error = error;
  }
  return outcome;
}

Outcome read_bytes(const std::vector<std::uint8_t>& file) {
  // Each call uses its own scratch folder, so the cases never see each other's files.
  ScratchDir dir;
  write_file_bytes(dir / "x.dvx", file);
  FakeConsole console;
  return read_everything(dir / "x.dvx", console);
}

void expect_error(const Outcome& outcome, ArchiveErrorKind kind, const std::string& message, const std::string& what) {
  ASSERT_TRUE(outcome.error.has_value()) << what;
  EXPECT_EQ(outcome.error->kind(), kind) << what;
  EXPECT_EQ(outcome.error->message(), message) << what;
}

TEST(OpenArchive, HeaderRefusalsInOrder) {
  ScratchDir dir;
  const auto path = (dir / "x.dvx").string();
  // One byte short of the 12-byte header that AcceptedHeaders reads as complete.
  std::vector<std::uint8_t> eleven_bytes = header_bytes(3, 0, 0);
  eleven_bytes.pop_back();
  std::vector<std::uint8_t> bad_signature = header_bytes(3, 0, 0);
  // Changes one byte of the signature.
  bad_signature[3] = 'Y';
  std::vector<std::uint8_t> short_encryption = header_bytes(3, 1, 0);
  // With the encryption flag set, the file is cut to 12 + 46 bytes, short of the 59 bytes at which
  // the encrypted tests find their first chunk.
  short_encryption.resize(12 + 46);
  EncryptionHeader greedy;
  // A cost outside the bounds the reader accepts; the other fields keep their default values.
  greedy.p_cost = 65;
  std::vector<std::uint8_t> greedy_costs = header_bytes(3, 1, 0);
  const auto greedy_bytes = greedy.bytes();
  greedy_costs.insert(greedy_costs.end(), greedy_bytes.begin(), greedy_bytes.end());
  const std::string unknown_method = "Archive uses an unknown compression method; please update dorvex.";
  const std::string unknown_features = "Archive uses unknown features; please update dorvex.";
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> file;  // nothing: no file at all
    ArchiveErrorKind kind;
    std::string message;
  };
  // The cases follow the order of the checks, and each breaks only what every earlier check lets
  // through. "version 4" also carries bad flags and a bad method, yet is refused for its version.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, ArchiveErrorKind::general, "Cannot open '" + path + "': file not found."},
      {"11 bytes", eleven_bytes,
       ArchiveErrorKind::damaged, "'" + path + "' is not a valid .dvx archive (file too short)."},
      {"signature", bad_signature, ArchiveErrorKind::damaged, "'" + path + "' is not a .dvx archive (bad signature)."},
      {"version 0", header_bytes(0, 0, 0), ArchiveErrorKind::general,
       "Unsupported archive version 0. This dorvex understands version 3; please update dorvex."},
      {"version 4", header_bytes(4, 2, 3), ArchiveErrorKind::general,
       "Unsupported archive version 4. This dorvex understands version 3; please update dorvex."},
      {"flags 2", header_bytes(3, 2, 3), ArchiveErrorKind::general, unknown_features},
      {"reserved 1", header_bytes(3, 0, 0, 1), ArchiveErrorKind::general, unknown_features},
      {"method 3", header_bytes(3, 1, 3), ArchiveErrorKind::general, unknown_method},
      {"method 2 in version 2", header_bytes(2, 0, 2), ArchiveErrorKind::general, unknown_method},
      {"short encryption header", short_encryption, ArchiveErrorKind::damaged, "Archive header is truncated."},
      {"costs out of bounds", greedy_costs, ArchiveErrorKind::damaged,
       "archive header has invalid key-derivation parameters"},
  };
  for (const Case& c : cases) {
    // The path is cleared first, so the "missing" case finds no file.
    std::filesystem::remove(path);
    if (c.file) write_file_bytes(path, *c.file);
    FakeConsole console;
    // A password line waits on standard input. Each case must leave it unread, because each is
    // refused before any password is asked for.
    console.input_lines = {"password from standard input\n"};
    expect_error(read_everything(path, console), c.kind, c.message, c.what);
    EXPECT_EQ(console.input_lines.size(), 1u) << c.what << ": no password is asked before the header is accepted";
  }
  std::filesystem::remove(path);
  // A folder at the archive path is refused with the operating system's message.
  std::filesystem::create_directory(path);
  FakeConsole console;
  expect_error(read_everything(path, console), ArchiveErrorKind::general,
               "Cannot open '" + path + "': Is a directory (os error 21)", "folder");
}

TEST(OpenArchive, AFifoIsRefusedWithoutWaitingForAWriter) {
  ScratchDir dir;
  const auto path = dir / "pipe.dvx";
  // Opening a FIFO for reading could wait for a writer; the test finishing at all shows that it
  // does not.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  FakeConsole console;
  const Outcome outcome = read_everything(path, console);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind(), ArchiveErrorKind::damaged);
}

TEST(OpenArchive, AcceptedHeaders) {
  // A header with nothing after it passes every header check and fails only once records are read.
  expect_error(read_bytes(header_bytes(3, 0, 0)), ArchiveErrorKind::damaged,
               "Reading archive: unexpected end of archive (file truncated?)", "12 bytes");
  for (const std::uint8_t version : {1, 2, 3}) {
    VectorWriter body;
    ZstdEncoder encoder(body, 3);
    encoder.write(record_stream({{"a", "abc"}}));
    encoder.finish();
    // Versions 1 to 3 all accept method 1 followed by a zstd-compressed record stream.
    std::vector<std::uint8_t> file = header_bytes(version, 0, 1);
    file.insert(file.end(), body.bytes().begin(), body.bytes().end());
    const Outcome outcome = read_bytes(file);
    EXPECT_FALSE(outcome.error.has_value()) << int{version};
    EXPECT_EQ(outcome.names, std::vector<std::string>{"a"});
  }
}

TEST(ArchiveReader, ReadsEveryBodyMethod) {
  ScratchDir dir;
  const std::vector<std::string> names = {"docs/", "docs/a.txt", "docs/noise.bin", "empty"};
  const std::vector<BuildOptions> forms = {
      {.method = BodyMethod::stored},
      {.method = BodyMethod::zstd_stream, .zstd_level = 1},
      {.method = BodyMethod::engine_blocks},
      {.method = BodyMethod::engine_blocks, .block = EngineSpec::zstd(3)},
      {.method = BodyMethod::zstd_stream, .password = "password in the environment"},
      {.method = BodyMethod::engine_blocks, .password = "password in the environment"},
  };
  for (const BuildOptions& form : forms) {
    build_archive(dir / "x.dvx", kEntries, form);
    FakeConsole console;
    // The environment password is set for every form, encrypted or not.
    console.env["DORVEX_PASSWORD"] = "password in the environment";
    const Outcome outcome = read_everything(dir / "x.dvx", console);
    EXPECT_FALSE(outcome.error.has_value()) << (outcome.error ? outcome.error->message() : "");
    EXPECT_EQ(outcome.names, names);
    const std::uint64_t size = std::filesystem::file_size(dir / "x.dvx");
    // The progress total is the whole file size, header included.
    EXPECT_EQ(outcome.total, size);
    EXPECT_EQ(outcome.done, size) << "every byte of the file is counted once";
  }
}

TEST(ListArchive, EntriesInOrderAndTheCompressionOfEachBlock) {
  using Engine = BlockCompression::Engine;
  const std::vector<BuildOptions> forms = {
      {.method = BodyMethod::stored},
      {.method = BodyMethod::zstd_stream, .password = "password in the environment"},
      {.method = BodyMethod::engine_blocks, .block = EngineSpec::zstd(-5)},
      {.method = BodyMethod::engine_blocks, .block = EngineSpec::lzma2(3 << 20, 3, 0, 2)},
      {.method = BodyMethod::engine_blocks, .block = EngineSpec::ppmd(6, 16 << 20)},
  };
  struct Expected {
    bool encrypted;
    std::vector<BlockCompression> blocks;
  };
  // Stored and stream bodies list no blocks, while each engine_blocks form lists exactly one.
  const std::vector<Expected> expected = {
      {false, {}},
      {true, {}},
      {false, {{Engine::zstd, 19, 0, 0}}},  // a block keeps no zstd level; the reader tells 19
      {false, {{Engine::lzma2, 0, 3 << 20, 0}}},
      {false, {{Engine::ppmd, 0, 16 << 20, 6}}},
  };
  ScratchDir dir;
  for (std::size_t at = 0; at < forms.size(); ++at) {
    const Expected& c = expected[at];
    build_archive(dir / "x.dvx", kEntries, forms[at]);
    FakeConsole console;
    console.env["DORVEX_PASSWORD"] = "password in the environment";
    std::vector<std::string> listed;
    const ArchiveListing listing =
        list_archive(reader_options((dir / "x.dvx").string(), std::nullopt), console, [&](const ListedEntry& entry) {
          // Folders are listed with "/", and files with ":" and their size.
          listed.push_back(std::string(entry.name) + (entry.is_folder ? "/" : ":" + std::to_string(entry.size)));
        });
    EXPECT_EQ(listed, (std::vector<std::string>{"docs/", "docs/a.txt:3", "docs/noise.bin:150000", "empty:0"}));
    EXPECT_EQ(listing.encrypted, c.encrypted);
    EXPECT_EQ(listing.method, forms[at].method);
    ASSERT_EQ(listing.blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      const BlockCompression& got = listing.blocks[i];
      const BlockCompression& want = c.blocks[i];
      // Compares the four fields as one tuple.
      EXPECT_EQ(std::tie(got.engine, got.level, got.size, got.order),
                std::tie(want.engine, want.level, want.size, want.order));
    }
  }
}

TEST(ArchiveReader, TheWorkedExampleAndExtraBytes) {
  std::vector<std::uint8_t> file = header_bytes(3, 0, 0);
  const std::vector<std::uint8_t> records = record_stream({{"docs", std::nullopt}, {"docs/a.txt", "abc"}});
  file.insert(file.end(), records.begin(), records.end());
  // The 12 header bytes leave 68 bytes for the record stream.
  ASSERT_EQ(file.size(), 80u);
  EXPECT_EQ(read_bytes(file).names, (std::vector<std::string>{"docs/", "docs/a.txt"}));
  // the writer writes nothing after the end record
  file.insert(file.end(), {1, 2, 3});
  // Three bytes after the end record make the archive damaged, even though every entry before them
  // was readable.
  expect_error(read_bytes(file), ArchiveErrorKind::damaged, "Archive is damaged (data after the end record).",
               "extra bytes");
}

std::vector<std::uint8_t> stored_file(const std::vector<std::uint8_t>& body) {
  // Version 3, no flags, method 0: the body bytes follow the header unchanged.
  std::vector<std::uint8_t> file = header_bytes(3, 0, 0);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::vector<std::uint8_t> record(RecordType type, std::string_view name, std::optional<std::uint64_t> size) {
  VectorWriter out;
  // The 0, 0 and 0644 are the same for every test record, and size stays nullopt for folders.
  write_record_header(out, type, name, 0, 0644, size);
  return out.take();
}

std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<std::uint8_t> u32(std::uint32_t value) {
  std::vector<std::uint8_t> out;
  // Little-endian, as the tests store CRCs and chunk lengths.
  append_le(out, value);
  return out;
}

const std::vector<std::uint8_t> kEnd = {0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(ArchiveReader, RecordRefusalsAndAcceptances) {
  // 4096 bytes is the longest name accepted; the case after it, one byte longer, is refused.
  const std::string long_name(4096, 'n');
  std::vector<std::uint8_t> too_long = record(RecordType::folder, "x", std::nullopt);
  too_long[1] = 0x01;  // name length 4097: 0x1001
  too_long[2] = 0x10;
  Crc32 abc;
  // The CRC of "abc" is stored after the data "abd", so data and checksum disagree.
  abc.update(bytes_of("abc"));
  std::vector<std::uint8_t> filtered_header = record(RecordType::filtered_file, "f", 3);
  filtered_header.insert(filtered_header.end(), {1, 2, 2, 0xAA, 0xBB});  // class, method, two parameter bytes
  struct Case {
    const char* what;
    std::vector<std::uint8_t> body;
    std::optional<std::pair<ArchiveErrorKind, std::string>> error;
  };
  // A refused case gives a kind and message; an accepted case (nullopt) must read without error
  // and yield exactly one entry name. The first filtered case follows its header with a 2-byte
  // chunk, then u32(0) and a CRC of 12345 that is not checked. The second filtered case stops
  // right after the 2-byte chunk.
  const std::vector<Case> cases = {
      {"record type 4", join({{4}, kEnd}), std::pair{ArchiveErrorKind::damaged, "Archive is damaged (unknown record type)."}},
      {"name of 4096 bytes", join({record(RecordType::folder, long_name, std::nullopt), kEnd}), std::nullopt},
      {"name of 4097 bytes", join({too_long, kEnd}), std::pair{ArchiveErrorKind::damaged, "Archive is damaged (bad name length)."}},
      {"empty name", join({record(RecordType::folder, "", std::nullopt), kEnd}), std::nullopt},
      {"name not UTF-8", join({record(RecordType::folder, "\xC3(", std::nullopt), kEnd}),
       std::pair{ArchiveErrorKind::damaged, "Archive is damaged (invalid file name encoding)."}},
      {"CRC mismatch", join({record(RecordType::file, "a.txt", 3), bytes_of("abd"), u32(abc.value()), kEnd}),
       std::pair{ArchiveErrorKind::damaged, "CRC mismatch in 'a.txt': archive is damaged."}},
      {"data end early", join({record(RecordType::file, "a.txt", 10), bytes_of("abc")}),
       std::pair{ArchiveErrorKind::damaged, "Unexpected end of archive (file truncated?)."}},
      {"filtered entry: its CRC is not checked when skipping",
       join({filtered_header, u32(2), {7, 7}, u32(0), u32(12345), kEnd}), std::nullopt},
      {"filtered entry without its end chunk", join({filtered_header, u32(2), {7, 7}}),
       std::pair{ArchiveErrorKind::damaged, "Reading archive: unexpected end of archive (file truncated?)"}},
      {"end count that differs", join({record(RecordType::folder, "d", std::nullopt), {0, 9, 0, 0, 0, 0, 0, 0, 0}}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Outcome outcome = read_bytes(stored_file(c.body));
    if (!c.error) {
      EXPECT_FALSE(outcome.error.has_value()) << c.what << ": " << outcome.error->message();
      EXPECT_EQ(outcome.names.size(), 1u) << c.what;
      continue;
    }
    expect_error(outcome, c.error->first, c.error->second, c.what);
  }
}

TEST(ArchiveReader, FilterHeaderAndChunkedPayload) {
  VectorWriter body;
  // The record's size field is 5 and reads back as 5, independent of the 150000-byte chunked
  // payload.
  write_record_header(body, RecordType::filtered_file, "img.bmp", 1, 0644, 5);
  // Filter bytes that read back as class 2, method 1 and the parameters 9, 8, 7.
  body.write(std::vector<std::uint8_t>{2, 1, 3, 9, 8, 7});
  const std::vector<std::uint8_t> payload = noise(150000, 9);
  {
    ChunkWriter chunks(body);
    // Two writes of 100 and 149900 bytes, which the reader must join across the write boundary.
    chunks.write(std::span(payload).first(100));
    chunks.write(std::span(payload).subspan(100));
    chunks.finish();
  }
  SpanReader source(body.bytes());
  const EntryRecord entry = std::get<EntryRecord>(read_next_record(source));
  ASSERT_TRUE(entry.filter.has_value());
  EXPECT_EQ(entry.filter->filter_class, 2);
  EXPECT_EQ(entry.filter->method_id, 1);
  EXPECT_EQ(entry.filter->parameters, (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(entry.size, 5u);

  ChunkReader chunks(source);
  BoundedSinkWriter sink{0, {{}, 1000, false}, {}};
  // Reads 70000 payload bytes through a sink with a limit of 1000. The sink keeps the first 1000,
  // counts all 70000 and marks itself truncated.
  read_chunked_to_buffer(chunks, sink, 70000);
  std::vector<std::uint8_t> rest(payload.size() - 70000);
  // The remaining 80000 bytes come straight from the chunks and must continue exactly where the
  // sink stopped.
  chunks.fill(rest);
  EXPECT_EQ(std::vector<std::uint8_t>(payload.begin() + 70000, payload.end()), rest);
  EXPECT_EQ(sink.written, 70000u);
  EXPECT_TRUE(sink.sink.truncated);
  EXPECT_EQ(sink.sink.bytes, std::vector<std::uint8_t>(payload.begin(), payload.begin() + 1000));
  // Nothing is left to skip, and one more byte is an unexpected end.
  EXPECT_EQ(chunks.skip_to_end(), 0u);
  std::array<std::uint8_t, 1> more{};
  EXPECT_EQ(io_error_of([&] { chunks.fill(more); }).kind(), IoErrorKind::UnexpectedEof);
}

TEST(BoundedSink, KeepsUpToTheLimitAndCountsEverything) {
  // A limit of 10 on 25 bytes: the first 10 are kept, and all 25 are counted and go into the CRC.
  BoundedSinkWriter writer{0, {{}, 10, false}, {}};
  const std::vector<std::uint8_t> bytes = noise(25, 4);
  bounded_sink_write(writer, bytes);
  EXPECT_EQ(writer.sink.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));
  EXPECT_TRUE(writer.sink.truncated);
  EXPECT_EQ(writer.written, 25u);
  Crc32 all;
  all.update(bytes);
  EXPECT_EQ(writer.crc.value(), all.value());
}

class EncryptedArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildOptions options{.method = BodyMethod::stored};
    options.password = "correct password";
    build_archive(path_, kEntries, options);
    original_ = read_file_bytes(path_);
    // 59 bytes plus two full chunks of 4 + 65552 bytes must fit, so the swap and the cuts below
    // stay inside the file.
    ASSERT_GT(original_.size(), 59u + 2 * (4 + 65552));
  }
  Outcome read_changed(std::vector<std::uint8_t> file, std::optional<std::string_view> password = "correct password") {
    write_file_bytes(path_, file);
    FakeConsole console;
    return read_everything(path_, console, password);
  }
  ScratchDir dir_;
  std::filesystem::path path_ = dir_ / "secret.dvx";
  std::vector<std::uint8_t> original_;
};

TEST_F(EncryptedArchive, TamperingBeforeTheFirstChunkOpensReadsAsAWrongPassword) {
  const std::string wrong = "Wrong password, or the archive is damaged / has been tampered with.";
  // Copies the archive with one byte replaced.
  const auto changed = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> file = original_;
    file[offset] = value;
    return file;
  };
  const std::size_t chunk = 4 + 65552;
  std::vector<std::uint8_t> swapped = original_;
  // Swaps the first two chunks, each still intact on its own.
  std::swap_ranges(swapped.begin() + 59, swapped.begin() + 59 + chunk, swapped.begin() + 59 + chunk);
  // Ends exactly after the second chunk.
  std::vector<std::uint8_t> at_boundary(original_.begin(), original_.begin() + 59 + 2 * chunk);
  // Ends 1000 bytes into the second chunk.
  std::vector<std::uint8_t> inside_chunk(original_.begin(), original_.begin() + 59 + chunk + 1000);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::optional<std::string_view> password;
    ArchiveErrorKind kind;
    std::string message;
  };
  // Changed header fields and reordered chunks all fail when the first chunk is opened, so they
  // cannot be told from a wrong password.
  const std::vector<Case> cases = {
      {"wrong password", original_, "not the password", ArchiveErrorKind::wrong_password, wrong},
      {"salt", changed(24, original_[24] ^ 1), "correct password", ArchiveErrorKind::wrong_password, wrong},
      {"nonce prefix", changed(58, original_[58] ^ 0x80), "correct password", ArchiveErrorKind::wrong_password, wrong},
      {"passes", changed(16, 2), "correct password", ArchiveErrorKind::wrong_password, wrong},
      {"version 2", changed(8, 2), "correct password", ArchiveErrorKind::wrong_password, wrong},
      {"swapped chunks", swapped, "correct password", ArchiveErrorKind::wrong_password, wrong},
      // the first chunk opened, so the password is right: what fails after it is damage
      {"cut at a chunk boundary", at_boundary, "correct password", ArchiveErrorKind::damaged_after_password,
       "Archive is damaged: a part of it is missing or has been changed (the password is right)."},
      {"cut inside a chunk", inside_chunk, "correct password", ArchiveErrorKind::damaged,
       "Reading archive: unexpected end of archive (file truncated?)"},
  };
  for (const Case& c : cases) expect_error(read_changed(c.file, c.password), c.kind, c.message, c.what);
  // The unchanged file reads fully, which shows that each failure above comes from its change.
  const Outcome intact = read_changed(original_);
  EXPECT_FALSE(intact.error.has_value());
  EXPECT_EQ(intact.names.size(), 4u);
}

TEST_F(EncryptedArchive, PasswordFromElsewhere) {
  FakeConsole closed;
  // The console has no environment password and no input line, so no password can be found.
  expect_error(read_everything(path_, closed), ArchiveErrorKind::password_needed,
               "This archive is encrypted and a password is required.", "standard input closed");
  FakeConsole with_env;
  with_env.env["DORVEX_PASSWORD"] = "correct password";
  // The empty password passed in gives way to the one in the environment.
  EXPECT_FALSE(read_everything(path_, with_env, "").error.has_value()) << "an empty password counts as none";
  FakeConsole piped;
  piped.input_lines = {"correct password\n"};
  // The line on standard input supplies the password.
  EXPECT_EQ(read_everything(path_, piped).names.size(), 4u);
}

}  // namespace
}  // namespace dorvex
