// What an analysis found, for those who look at it afterwards (the signal
// view, the command line): where the frames lay in the capture, which
// became the key and the repeat key, and how the learned code compares with
// what was captured.
#pragma once

#include <cstdint>

#include "model/sample_store.h"
#include "signal/compare.h"

inline constexpr std::int32_t kReportedFrameCapacity = 512;

// One frame of the capture: its first light sample, the sample after its last
// light sample, and where the next frame begins (its gap runs up to there).
struct CapturedFrame {
  std::uint32_t first_sample;
  std::uint32_t end_sample;
  std::uint32_t next_start;
  std::int32_t group;  // frames of one group are the same frame sent again
};

struct AnalysisReport {
  bool analysed;             // an analysis filled this report
  bool adaptive;             // it was the adaptive one
  float samples_per_second;  // the capture's rate
  double samples_per_bit;    // the learned bit length, 0 when none was found
  std::int32_t frame_count;  // frames beyond the capacity are not reported
  CapturedFrame frames[kReportedFrameCapacity];
  std::int32_t key_frame;     // index into frames, -1 when none
  std::int32_t repeat_frame;  // -1 when the key has no repeat key
  bool key_learned;           // a button was added
  bool self_checked;          // the adaptive analysis compared code and capture
  TimingDeviation self_check;
  bool self_check_failed;     // the learned button will probably not work
};

// One capture as its caller keeps it for those who look at it afterwards: the
// report, the capture as it was before the analysis rewrote the sample store
// into its envelope, polarity normalised (0 light, 128 dark), and the envelope
// the analysis left, carrier removed (0 light, 128 dark); count samples of
// each are valid. About 2 MiB: its owner keeps it in static storage, never on
// the capture worker's small stack, and a playback overwriting the sample
// store leaves it as it is.
struct CaptureRecord {
  AnalysisReport report;
  std::uint32_t count;
  std::uint8_t samples[kSampleCapacity];
  std::uint8_t envelope[kSampleCapacity];
};
