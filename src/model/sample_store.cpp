#include "model/sample_store.h"

std::uint8_t SampleBuffer[kSampleCapacity];
std::uint32_t sample_count = 0;
float samples_per_second = 0.0f;
