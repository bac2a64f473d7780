/*
 * Looks up a format in the kFormatCodecs table by name or by content, and moves whole files
 * between disk and memory. Both lookups walk the table in order and return a pointer into it, so
 * the first codec that accepts wins. Reading and writing report failure through the returned
 * Result or Status, without the path.
 */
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

Result<std::string> read_whole_file(const char* path) {
  const std::string too_large =
      "larger than " + std::to_string(kMaxInterchangeFileBytes / (1024 * 1024)) + " MB, not read";
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) {
    const int reason = errno;
    if (reason == kFileTooLarge) return fail(ErrorKind::Capacity, too_large);
    return fail(reason == ENOENT ? ErrorKind::NotFound : ErrorKind::Io, "cannot open: " + reading_failure_text(reason));
  }
  std::string text;
  char block[65536];
  Status read;
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    // Checked before appending, so text never outgrows the limit even if the file does while being
    // read; exactly 4 MB still passes.
    if (text.size() + got > kMaxInterchangeFileBytes) {
      read = fail(ErrorKind::Capacity, too_large);
      break;
    }
    text.append(block, got);
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart. An earlier
  // capacity failure is kept.
  if (read && std::ferror(file) != 0) read = fail(ErrorKind::Io, "cannot read it");
  std::fclose(file);
  if (!read) return read.error();
  return text;
}

Status write_whole_file(const char* path, std::string_view text) {
  static AtomicFile file;  // its buffer is big; writes run one at a time on the user-interface thread
  atomic_begin(file, path);
  atomic_write(file, text.data(), text.size());
  if (atomic_finish(file)) return {};
  return fail(ErrorKind::Io, std::string("cannot be written: ") + atomic_reason(file));
}
