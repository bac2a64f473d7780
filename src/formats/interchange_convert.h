// Converting other tools' files into one format, file by file or whole
// folder trees: each remote's signals written as they were read, what a
// reader or the writer leaves out named, and a bad file told and passed by.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "formats/format_codec.h"

struct ConvertSummary {
  std::size_t files_seen = 0;        // every regular file of the sources
  std::size_t files_converted = 0;   // ... that were read and written
  std::size_t files_written = 0;     // output files (one a remote where the format holds one)
  std::size_t buttons_converted = 0;
  std::vector<std::string> failed;    // "PATH: why", a line a file that was not converted
  std::vector<std::string> left_out;  // "PATH: left out ...", a line a button
};

// Converts every source (a file, or a folder whose files are taken in name
// order, its sub-folders too) to the format, into out_dir: the file's path
// below its source folder (or its name) with the format's suffix added, and
// "-REMOTE" before it where the file holds several remotes. progress gets
// each file's path before it is read. Never stops at a bad file.
ConvertSummary convert_files(const std::vector<std::string>& sources, const FormatCodec& to, const std::string& out_dir,
                             const std::function<void(const std::string&)>& progress);
