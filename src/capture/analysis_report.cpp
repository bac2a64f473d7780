#include "capture/analysis_report.h"

AnalysisReport analysis_report;
std::uint8_t CapturedSamples[kSampleCapacity];
std::uint32_t captured_count;
std::uint8_t CapturedEnvelope[kSampleCapacity];
