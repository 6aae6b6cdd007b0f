// Which block of a level-5 archive an entry goes to: text (a PPMd or LZMA2 block tuned for text) or binary
// (an LZMA2 block), with the weight it adds to its block's size for the dictionary and memory choice.
#pragma once

#include <cstdint>
#include <span>

#include "archive/source_entry.h"

namespace dorvex {

enum class BlockGroup { binary, text };

struct EntryClass {
  BlockGroup group = BlockGroup::binary;
  std::uint64_t weight = 0;
};

// Folders, unreadable and empty files, containers with Deflate streams (weighing six times their size when
// recompress is set), files whose first 64 KiB look binary, and media files are binary; the rest is text.
EntryClass classify_entry(const SourceEntry& entry, bool recompress);

// The byte test over the head of a file: text unless it holds a NUL, more than 1 % control bytes (tab, LF, FF
// and CR do not count) or more than 30 % bytes from 0x80 up.
bool head_looks_like_text(std::span<const std::uint8_t> head);

}  // namespace dorvex
