#include "app/file_chooser.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "model/activity_log.h"
#include "model/text.h"
#include "text/cp1251.h"

FileChooser::FileChooser() : filter("Все файлы (*.*)|*.*|"_cp1251), path{} {}

FileChooser::~FileChooser() = default;

int FileChooser::choose_open(Window& owner) {
  choose(owner, FileDialogKind::Open);
  return 0;
}

int FileChooser::choose_save(Window& owner) {
  choose(owner, FileDialogKind::Save);
  return 0;
}

void convert_filter(const char* filter, char* output, std::size_t size) {
  bounded_copy(output, size, filter != nullptr ? filter : "", size - 1);
  const std::size_t length = bounded_length(output, size);
  if (length == 0) return;
  const char separator = output[length - 1];
  for (std::size_t i = 0; i < length; ++i)
    if (output[i] == separator) output[i] = '\0';
}

namespace {

// The process follows the chosen file's folder, as the platform's own dialogs
// leave it; a bare file name has no folder to move to.
void move_to_folder_of(const char* file_path) {
  char folder[PATH_MAX];
  bounded_copy(folder, sizeof folder, file_path, sizeof folder - 1);
  char* last_slash = std::strrchr(folder, '/');
  if (last_slash == nullptr) return;
  if (last_slash == folder) ++last_slash;  // a file in "/" itself
  *last_slash = '\0';
  if (chdir(folder) != 0) log_format("cannot change to folder %.400s\r\n", folder);
}

}  // namespace

void FileChooser::choose(Window& owner, FileDialogKind kind) {
  char initial_directory[256];
  if (getcwd(initial_directory, sizeof initial_directory) == nullptr) initial_directory[0] = '\0';
  char proposed_name[kFileChooserPathSize];
  bounded_copy(proposed_name, sizeof proposed_name, path, sizeof path);
  // Room for every file type of the save dialog: the remote file and each format of the codec table.
  char filters[1024];
  convert_filter(filter, filters, sizeof filters);
  path[0] = '\0';

  filter_index = 0;
  const FileDialogRequest request{kind, filters, initial_directory, proposed_name,
                                  kind == FileDialogKind::Open, &filter_index};
  // The platform may return a path longer than path can hold; a cut path would
  // name another file, so such a choice is refused instead.
  char chosen[PATH_MAX];
  if (!owner.choose_file(request, chosen, sizeof chosen)) return;
  if (bounded_length(chosen, sizeof chosen) >= sizeof path) {
    log_format("file path longer than %zu characters, not used: %.400s\r\n", sizeof path - 1,
               chosen);
    return;
  }
  bounded_copy(path, sizeof path, chosen, sizeof chosen);
  move_to_folder_of(path);
}
