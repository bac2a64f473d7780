// Reading any bytes as a IRDB CSV file: an error naming the place, or buttons
// within every capacity that code into a remote and write and read back.
#include "formats/format_codec.h"
#include "signal_file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FormatCodec& codec = *find_codec("irdb");
  fuzz::check_reader(codec, data, size);
  return 0;
}
