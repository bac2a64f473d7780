// The signal analysis: from one polarity-normalised capture in the SampleBuffer
// (0 light, 128 dark) to a learned key with its Filler, DataClock and repeat
// key, which the caller shows.
#pragma once

#include <cstdint>

#include "capture/analysis_report.h"
#include "capture/key_selection.h"
#include "capture/learn_result.h"
#include "model/settings.h"

inline constexpr char kLearnedButtonName[] = "New IR key";
inline constexpr double kNoFillCarrierHz = 40000.0;       // reported when the receiver demodulates
inline constexpr std::int32_t kNoFillCarrierPeriod = 10;  // samples, for carrier removal
inline constexpr std::int32_t kBurstJoinPeriods = 6;      // pulse starts this many periods apart still join

// What the analysis reads besides the sample store, its rate and the clock
// estimates: the analysis settings, and the prefix and suffix that a key is
// expanded with.
struct AnalysisInputs {
  const Settings& settings;
  const KeyAffixes& affixes;
};

// Estimates the carrier, removes it, estimates the bit clock and selects the
// key; the result holds the key when one is found, and report is rewritten
// with what the analysis found. Beyond these, only the stores the analysis
// keeps by design outlive the call: key_text and repeat_key_text, the
// Bitstream and PacketSet, and the clock estimates.
LearnResult analyse_capture(const AnalysisInputs& inputs, AnalysisReport& report);

// Rewrites the SampleBuffer in place into its envelope, with samples_per_period
// as the carrier period: the pulses of each burst join into one light run.
void remove_carrier();

// samples_per_second truncated toward zero to whole samples per second.
std::int32_t whole_samples_per_second();
