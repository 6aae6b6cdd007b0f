/*
 * Tests key derivation, the chunked encryption layer and password selection. Key derivation is
 * compared with the argon2 command-line tool, and its parameter bounds are probed. encrypt_body
 * writes a 59-byte header, made of the 12-byte archive header and the 47-byte encryption header,
 * then the body through EncryptWriter into a scratch file. chunk_lengths and decrypt_file read
 * that file back from offset 59, and a PyCryptodome script confirms the chunk layout on its own.
 * The password tests drive choose_new_password and get_password through FakeConsole with an
 * environment, a terminal flag and scripted answers.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>

#include "archive/container.h"
#include "crypto/decrypt_reader.h"
#include "crypto/encrypt_writer.h"
#include "crypto/key_derivation.h"
#include "crypto/password.h"
#include "dorvex/archive_error.h"
#include "support/archive_builder.h"
#include "support/body_bytes.h"
#include "support/fake_console.h"
#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "util/file_io.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;

// Lower-case hex with two digits per byte, the form the argon2 tool prints with -r and the Python
// script's bytes.fromhex accepts.
std::string hex(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    std::array<char, 3> digits{};
    std::snprintf(digits.data(), digits.size(), "%02x", bytes[i]);
    text += digits.data();
  }
  return text;
}

// Views the characters as bytes without copying, so the span is valid only while text is.
std::span<const std::uint8_t> bytes_view(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(KeyDerivation, MatchesTheArgon2Tool) {
  const std::string password = "correct horse battery";
  const std::string salt_text = "0123456789abcdef";
  std::array<std::uint8_t, 16> salt{};
  std::copy(salt_text.begin(), salt_text.end(), salt.begin());
  const SecretKey key = derive_key(bytes_view(password), salt, kArgonMemoryKib, kArgonPasses, kArgonLanes);
  // printf '%s' feeds the password without a trailing newline. Because -m 16 means 2^16 KiB, a
  // match also requires the library constants to give 65536 KiB, 3 passes, 4 lanes and a 32-byte
  // key.
  const CommandResult tool =
      run_command("printf '%s' '" + password + "' | argon2 " + salt_text + " -id -t 3 -m 16 -p 4 -l 32 -r");
  ASSERT_EQ(tool.exit_code, 0);
  EXPECT_EQ(std::string(tool.output.begin(), tool.output.end()), hex(key.data(), key.size()) + "\n");
}

TEST(KeyDerivation, CostBoundsAndRefusals) {
  struct Case {
    std::uint32_t m, t, p;
    bool accepted;
  };
  // The rows mark the bounds. Memory runs from 8 KiB per lane up to 1048576 KiB: 31 fails and 32
  // passes with 4 lanes, and 8 passes with 1 lane. Passes run from 1 to 64, and lanes from 1 to
  // 64.
  const std::vector<Case> cases = {
      {65536, 3, 4, true},  {8, 1, 1, true},     {1048576, 64, 64, true}, {65536, 3, 65, false},
      {65536, 3, 0, false}, {65536, 65, 4, false}, {65536, 0, 4, false},   {1048577, 3, 4, false},
      {31, 3, 4, false},    {32, 3, 4, true},
  };
  for (const Case& c : cases) {
    const auto refusal = check_kdf_params(c.m, c.t, c.p);
    EXPECT_EQ(!refusal.has_value(), c.accepted) << c.m << "/" << c.t << "/" << c.p;
    if (refusal) {
      EXPECT_EQ(*refusal, "archive header has invalid key-derivation parameters");
    }
  }
  // derive_key itself refuses a memory cost of 4 with one lane by throwing KeyDerivationError, and
  // the message ends with the underlying reason.
  const std::array<std::uint8_t, 16> salt{};
  try {
    derive_key(bytes_view("password"), salt, 4, 1, 1);
    FAIL() << "memory cost 4 was accepted";
  } catch (const KeyDerivationError& error) {
    EXPECT_EQ(std::string(error.what()), "invalid key-derivation parameters: Memory cost is too small");
  }
}

// Everything a test needs to decrypt: the 59 header bytes used as associated data, the random key,
// and the whole file as written.
struct EncryptedFile {
  std::vector<std::uint8_t> header;
  SecretKey key;
  std::vector<std::uint8_t> file;
};

// Salt, nonce prefix and key are random, so each call produces a different file. The header is
// written unencrypted before EncryptWriter takes over the file.
EncryptedFile encrypt_body(const ScratchDir& dir, const std::vector<std::uint8_t>& body) {
  EncryptedFile result;
  EncryptionHeader encryption;
  randombytes_buf(encryption.salt.data(), encryption.salt.size());
  randombytes_buf(encryption.nonce_prefix.data(), encryption.nonce_prefix.size());
  randombytes_buf(result.key.data(), result.key.size());
  const auto archive_header = ArchiveHeader{3, kFlagEncrypted, 0, 0}.bytes();
  const auto encryption_bytes = encryption.bytes();
  result.header.assign(archive_header.begin(), archive_header.end());
  result.header.insert(result.header.end(), encryption_bytes.begin(), encryption_bytes.end());
  const auto path = dir / "body.enc";
  auto file = std::make_unique<BufferedFileWriter>(create_for_writing(path), system_file_system());
  file->write(result.header);
  // The header is passed again so each chunk is authenticated against it, which the script's
  // cipher.update(header) mirrors.
  EncryptWriter writer(std::move(file), result.key, encryption.nonce_prefix, result.header);
  // Splitting the body into two writes at one third checks that chunk sizes follow the body length
  // and not the write calls.
  writer.write(std::span(body).first(body.size() / 3));
  writer.write(std::span(body).subspan(body.size() / 3));
  writer.finish();
  result.file = read_file_bytes(path);
  return result;
}

// Encrypted chunk lengths are big-endian, unlike ChunkWriter's little-endian lengths, and each
// length covers the ciphertext plus its 16-byte tag.
std::vector<std::uint32_t> chunk_lengths(std::span<const std::uint8_t> file) {
  std::vector<std::uint32_t> lengths;
  std::span<const std::uint8_t> rest = file.subspan(59);
  while (!rest.empty()) {
    lengths.push_back(load_be32(rest.first<4>()));
    rest = rest.subspan(4 + lengths.back());
  }
  return lengths;
}

std::vector<std::uint8_t> decrypt_file(const EncryptedFile& encrypted) {
  SpanReader source(std::span(encrypted.file).subspan(59));
  NoncePrefix prefix{};
  // Offset 40 is the 12 archive-header bytes plus the 28 bytes that precede the nonce prefix in
  // the encryption header; the script takes the same 19 bytes as header[40:59].
  std::copy_n(encrypted.header.begin() + 40, prefix.size(), prefix.begin());
  DecryptReader reader(source, encrypted.key, prefix, encrypted.header);
  // The file size bounds the plaintext from above, since every chunk adds a 4-byte length and a
  // 16-byte tag; the vector is then shrunk to the count actually read.
  std::vector<std::uint8_t> out(encrypted.file.size());
  out.resize(read_up_to(reader, out));
  return out;
}

TEST(EncryptedChunks, BoundariesOfTheLastChunk) {
  ScratchDir dir;
  struct Case {
    std::size_t body;
    std::vector<std::uint32_t> lengths;
  };
  // A full chunk holds 65536 plaintext bytes and seals to 65552. An empty body still yields one
  // 16-byte chunk holding only a tag. 131073 bytes give two full chunks and a 17-byte last one.
  const std::vector<Case> cases = {
      {65536, {65552}}, {65537, {65552, 17}}, {0, {16}}, {1, {17}}, {131073, {65552, 65552, 17}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> body = noise(c.body, 3);
    const EncryptedFile encrypted = encrypt_body(dir, body);
    EXPECT_EQ(chunk_lengths(encrypted.file), c.lengths) << c.body;
    EXPECT_EQ(decrypt_file(encrypted), body) << c.body;
  }
}

TEST(EncryptedChunks, PyCryptodomeDecryptsAWholeBody) {
  ScratchDir dir;
  // 150000 bytes of file data push the record stream past two full chunks but not past three,
  // hence the three chunks asserted below.
  const std::vector<std::uint8_t> body = record_stream({{"docs", std::nullopt},
                                                        {"docs/noise.bin", std::string(150000, 'n')},
                                                        {"docs/a.txt", "abc"}});
  const EncryptedFile encrypted = encrypt_body(dir, body);
  ASSERT_EQ(chunk_lengths(encrypted.file).size(), 3u);
  // The script rebuilds each 24-byte nonce from the 19-byte prefix, a big-endian 4-byte chunk
  // counter and a flag byte that is 1 only for the last chunk. It authenticates the 59-byte header
  // as associated data.
  const auto script = dir.write("decrypt.py", R"(import sys
from Cryptodome.Cipher import ChaCha20_Poly1305
data = open(sys.argv[1], 'rb').read()
key = bytes.fromhex(sys.argv[2])
header, body = data[:59], data[59:]
prefix = header[40:59]
out, pos, counter = bytearray(), 0, 0
while pos < len(body):
    length = int.from_bytes(body[pos:pos + 4], 'big')
    sealed = body[pos + 4:pos + 4 + length]
    pos += 4 + length
    flag = b'\x01' if pos == len(body) else b'\x00'
    cipher = ChaCha20_Poly1305.new(key=key, nonce=prefix + counter.to_bytes(4, 'big') + flag)
    cipher.update(header)
    out += cipher.decrypt_and_verify(sealed[:-16], sealed[-16:])
    counter += 1
sys.stdout.buffer.write(out)
)");
  const CommandResult decrypted = run_command("/usr/bin/python3 " + script.string() + " " +
                                              (dir / "body.enc").string() + " " +
                                              hex(encrypted.key.data(), encrypted.key.size()));
  // Exit code 0 needs every chunk to verify, so a differing nonce, flag or associated data fails
  // the test.
  EXPECT_EQ(decrypted.exit_code, 0);
  EXPECT_EQ(decrypted.output, body);
}

TEST(EncryptedChunks, LayerErrors) {
  ScratchDir dir;
  // 70000 bytes seal into a 65552-byte chunk and a last chunk of 4480 bytes (4464 plaintext bytes
  // plus the tag); the offsets below rely on this.
  const EncryptedFile encrypted = encrypt_body(dir, noise(70000, 5));
  const auto with_file = [&](std::vector<std::uint8_t> file) {
    EncryptedFile changed = encrypted;
    changed.file = std::move(file);
    return changed;
  };
  std::vector<std::uint8_t> header_only(encrypted.file.begin(), encrypted.file.begin() + 59);
  std::vector<std::uint8_t> cut_length = header_only;
  // Only two of the four length bytes follow the header.
  cut_length.insert(cut_length.end(), {0, 1});
  std::vector<std::uint8_t> small_chunk = header_only;
  // A length of 15 cannot even hold the 16-byte tag.
  small_chunk.insert(small_chunk.end(), {0, 0, 0, 15});
  std::vector<std::uint8_t> cut_inside(encrypted.file.begin(), encrypted.file.begin() + 59 + 4 + 100);
  std::vector<std::uint8_t> cut_next_length(encrypted.file.begin(), encrypted.file.begin() + 59 + 4 + 65552 + 2);
  std::vector<std::uint8_t> flipped = encrypted.file;
  // Offset 59 + 4 + 10 lands inside the first chunk's sealed bytes.
  flipped[59 + 4 + 10] ^= 1;
  // Ends right after the first chunk, so the reader takes it as the last chunk and opens it with
  // the last-chunk flag, which it was not sealed with.
  std::vector<std::uint8_t> cut_after_first(encrypted.file.begin(), encrypted.file.begin() + 59 + 4 + 65552);
  std::vector<std::uint8_t> flipped_second = encrypted.file;
  // Skips the first chunk's 65552 bytes and the second chunk's length, so the flip lands inside
  // the second chunk.
  flipped_second[59 + 4 + 65552 + 4 + 10] ^= 1;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    IoErrorKind kind;
    std::string text;
    AuthFailure auth;
  };
  const std::vector<Case> cases = {
      {"empty body", header_only, IoErrorKind::UnexpectedEof, "encrypted stream is empty or truncated", AuthFailure::none},
      {"cut length", cut_length, IoErrorKind::UnexpectedEof, "truncated chunk header", AuthFailure::none},
      {"length below 16", small_chunk, IoErrorKind::InvalidData, "invalid encrypted chunk size", AuthFailure::none},
      {"cut inside a chunk", cut_inside, IoErrorKind::UnexpectedEof, "failed to fill whole buffer", AuthFailure::none},
      {"cut in the next length", cut_next_length, IoErrorKind::UnexpectedEof, "truncated chunk header",
       AuthFailure::none},
      {"flipped bit", flipped, IoErrorKind::InvalidData, "authentication failed", AuthFailure::first_chunk},
      // the first chunk, now the last, fails as a wrong key would
      {"cut after the first chunk", cut_after_first, IoErrorKind::InvalidData, "authentication failed",
       AuthFailure::first_chunk},
      // the first chunk opened, so the key is right: a later failure is damage
      {"flipped bit in the second chunk", flipped_second, IoErrorKind::InvalidData, "authentication failed",
       AuthFailure::later_chunk},
  };
  for (const Case& c : cases) {
    // Kind, message text and the auth_failure class of the raised IoError must all match the row.
    const IoError error = io_error_of([&] { decrypt_file(with_file(c.file)); });
    EXPECT_EQ(error.kind(), c.kind) << c.what;
    EXPECT_EQ(error.text(), c.text) << c.what;
    EXPECT_EQ(error.auth_failure(), c.auth) << c.what;
  }
}

// One row type for both password tests: password is the result when nothing is thrown, and error
// is the message of the thrown ArchiveError otherwise.
struct PasswordCase {
  const char* what;
  PasswordOption option;
  std::optional<std::string> env;
  bool terminal;
  std::vector<std::string> answers;  // terminal answers, or standard input lines
  std::optional<std::string> password;  // the outcome, when no error
  std::string error;
};

// A console with the case's environment and its answers queued where the case's kind of input reads them.
FakeConsole console_for(const PasswordCase& c) {
  FakeConsole console;
  console.terminal = c.terminal;
  if (c.env) console.env["DORVEX_PASSWORD"] = *c.env;
  // In a terminal case the answers feed hidden prompts; otherwise they are standard input lines.
  for (const std::string& answer : c.answers) (c.terminal ? console.hidden_answers : console.input_lines).push_back(answer);
  return console;
}

TEST(Password, NewArchiveSources) {
  const std::string too_short = "Password too short: at least 8 characters are required.";
  // The rows show the order of sources. PasswordOption::none() gives no password even with
  // DORVEX_PASSWORD set, and a given password wins. An empty given password and an empty
  // environment fall through to the console, while a short environment value is an error rather
  // than a reason to ask. The two accented rows show that length is counted in characters. A
  // terminal asks twice and compares, while standard input gives one line without its line end.
  const std::vector<PasswordCase> cases = {
      {"none", PasswordOption::none(), "envpassword", true, {}, std::nullopt, ""},
      {"given", PasswordOption::given("long enough"), std::nullopt, true, {}, "long enough", ""},
      {"given short", PasswordOption::given("short"), std::nullopt, true, {}, std::nullopt, too_short},
      {"8 accented letters", PasswordOption::given("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
       std::nullopt, false, {}, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", ""},
      {"7 accented letters", PasswordOption::given("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
       std::nullopt, false, {}, std::nullopt, too_short},
      {"environment", PasswordOption::ask(), "from environment", true, {}, "from environment", ""},
      {"environment short", PasswordOption::ask(), "7 chars", true, {"ignored", "ignored"}, std::nullopt, too_short},
      {"empty environment", PasswordOption::given(""), "", true, {"console pw", "console pw"}, "console pw", ""},
      {"answers differ", PasswordOption::ask(), std::nullopt, true, {"abc", "abd"}, std::nullopt,
       "Passwords do not match."},
      {"same short answers", PasswordOption::ask(), std::nullopt, true, {"abc", "abc"}, std::nullopt, too_short},
      {"standard input", PasswordOption::ask(), std::nullopt, false, {"piped password\r\n"}, "piped password", ""},
      {"short standard input", PasswordOption::ask(), std::nullopt, false, {"pipe\n"}, std::nullopt, too_short},
  };
  // Every thrown ArchiveError must be of kind password_needed; a row expecting an error that
  // returns normally fails the empty-error check.
  for (const PasswordCase& c : cases) {
    FakeConsole console = console_for(c);
    try {
      const std::optional<SecretBytes> chosen = choose_new_password(console, c.option);
      EXPECT_TRUE(c.error.empty()) << c.what;
      EXPECT_EQ(chosen.has_value(), c.password.has_value()) << c.what;
      if (chosen && c.password) {
        EXPECT_EQ(secret_view(*chosen), *c.password) << c.what;
      }
    } catch (const ArchiveError& error) {
      EXPECT_EQ(error.message(), c.error) << c.what;
      EXPECT_EQ(error.kind(), ArchiveErrorKind::password_needed) << c.what;
    }
  }
}

TEST(Password, TerminalPromptsAndGeneratedPassword) {
  FakeConsole console;
  console.terminal = true;
  // A single empty hidden answer produces a generated password with no confirmation prompt, so
  // only one hidden prompt is recorded.
  console.hidden_answers = {""};
  const std::optional<SecretBytes> generated = choose_new_password(console, PasswordOption::ask());
  ASSERT_TRUE(generated.has_value());
  // The instructions go to the error stream; the generated password and its warning, framed by
  // 62-character rules, go to standard output.
  EXPECT_EQ(console.error_text,
            "Encrypted archive: choose a password (min. 8 characters).\n"
            "Press ENTER on an empty line to generate a random password.\n");
  EXPECT_EQ(console.hidden_prompts, std::deque<std::string>{"Enter password: "});
  const std::string rule(62, '=');
  EXPECT_EQ(console.output_text, "\n" + rule + "\n No password supplied - a random password was generated:\n\n     " +
                                     std::string(secret_view(*generated)) +
                                     "\n\n Copy it NOW and keep it safe. Without it the archive can\n NEVER be opened"
                                     " - there is no recovery.\n" + rule + "\n\n");

  FakeConsole piped;
  // Without a terminal, an empty standard-input line also triggers generation.
  piped.input_lines = {"\n"};
  ASSERT_TRUE(choose_new_password(piped, PasswordOption::ask()).has_value());
  EXPECT_NE(piped.output_text.find("a random password was generated"), std::string::npos);
}

TEST(Password, GeneratedPasswordsUseTheAlphabet) {
  // 56 characters: the alphabet leaves out I, O, l, o, 0 and 1.
  const std::string alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  const SecretBytes first = generate_password();
  EXPECT_EQ(first.size(), 24u);
  for (const std::uint8_t c : first) EXPECT_NE(alphabet.find(static_cast<char>(c)), std::string::npos);
  // Two random 24-character passwords are equal only with negligible probability, so a difference
  // shows the output is not fixed.
  EXPECT_NE(first, generate_password());
}

TEST(Password, OpeningSources) {
  const std::string required = "This archive is encrypted and a password is required.";
  // A given password wins over the environment, and an empty environment falls through to standard
  // input. A closed input or an empty line means no password, and an empty terminal answer has its
  // own message. The terminal row scripts one answer, so opening asks only once.
  const std::vector<PasswordCase> cases = {
      {"given", PasswordOption::given("x"), "env", false, {}, "x", ""},
      {"environment", PasswordOption::none(), "from env", false, {"line"}, "from env", ""},
      {"standard input", PasswordOption::none(), "", false, {"line\n"}, "line", ""},
      {"standard input closed", PasswordOption::none(), std::nullopt, false, {}, std::nullopt, required},
      {"empty line", PasswordOption::none(), std::nullopt, false, {"\n"}, std::nullopt, required},
      {"terminal", PasswordOption::none(), std::nullopt, true, {"typed"}, "typed", ""},
      {"empty terminal answer", PasswordOption::none(), std::nullopt, true, {""}, std::nullopt,
       "No password entered."},
  };
  for (const PasswordCase& c : cases) {
    FakeConsole console = console_for(c);
    try {
      // Only the option's text is passed, not the option itself.
      const SecretBytes password = get_password(console, c.option.text);
      ASSERT_TRUE(c.password.has_value()) << c.what;
      EXPECT_EQ(secret_view(password), *c.password) << c.what;
    } catch (const ArchiveError& error) {
      EXPECT_EQ(error.message(), c.error) << c.what;
      EXPECT_EQ(error.kind(), ArchiveErrorKind::password_needed) << c.what;
    }
  }
  FakeConsole broken;
  broken.terminal = true;  // no answer scripted: the fake's read fails
  try {
    get_password(broken, {});
    FAIL() << "a failing console read gave a password";
  } catch (const ArchiveError& error) {
    // A failed read is a general error rather than password_needed, and its message adds the
    // console's own reason after a fixed prefix.
    EXPECT_EQ(error.kind(), ArchiveErrorKind::general);
    EXPECT_EQ(error.message(), "Cannot read password: no terminal answer scripted");
  }
}

}  // namespace
}  // namespace dorvex
