// The raw write request of fs_write: the piece's bytes as the body and its WriteHdr as percent-encoded
// JSON in the header "x-tbrx".
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fsops/file_write.h"
#include "lib/command_call.h"
#include "lib/location.h"

namespace qv {

struct WriteHeader {
  Location target;
  std::string tag;
  WritePiece piece;
};

// Checks the request in this order and throws CommandError at the first problem: "Expected raw bytes",
// "Missing x-tbrx header", "failed to convert header to a str" (anything but visible ASCII and tabs),
// the UTF-8 decoder's text after percent-decoding, then the JSON reader's text (syntax with line and
// column, a missing, duplicated or mistyped member, anything but white space after the object). The optional
// member `replace` (a boolean, true when absent) set to false keeps an entry that holds the target's name;
// `mode` (an unsigned number) gives the finished file's permission bits; `link` (a boolean) makes the piece a
// link's text, and is refused on any piece but a first that is also the last; the optional member `mount` is the
// identity of the drive the page listed (Location::mount), `root` (an unsigned number) how many components of
// the path name a walk's root (Location::root), and `listed` (a string) the identity of the folder the page
// listed (Location::listed). A first piece may name the file it replaces as the page read it, `base` {"size",
// "mtime", "version"} as fs_stat gave them (fsops/base_file.h); any piece may then carry `ranges`, [[at, offset,
// length], ...]: bytes of that file that go before byte `at` of the body, in the order of their places.
WriteHeader read_write_header(const CommandCall& call);

// The piece's bytes; valid while `call` lives. Only after read_write_header accepted the call.
std::span<const std::uint8_t> write_body(const CommandCall& call);

// One small file of fs_write_files: where it goes, how many bytes of the body are its own (they follow those
// of the files before it), and the piece that writes it whole (`append` false, `last` true).
struct SmallFile {
  Location target;
  std::size_t size = 0;
  WritePiece piece;
};

// The raw request of fs_write_files: the files' bytes one after another as the body, and in "x-tbrx" the
// percent-encoded JSON {"drive", optionally "mount", "files": [{"path", "size", "mtime", and optionally "mode",
// "link", "replace", "root", "listed", "base" as for fs_write}]}. Throws CommandError as read_write_header does, and when the sizes
// do not add up to the body's length.
std::vector<SmallFile> read_small_files(const CommandCall& call);

}  // namespace qv
