#include "formats/format_codec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/bounded_read.h"
#include "storage/atomic_file.h"
#include "storage/text_file.h"

const FormatCodec* find_codec(std::string_view name) {
  for (const FormatCodec& codec : kFormatCodecs)
    if (name == codec.name) return &codec;
  return nullptr;
}

const FormatCodec* sniff_codec(std::string_view text) {
  for (const FormatCodec& codec : kFormatCodecs)
    if (codec.sniff(text)) return &codec;
  return nullptr;
}

bool read_whole_file(const char* path, std::string& text, std::string& error) {
  text.clear();
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) {
    error = errno == kFileTooLarge
                ? "larger than " + std::to_string(kMaxInterchangeFileBytes / (1024 * 1024)) + " MB, not read"
                : "cannot open: " + reading_failure_text(errno);
    return false;
  }
  char block[65536];
  bool ok = true;
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    if (text.size() + got > kMaxInterchangeFileBytes) {
      error = "larger than " + std::to_string(kMaxInterchangeFileBytes / (1024 * 1024)) + " MB, not read";
      ok = false;
      break;
    }
    text.append(block, got);
  }
  if (ok && std::ferror(file) != 0) {
    error = "cannot read it";
    ok = false;
  }
  std::fclose(file);
  if (!ok) text.clear();
  return ok;
}

bool write_whole_file(const char* path, std::string_view text, std::string& error) {
  static AtomicFile file;  // its buffer is big; writes run one at a time on the user-interface thread
  atomic_begin(file, path);
  atomic_write(file, text.data(), text.size());
  if (atomic_finish(file)) return true;
  error = std::string("cannot be written: ") + atomic_reason(file);
  return false;
}
