// "Загрузить файл" and "Сохранить как..." for the files of other infrared
// tools: lircd.conf, Pronto Hex, Flipper and mode2.
#pragma once

#include "formats/format_codec.h"
#include "windowing/window.h"

enum class ImportOutcome {
  NotInterchange,  // the content is no interchange format: the caller loads it as a remote file
  Imported,        // the file's remote is now the remote being worked on
  Refused,         // reported in the log; the remote is exactly as it was
};

// Recognises the file by its content and imports it into the window's fields
// and the ButtonTable, asking which remote when it holds several. A file that
// cannot be opened is left to the remote file's loader, which reports it.
ImportOutcome import_interchange(const char* path, Window& window);

// Writes the window's remote (its header fields and the ButtonTable) to path in
// codec's format; the outcome is one log line, and one more for each button
// left out. True when the file was written.
bool export_interchange(const char* path, const FormatCodec& codec, Window& window);
