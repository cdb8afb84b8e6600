// A symlink that names the board's pty, removed when the board lets go of
// the port. Creating it replaces a stale link of an earlier run at once
// (rename), so a client never finds the name missing in between.
#pragma once

#include <string>

namespace pinwright::vboard {

class ScopedSymlink {
 public:
  // Throws std::system_error when the link cannot be made.
  ScopedSymlink(std::string path, const std::string& target);
  ~ScopedSymlink();
  ScopedSymlink(ScopedSymlink&& other) noexcept;
  ScopedSymlink& operator=(ScopedSymlink&&) = delete;
  ScopedSymlink(const ScopedSymlink&) = delete;
  ScopedSymlink& operator=(const ScopedSymlink&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string target_;
};

}  // namespace pinwright::vboard
