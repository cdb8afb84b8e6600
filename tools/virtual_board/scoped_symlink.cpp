/*
 * Makes a symlink at a path to a target by creating it under a name unique to this process and
 * renaming it over the path, which replaces any stale link in one step. The destructor removes the
 * link only while it still points to this target. A moved-from object, left with an empty path,
 * removes nothing.
 */
#include "scoped_symlink.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pinwright::vboard {

ScopedSymlink::ScopedSymlink(std::string path, const std::string& target)
    : path_(std::move(path)), target_(target) {
  const std::string temporary = path_ + ".vboard-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create link " + temporary);
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), "cannot create link " + path_);
  }
}

ScopedSymlink::ScopedSymlink(ScopedSymlink&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)) {
  other.path_.clear();
}

ScopedSymlink::~ScopedSymlink() {
  if (path_.empty()) return;
  // Another board may have taken the name over since: leave its link alone.
  char current[PATH_MAX];
  // readlink writes no terminator, so the compare uses the length it returned.
  const ssize_t length = ::readlink(path_.c_str(), current, sizeof current);
  if (length > 0 &&
      target_.compare(0, std::string::npos, current, static_cast<size_t>(length)) == 0) {
    ::unlink(path_.c_str());
  }
}

}  // namespace pinwright::vboard
