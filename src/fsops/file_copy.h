// fs_copy: one regular file copied over a target, through a part file that replaces the target only once
// the copy is complete. Failures throw FsError; after any failure no part file is left and the target is
// unchanged. The part file is written, flushed and renamed through a FileSystem.
//
// Durability: the copy is flushed to the disk before its rename only when the target existed before the copy,
// so that a crash cannot leave the old contents lost and the new ones not yet written. A copy to a new name has
// nothing to lose and is renamed without the flush, as cp and GLib's file replacement do; it still goes through
// the part file, so a failed or cancelled copy never leaves a half file under the real name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/file_system.h"
#include "common/cancel_flag.h"
#include "fsops/place_if_free.h"
#include "fsops/walk_place.h"

namespace qv {

// Files from this size on are copied in pieces that a cancel can stop between.
inline constexpr std::uint64_t kPiecewiseCopyFrom = 64ull << 20;
inline constexpr std::size_t kCopyPiece = 8u << 20;

// Called on the copying thread with the bytes copied since the previous call: once with the whole size
// below the threshold, once per piece from it on.
using CopyProgress = std::function<void(std::uint64_t)>;

// Copies the file `source` to `target`, creating its parent folders; a symbolic link is copied as a link
// (link_copy.h) and sends no progress, and a link put in a file's place after the look is not followed. A
// replacing copy goes through a link at the target, as cp does, except for an item of a walk
// (target.below_root), which replaces the link itself: the file a link leads to is replaced and the link
// stays, and the replaced file keeps its owner, group, extended attributes and hard links (fsops/part_file.h).
// The copy takes the source's permission bits and access and modification times. Faults: is_folder,
// same_file, cancelled (seen before the first piece and after every piece), source_changed when the source ends
// before the size it had when the copy began, dangling_link, folder_in_the_way for a link to a folder, EACCES
// for devices, FIFOs and sockets, else the system's error. `cancel` may be set from any thread. Copies to
// different targets, or to the same one, may run at once: each has its own part file.
// With WhenTaken::keep an entry that holds the name (a link included), also one made while the copy runs, is
// never replaced: the answer is then false and nothing is left behind. Otherwise the answer is true.
bool copy_file(dorvex::FileSystem& files, const std::string& source, const ItemPath& target,
               const CancelFlag& cancel, const CopyProgress& progress,
               WhenTaken when_taken = WhenTaken::replace);

}  // namespace qv
