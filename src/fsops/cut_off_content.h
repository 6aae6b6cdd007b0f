// What a file written in place holds after its write was cut off, told from its old content (the kept copy) and
// its new one (the part file). The write puts the new bytes over the old ones from the start and then cuts the
// file to the new length; a power cut keeps of that whatever parts reached the disk, and a restore that was itself
// cut off has put some old bytes back. So every byte of a file still as the cut-off writes left it is the old or
// the new byte at its place, and its length lies between the old length and the new. Anything else was changed
// since: appended to, edited, saved by another program, or a new file in its place. Thread-safe.
#pragma once

namespace qv {

enum class CutOffContent {
  old_content,  // the old content whole: nothing was written, or all of it was put back
  new_content,  // the new content whole: the write was done, only its tidying up was cut off
  between,      // bytes of both, as a cut-off write leaves them
  changed,      // bytes of neither at some place, or a length the write never gave it
};

// The content of the file open as `file`, beside the old content open as `old_content` and the new one open as
// `new_content` (-1 when it is not known: then only the old content whole is told from a change). Read from their
// starts. Throws FsError.
CutOffContent cut_off_content(int file, int old_content, int new_content);

}  // namespace qv
