// The one error of the file operations: what went wrong, without the text the user reads. The command
// handlers turn it into the failure the page receives with fs_failure (fsops/io_failure.h).
#pragma once

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

namespace qv {

enum class FsFault {
  system,             // an operating-system error; os_code() holds its errno
  is_folder,          // a folder where a file is to be read or copied
  same_file,          // a copy onto its own source
  cancelled,          // the operation's cancel flag was seen set
  bad_write_tag,      // a write piece's tag is not 1 to 32 ASCII letters and digits
  folder_in_the_way,  // a folder bears the name a written file is to take
  no_digest,          // the hash library could not start a digest
  dangling_link,      // a file is to be written through a link that leads nowhere
  source_changed,     // a copy's source ended before the size it had when the copy began
  base_changed,       // the file a write replaces is not the one the page read; path() names it
  old_kept,           // a file written in place failed and could not be put back; path() keeps its old content
  folder_replaced,    // a folder on the way to an item below a walk's root is a link or a file now
  changed_after_cut,  // a file a crash cut the write of was changed since; path() keeps its old content
  not_put_back,       // a file a crash cut the write of could not be written back; path() keeps its old content,
                      // names() are the names the file has in its folder, each still as the crash left it
  unprotected,        // a write in place went on without its journal entry; os_code() says why
  cut_unjournaled,    // a write in place without its journal entry was cut off: its file may be half written, and
                      // path() keeps its old content
};

// A file system that cannot change modes at all (some FUSE ones answer a chmod so): a file or folder there keeps
// the mode it was given, and a copy goes on, as cp's does.
inline bool modes_unsupported(int error) { return error == ENOSYS || error == EOPNOTSUPP; }

class FsError : public std::exception {
 public:
  explicit FsError(FsFault fault) : fault_(fault) {}
  static FsError system(int os_code) { return FsError(FsFault::system, os_code); }
  static FsError base_changed(std::string path) { return with_path(FsFault::base_changed, std::move(path)); }
  static FsError old_kept(std::string path) { return with_path(FsFault::old_kept, std::move(path)); }
  static FsError changed_after_cut(std::string kept) {
    return with_path(FsFault::changed_after_cut, std::move(kept));
  }
  static FsError not_put_back(std::string kept, std::vector<std::string> names) {
    FsError error = with_path(FsFault::not_put_back, std::move(kept));
    error.names_ = std::move(names);
    return error;
  }
  static FsError unprotected(int os_code) { return FsError(FsFault::unprotected, os_code); }
  static FsError cut_unjournaled(std::string kept) { return with_path(FsFault::cut_unjournaled, std::move(kept)); }

  FsFault fault() const { return fault_; }
  int os_code() const { return os_code_; }
  const std::string& path() const { return path_; }
  const std::vector<std::string>& names() const { return names_; }
  // For logs only; the page receives fs_failure.
  const char* what() const noexcept override { return "file operation failed"; }

 private:
  FsError(FsFault fault, int os_code) : fault_(fault), os_code_(os_code) {}
  static FsError with_path(FsFault fault, std::string path) {
    FsError error(fault);
    error.path_ = std::move(path);
    return error;
  }

  FsFault fault_;
  int os_code_ = 0;
  std::string path_;
  std::vector<std::string> names_;
};

// Throws the system error `os_code` as an FsError.
[[noreturn]] inline void fail(int os_code) { throw FsError::system(os_code); }

}  // namespace qv
