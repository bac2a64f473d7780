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

  static TimingSequence sequence;
  char error[48];  // shorter than some messages, so that cutting them is tried too
  std::memset(error, 'x', sizeof error);
  if (!read_mode2(path.c_str(), sequence, error, sizeof error)) {
    FUZZ_CHECK(sequence.count() == 0);
    FUZZ_CHECK(fuzz::terminated_within(error, sizeof error) && error[0] != '\0');
    return 0;
  }
  FUZZ_CHECK(sequence.count() <= kMaxTimings);
  for (std::uint32_t i = 0; i < sequence.count(); ++i) FUZZ_CHECK(sequence.durations_us[i] > 0);

  FUZZ_CHECK(write_mode2(written.c_str(), sequence, error, sizeof error));
  static TimingSequence again;
  FUZZ_CHECK(read_mode2(written.c_str(), again, error, sizeof error));
  FUZZ_CHECK(again.durations_us == sequence.durations_us);
  return 0;
}
