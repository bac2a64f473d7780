#include "storage/atomic_file.h"

#include "storage/text_file.h"

bool atomic_finish(AtomicFile& file) {
  if (atomic_commit(file)) return true;
  log_file_failure("Cannot save", file.target, atomic_reason(file));
  return false;
}
