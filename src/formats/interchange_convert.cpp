#include "formats/interchange_convert.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A name as it may stand in a file name: no "/" and no control characters.
std::string file_name_part(const std::string& name) {
  std::string part;
  for (char c : name) part += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  return part.empty() ? "remote" : part;
}

// The buttons that send nothing, which no writer can say; a signal that
// repeats one part from the first press on gets that part as its intro too.
std::vector<std::string> silent_buttons(SignalRemote& remote) {
  std::vector<std::string> names;
  std::erase_if(remote.buttons, [&](const SignalButton& button) {
    const bool silent = button.signal.intro.count() == 0 && button.signal.repeat.count() == 0;
    if (silent) names.push_back("left out \"" + button.name + "\": it sends nothing");
    return silent;
  });
  for (SignalButton& button : remote.buttons)
    if (button.signal.intro.count() == 0) button.signal.intro = button.signal.repeat;
  return names;
}

void convert_one(const fs::path& file, const fs::path& relative, const FormatCodec& to, const fs::path& out_dir,
                 ConvertSummary& summary) {
  const std::string shown = file.string();
  const Result<std::string> read = read_whole_file(shown.c_str());
  if (!read) {
    summary.failed.push_back(shown + ": " + read.message());
    return;
  }
  const std::string& text = *read;
  std::string error;
  const FormatCodec* from = sniff_codec(text);
  if (from == nullptr) {
    summary.failed.push_back(shown + ": not a file of a format this program reads");
    return;
  }
  SignalFile file_read;
  if (!from->read(text, file_read, error)) {
    summary.failed.push_back(shown + " (" + from->description + "): " + error);
    return;
  }
  std::size_t written = 0;
  for (SignalRemote& remote : file_read.remotes) {
    const std::string where = shown + (file_read.remotes.size() > 1 ? " (remote \"" + remote.name + "\")" : "");
    for (const std::string& note : remote.notes) summary.left_out.push_back(where + ": " + note);
    for (const std::string& note : silent_buttons(remote)) summary.left_out.push_back(where + ": " + note);
    if (remote.buttons.empty()) {
      summary.failed.push_back(where + ": no button to write");
      continue;
    }
    std::string output_text;
    if (!to.write(remote, output_text, error)) {
      summary.failed.push_back(where + ": " + error);
      continue;
    }
    std::size_t kept = remote.buttons.size();
    if (to.left_out != nullptr)
      for (const std::string& line : to.left_out(remote)) {
        summary.left_out.push_back(where + ": left out " + line);
        --kept;
      }
    fs::path target = out_dir / relative;
    std::string name = target.filename().string();
    if (file_read.remotes.size() > 1) name.append(1, '-').append(file_name_part(remote.name));
    target.replace_filename(name + to.suffix);
    std::error_code failure;
    fs::create_directories(target.parent_path(), failure);
    if (const Status saved = write_whole_file(target.string().c_str(), output_text); !saved) {
      summary.failed.push_back(target.string() + ": " + saved.message());
      continue;
    }
    ++written;
    ++summary.files_written;
    summary.buttons_converted += kept;
  }
  if (written > 0) ++summary.files_converted;
}

}  // namespace

ConvertSummary convert_files(const std::vector<std::string>& sources, const FormatCodec& to, const std::string& out_dir,
                             const std::function<void(const std::string&)>& progress) {
  ConvertSummary summary;
  for (const std::string& source : sources) {
    std::error_code failure;
    const fs::path root(source);
    if (fs::is_directory(root, failure)) {
      std::vector<fs::path> files;
      for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, failure), end;
           !failure && it != end; it.increment(failure))
        if (it->is_regular_file(failure)) files.push_back(it->path());
      if (failure) summary.failed.push_back(source + ": " + failure.message());
      std::sort(files.begin(), files.end());
      const fs::path base = root.filename().empty() ? root.parent_path().filename() : root.filename();
      for (const fs::path& file : files) {
        ++summary.files_seen;
        progress(file.string());
        convert_one(file, base / fs::relative(file, root, failure), to, out_dir, summary);
      }
    } else {
      ++summary.files_seen;
      progress(source);
      convert_one(root, root.filename(), to, out_dir, summary);
    }
  }
  return summary;
}
