// Files named on the command line, readied for the window's file dialogs and
// checked where the window itself would stay silent.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "base/result.h"

struct NamedFile {
  std::string shown;  // as the user gave it (with ".ir" when that was added), for messages
  std::string path;   // absolute: the file dialogs move the process to the chosen file's folder
};

// given, made absolute; with add_extension ".ir" is appended to a name that
// has no ".ir" in it, as saving a remote does. An Error when the path is
// longer than the file dialogs' 255 characters.
Result<NamedFile> name_file(const std::string& given, bool add_extension);

// Whether path opens for reading: an Error of kind NotFound when nothing is
// there, else one of kind Io saying why (a folder, and the refusals of
// devices, FIFOs and overlarge files, in reading_failure_text's words).
Status check_readable(const std::string& path);

// The answer of check_readable for a path where nothing is.
inline bool is_missing(const Status& readable) { return !readable && readable.error().kind == ErrorKind::NotFound; }

// Empty when path can be saved over (or created in its folder), else ": " and why not.
std::string write_problem(const std::string& path);

// Enough of a file's identity to tell that it was written anew.
struct FileStamp {
  bool exists;
  dev_t device;
  ino_t inode;
  timespec modified;
};

FileStamp file_stamp(const std::string& path);
// True when after is a file that was not there before or another than before.
bool file_replaced(const FileStamp& before, const FileStamp& after);
