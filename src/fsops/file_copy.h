// fs_copy: one regular file copied over a target, through a part file that replaces the target only once
// the copy is complete. Failures throw CommandError; after any failure no part file is left and the
// target is unchanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Files from this size on are copied in pieces that a cancel can stop between.
inline constexpr std::uint64_t kPiecewiseCopyFrom = 64ull << 20;
inline constexpr std::size_t kCopyPiece = 8u << 20;

// Called on the copying thread with the bytes copied since the previous call: once with the whole size
// below the threshold, once per piece from it on.
using CopyProgress = std::function<void(std::uint64_t)>;

// Copies `source` (a link is followed) to `target`, creating the target's parent folders. The copy
// takes the source's permission bits and access and modification times. Errors: "Is a folder", "The
// source and the target are the same file", "Cancelled" (seen before the first piece and after every
// piece), "Access denied" for devices, FIFOs and sockets, else io_error_text. `cancel` may be set from
// any thread. Copies to different targets, or to the same one, may run at once: each has its own part file.
void copy_file(const std::string& source, const std::string& target, const std::atomic<bool>& cancel,
               const CopyProgress& progress);

}  // namespace qv
