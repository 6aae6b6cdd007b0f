// Estimates which positions of its matches a stream's compressor inserted into its hash chains, from where
// later matches copy from: a match that copies out of the middle of an earlier match proves that the
// earlier match's inner positions were inserted. Runs on the calling thread; keeps nothing between calls.
#pragma once

#include <span>

#include "deflate/deflate_block.h"
#include "reconstruction_record.h"

namespace deflate_rebuild {

AddPolicy estimate_add_policy(std::span<const DeflateBlock> blocks);

}  // namespace deflate_rebuild
