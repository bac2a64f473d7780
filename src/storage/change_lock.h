// An advisory lock over changing a file, so that programs run at once read,
// change and save one after the other instead of each saving over the
// others' changes. It is taken on the file's folder, as the save replaces
// the file itself (a lock on the old file would not stop the next run).
#pragma once

#include <string>

#include "base/result.h"

class ChangeLock {
 public:
  // Waits until no other process holds the lock for path's folder. An Error
  // naming path when the folder cannot be opened or locked.
  static Result<ChangeLock> take(const std::string& path);

  ChangeLock(ChangeLock&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }
  ChangeLock& operator=(ChangeLock&&) = delete;
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;
  ~ChangeLock();

 private:
  explicit ChangeLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};
