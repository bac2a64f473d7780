// Parsing any text as IRP: a message of one line, or a protocol whose names,
// streams and bitspecs keep within their bounds; a parsed protocol is then cut
// into its intro, repeat and ending, compiled for decoding, rendered with each
// parameter at the edges of its range and at a value from the input, and the
// rendering decoded, all without a fault and within the capacities.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "irp/irp_decode.h"
#include "irp/irp_model.h"
#include "irp/irp_render.h"
#include "irp/irp_walk.h"

namespace {

constexpr std::size_t kLongestText = 4096;

void render_and_decode(const irp::Protocol& protocol, const irp::Sections& sections, const irp::DecodePlan* plan,
                       const irp::Values& given) {
  static TimingSequence rendered[3];
  irp::Values values = given;
  const irp::Section* parts[3] = {&sections.intro, &sections.repeat, &sections.ending};
  static std::uint32_t joined[3 * kMaxTimings];
  std::size_t count = 0;
  for (int s = 0; s < 3; ++s) {
    const Status section = irp::render_section(protocol, *parts[s], static_cast<irp::Mode>(s), values, rendered[s]);
    if (!section) {
      FUZZ_CHECK(!section.message().empty());
      return;
    }
    FUZZ_CHECK(rendered[s].count() <= irp::kMaxRenderedTimings);
    for (std::uint32_t i = 0; i < rendered[s].count(); ++i) FUZZ_CHECK(rendered[s].durations_us[i] > 0);
    if (count % 2 == 1 && rendered[s].count() > 0) joined[count++] = 100000;
    for (std::uint32_t i = 0; i < rendered[s].count() && count < sizeof joined / sizeof joined[0]; ++i)
      joined[count++] = rendered[s].durations_us[i];
  }
  if (plan == nullptr || count == 0) return;
  irp::RunResult run{};
  irp::forget_matches();
  if (irp::decode_run(protocol, *plan, {joined, count}, 0, run)) {
    FUZZ_CHECK(run.frames > 0 && run.end <= count);
    for (int v : protocol.parameters) {
      const irp::Variable& parameter = protocol.variables[static_cast<std::size_t>(v)];
      FUZZ_CHECK(run.values.value[v] >= parameter.min && run.values.value[v] <= parameter.max);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLongestText) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static irp::Protocol protocol;
  Result<irp::Protocol> parsed = irp::parse_irp(text);
  if (!parsed) {
    FUZZ_CHECK(!parsed.message().empty() && parsed.message().find('\n') == std::string::npos);
    return 0;
  }
  protocol = std::move(*parsed);
  FUZZ_CHECK(protocol.variables.size() <= static_cast<std::size_t>(irp::kMaxVariables));
  FUZZ_CHECK(protocol.body >= 0 && protocol.unit_us > 0);
  for (const irp::BitSpec& bitspec : protocol.bitspecs)
    FUZZ_CHECK(bitspec.entries.size() == std::size_t{1} << bitspec.bits_per_symbol);

  static irp::Sections sections;
  Result<irp::Sections> split = irp::split_sections(protocol);
  if (!split) return 0;
  sections = std::move(*split);
  static irp::DecodePlan plan;
  Result<irp::DecodePlan> built = irp::build_decode_plan(protocol, sections);
  const bool decodable = built.ok();
  if (decodable) plan = std::move(*built);

  // The parameters at their lowest, at their highest, and at what the input's length makes of them.
  for (int choice = 0; choice < 3; ++choice) {
    irp::Values values{};
    for (int v : protocol.parameters) {
      const irp::Variable& parameter = protocol.variables[static_cast<std::size_t>(v)];
      // In unsigned arithmetic: a range may span the whole of int64_t.
      const std::uint64_t span = static_cast<std::uint64_t>(parameter.max) - static_cast<std::uint64_t>(parameter.min);
      const std::uint64_t offset = span == UINT64_MAX ? size : size % (span + 1);
      const std::int64_t value = choice == 0   ? parameter.min
                                 : choice == 1 ? parameter.max
                                               : static_cast<std::int64_t>(static_cast<std::uint64_t>(parameter.min) + offset);
      irp::set_value(values, v, value);
    }
    render_and_decode(protocol, sections, decodable ? &plan : nullptr, values);
  }
  return 0;
}
