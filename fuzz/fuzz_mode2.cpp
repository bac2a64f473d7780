// Reading any bytes as a mode2 file: a sequence within its capacity that
// starts with a mark and holds no zero, or an error and nothing; and what is
// read writes and reads back the same.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "signal/mode2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::scratch_path("in.mode2");
  static const std::string written = fuzz::scratch_path("out.mode2");
  fuzz::write_file(path, data, size);

  const Result<TimingSequence> read = load_mode2(path);
  if (!read) {
    FUZZ_CHECK(!read.message().empty() && read.message().find('\n') == std::string::npos);
    return 0;
  }
  const TimingSequence& sequence = *read;
  FUZZ_CHECK(sequence.count() <= kMaxTimings);
  for (std::uint32_t i = 0; i < sequence.count(); ++i) FUZZ_CHECK(sequence.durations_us[i] > 0);

  FUZZ_CHECK(save_mode2(written, sequence).ok());
  const Result<TimingSequence> again = load_mode2(written);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again->count() == sequence.count());
  FUZZ_CHECK(again->durations_us == sequence.durations_us);
  return 0;
}
