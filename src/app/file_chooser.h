// The program's one wrapper of the open and save dialogs. The caller puts the
// proposed name into path, runs a dialog and reads the chosen path back out of
// path; an empty path means that nothing was chosen.
#pragma once

#include <cstddef>

#include "windowing/window.h"

inline constexpr std::size_t kFileChooserPathSize = 256;  // 255 characters and the terminator

class FileChooser {
 public:
  FileChooser();
  virtual ~FileChooser();

  // Each runs its dialog owned by owner and returns 0; the outcome is in path.
  int choose_open(Window& owner);
  int choose_save(Window& owner);

  // Description, separator, pattern, separator, ...; the separator is the
  // filter's last character. Not owned.
  const char* filter;
  char path[kFileChooserPathSize];
  // After a confirmed choice: which pair of the filter the user had chosen (0: the first).
  int filter_index = 0;

 private:
  void choose(Window& owner, FileDialogKind kind);
};

// The filter in the form the platform wants: every separator (the last
// character of filter) becomes NUL, so that the entries end with an empty one.
// At most size - 1 characters of filter are kept; size >= 2.
void convert_filter(const char* filter, char* output, std::size_t size);
