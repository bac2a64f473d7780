#include "irp/generic_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "irp/protocol_engine.h"

namespace {

// Durations within this ratio of each other are one kind (a cluster); a
// larger step between two sorted durations starts the next kind.
constexpr double kClusterRatio = 1.4;
// A first mark or space this many times the longest of its kind after it is a lead.
constexpr double kLeadRatio = 1.6;
// Bi-phase: the long durations are twice the short ones, within this.
constexpr double kBiPhaseLeast = 1.6, kBiPhaseMost = 2.4;
// What the IRP text must send back: each duration within max(10 %, 50 us).
constexpr double kRenderTolerance = 0.10;
constexpr double kRenderSlackUs = 50;
// Bits per field of the IRP text (a field holds at most 63).
constexpr int kFieldBits = 32;

// Pieces of text appended one by one, which GCC 12 at -O3 does not mistake
// for an overlapping copy as it does a chain of "+".
template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out.append(parts), ...);
  return out;
}

struct Clusters {
  std::vector<double> means;  // ascending
  std::vector<int> of;        // the cluster of each value, in the values' order
};

Clusters cluster(const std::vector<std::uint32_t>& values) {
  Clusters out;
  out.of.assign(values.size(), 0);
  if (values.empty()) return out;
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  double sum = 0;
  int count = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::uint32_t value = values[order[k]];
    if (k > 0 && value > values[order[k - 1]] * kClusterRatio) {
      out.means.push_back(sum / count);
      sum = 0;
      count = 0;
    }
    sum += value;
    ++count;
    out.of[order[k]] = static_cast<int>(out.means.size());
  }
  out.means.push_back(sum / count);
  return out;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::max(value, 0.01));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

class PartWriter {
 public:
  explicit PartWriter(double unit_us) : unit_(unit_us) {}

  std::string units(double us) const { return number_text(us / unit_); }
  std::string mark(double us) const { return units(us); }
  std::string space(double us) const { return concat("-", units(us)); }
  std::string gap(double us) const { return concat("-", number_text(us / 1000), "m"); }

  static std::string fields(const std::vector<std::uint8_t>& bits, std::size_t first) {
    std::string out;
    for (std::size_t at = first; at < bits.size(); at += kFieldBits) {
      const std::size_t count = std::min<std::size_t>(kFieldBits, bits.size() - at);
      std::uint64_t value = 0;
      for (std::size_t j = 0; j < count; ++j) value |= static_cast<std::uint64_t>(bits[at + j]) << j;
      char text[40];
      std::snprintf(text, sizeof text, "%s0x%llX:%zu", out.empty() ? "" : ",", static_cast<unsigned long long>(value),
                    count);
      out += text;
    }
    return out;
  }

 private:
  double unit_;
};

void join(std::string& items, const std::string& item) {
  if (item.empty()) return;
  if (!items.empty()) items += ",";
  items += item;
}

std::string irregular_items(const std::vector<std::uint32_t>& entries, std::uint32_t gap_us, const PartWriter& w) {
  std::string items;
  for (std::size_t i = 0; i < entries.size(); ++i) join(items, i % 2 == 0 ? w.mark(entries[i]) : w.space(entries[i]));
  if (gap_us > 0) join(items, w.gap(gap_us));
  return items;
}

// entries: the part's marks and spaces, first and last a mark.
void classify(const std::vector<std::uint32_t>& entries, GenericPart& part, const PartWriter& w) {
  part.modulation = Modulation::Irregular;
  part.irp = irregular_items(entries, part.gap_us, w);
  const std::size_t n = entries.size();
  if (n < 5) return;
  std::size_t start = 0;
  {
    std::uint32_t longest[2] = {0, 0};  // of the marks, of the spaces after the first pair
    for (std::size_t i = 2; i < n; ++i) longest[i % 2] = std::max(longest[i % 2], entries[i]);
    if (entries[0] > kLeadRatio * longest[0] || entries[1] > kLeadRatio * longest[1]) {
      part.lead_mark_us = entries[0];
      part.lead_space_us = entries[1];
      start = 2;
    }
  }
  const std::vector<std::uint32_t> data(entries.begin() + static_cast<std::ptrdiff_t>(start), entries.end());
  const std::size_t pairs = (data.size() - 1) / 2;
  if (pairs == 0) return;
  std::vector<std::uint32_t> marks, spaces;
  for (std::size_t k = 0; k < pairs; ++k) {
    marks.push_back(data[2 * k]);
    spaces.push_back(data[2 * k + 1]);
  }
  const std::uint32_t last = data.back();
  const Clusters cm = cluster(marks);
  const Clusters cs = cluster(spaces);
  const Clusters ca = cluster(data);
  part.unit_us = ca.means.front();
  std::string lead;
  if (start == 2) lead = concat(w.mark(part.lead_mark_us), ",", w.space(part.lead_space_us));
  // The mean of the spaces that follow the marks of one kind.
  const auto spaces_after = [&](int mark_kind) {
    double sum = 0;
    int count = 0;
    for (std::size_t k = 0; k < pairs; ++k)
      if (cm.of[k] == mark_kind) sum += spaces[k], ++count;
    return count > 0 ? sum / count : 0.0;
  };
  std::string bitspec;
  std::string tail;
  part.bits.clear();
  const std::size_t marks_clusters = cm.means.size(), spaces_clusters = cs.means.size();
  if (marks_clusters == 1 && spaces_clusters <= 2) {
    part.modulation = Modulation::PulseDistance;
    const double s0 = cs.means.front();
    const double s1 = spaces_clusters == 2 ? cs.means.back() : 3 * s0;
    for (int c : cs.of) part.bits.push_back(static_cast<std::uint8_t>(spaces_clusters == 2 && c == 1));
    bitspec = concat("<", w.mark(cm.means[0]), ",", w.space(s0), "|", w.mark(cm.means[0]), ",", w.space(s1), ">");
    part.trailer_us = last;
    tail = w.mark(last);
  } else if (marks_clusters == 2 && spaces_clusters == 1 && last > cm.means[0] / kClusterRatio &&
             last < cm.means[1] * kClusterRatio) {
    part.modulation = Modulation::PulseWidth;
    for (int c : cm.of) part.bits.push_back(static_cast<std::uint8_t>(c == 1));
    const bool last_is_long = std::fabs(last - cm.means[1]) < std::fabs(last - cm.means[0]);
    part.bits.push_back(static_cast<std::uint8_t>(last_is_long));
    const double s = cs.means[0];
    bitspec = concat("<", w.mark(cm.means[0]), ",", w.space(s), "|", w.mark(cm.means[1]), ",", w.space(s), ">");
    // The last bit's space is part of the gap after it.
    if (part.gap_us > 0) part.gap_us = static_cast<std::uint32_t>(std::max(0.0, part.gap_us - s));
  } else if (marks_clusters == 2 && spaces_clusters == 2) {
    bool paired = true;
    for (std::size_t k = 0; k < pairs; ++k) paired = paired && cm.of[k] != cs.of[k];
    if (paired) {
      part.modulation = Modulation::PulseDistanceWidth;
      for (int c : cm.of) part.bits.push_back(static_cast<std::uint8_t>(c == 1));
      const double s_after_short = spaces_after(0);
      const double s_after_long = spaces_after(1);
      bitspec = concat("<", w.mark(cm.means[0]), ",", w.space(s_after_short), "|", w.mark(cm.means[1]), ",",
                       w.space(s_after_long), ">");
      part.trailer_us = last;
      tail = w.mark(last);
    }
  }
  if (part.modulation == Modulation::Irregular && ca.means.size() <= 2) {
    const double u = ca.means.front();
    const double ratio = ca.means.size() == 2 ? ca.means.back() / u : 2;
    if (ratio >= kBiPhaseLeast && ratio <= kBiPhaseMost) {
      // The press as half-bit levels, light first.
      std::vector<std::uint8_t> halves;
      for (std::size_t i = 0; i < data.size(); ++i)
        for (int h = 0; h < (ca.of[i] == 1 ? 2 : 1); ++h) halves.push_back(static_cast<std::uint8_t>(i % 2 == 0));
      // Bits pair the halves from the first on; or, where that fails, from a
      // space half that falls in the pause before the part, whose mark half
      // the text then sends alone. A last mark half takes its space from the pause after.
      bool from_pause = false;
      bool padded = false;
      std::vector<std::uint8_t> levels;
      const auto pairs_valid = [&](bool before) {
        levels = halves;
        if (before) levels.insert(levels.begin(), 0);
        padded = levels.size() % 2 == 1;
        if (padded) levels.push_back(0);
        for (std::size_t k = 0; k + 1 < levels.size(); k += 2)
          if (levels[k] == levels[k + 1]) return false;
        return true;
      };
      bool valid = pairs_valid(false);
      if (!valid) {
        from_pause = true;
        valid = pairs_valid(true);
      }
      if (valid) {
        part.modulation = Modulation::BiPhase;
        part.unit_us = u;
        for (std::size_t k = 0; k + 1 < levels.size(); k += 2) part.bits.push_back(levels[k] == 0 ? 1 : 0);
        bitspec = concat("<", w.mark(u), ",", w.space(u), "|", w.space(u), ",", w.mark(u), ">");
        if (from_pause) join(lead, w.mark(u));
        if (part.gap_us > 0 && padded) part.gap_us = static_cast<std::uint32_t>(std::max(0.0, part.gap_us - u));
        std::string items = lead;
        join(items, PartWriter::fields(part.bits, from_pause ? 1 : 0));
        if (part.gap_us > 0) join(items, w.gap(part.gap_us));
        part.irp = concat(bitspec, "(", items, ")");
        return;
      }
    }
  }
  if (part.modulation == Modulation::Irregular) {
    part.lead_mark_us = part.lead_space_us = 0;
    part.bits.clear();
    return;
  }
  std::string items = lead;
  join(items, PartWriter::fields(part.bits, 0));
  join(items, tail);
  if (part.gap_us > 0) join(items, w.gap(part.gap_us));
  part.irp = concat(bitspec, "(", items, ")");
}

std::string carrier_text(double carrier_hz) { return concat(number_text(carrier_hz / 1000), "k"); }

std::string whole_irp(double carrier_hz, double unit_us, const std::vector<const GenericPart*>& parts) {
  std::string items;
  for (const GenericPart* part : parts) join(items, part->irp);
  return concat("{", carrier_hz > 0 ? carrier_text(carrier_hz) : std::string("0k"), ",", number_text(unit_us), "}(",
                items, ")");
}

// The text sends the entries back, each within the tolerance.
bool renders_back(const std::string& irp, const std::vector<std::uint32_t>& expected) {
  static Signal rendered;
  if (!encode_irp(irp, ProtocolParameters{}, rendered)) return false;
  const auto got = timing_entries(rendered.intro);
  if (got.size() != expected.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const double allowed = std::max(kRenderTolerance * expected[i], kRenderSlackUs);
    if (std::fabs(static_cast<double>(got[i]) - expected[i]) > allowed) return false;
  }
  return true;
}

}  // namespace

const char* modulation_name(Modulation modulation) {
  switch (modulation) {
    case Modulation::PulseDistance: return "pulse distance";
    case Modulation::PulseWidth: return "pulse width";
    case Modulation::PulseDistanceWidth: return "pulse distance-width";
    case Modulation::BiPhase: return "bi-phase";
    case Modulation::Irregular: return "irregular";
  }
  return "irregular";
}

bool analyse_generic(std::span<const std::uint32_t> durations_us, double carrier_hz, GenericDecoding& out) {
  out = GenericDecoding{};
  out.carrier_hz = carrier_hz;
  if (durations_us.empty()) return false;
  // The parts: marks and spaces up to each long pause, and that pause.
  std::vector<std::vector<std::uint32_t>> entries(1);
  std::vector<std::uint32_t> pauses;
  for (std::size_t i = 0; i < durations_us.size(); ++i) {
    const std::uint32_t d = std::max<std::uint32_t>(durations_us[i], 1);
    const bool last = i + 1 == durations_us.size();
    if (i % 2 == 1 && (d >= kGenericPartGapUs || last)) {
      pauses.push_back(d);
      if (!last) entries.emplace_back();
      continue;
    }
    entries.back().push_back(d);
  }
  if (pauses.size() < entries.size()) pauses.push_back(0);
  out.parts.resize(entries.size());
  // The text's unit: the shortest kind of duration in the first part.
  out.unit_us = cluster(entries.front()).means.front();
  const PartWriter writer(out.unit_us);
  std::vector<const GenericPart*> all;
  for (std::size_t p = 0; p < out.parts.size(); ++p) {
    GenericPart& part = out.parts[p];
    part.gap_us = pauses[p];
    classify(entries[p], part, writer);
    // The part's own text must send its entries and the pause after them.
    std::vector<std::uint32_t> sent = entries[p];
    if (pauses[p] > 0) sent.push_back(pauses[p]);
    if (part.modulation != Modulation::Irregular && !renders_back(whole_irp(carrier_hz, out.unit_us, {&part}), sent)) {
      part = GenericPart{};
      part.gap_us = pauses[p];
      part.irp = irregular_items(entries[p], pauses[p], writer);
    }
    all.push_back(&part);
  }
  out.irp = whole_irp(carrier_hz, out.unit_us, all);
  return true;
}

std::string bit_bytes(const std::vector<std::uint8_t>& bits, bool msb_first) {
  std::string out;
  for (std::size_t at = 0; at < bits.size(); at += 8) {
    unsigned byte = 0;
    for (std::size_t j = 0; j < 8 && at + j < bits.size(); ++j)
      if (bits[at + j] != 0) byte |= msb_first ? 0x80u >> j : 1u << j;
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    if (!out.empty()) out += " ";
    out += text;
  }
  return out;
}

std::string format_generic(const GenericDecoding& decoding) {
  std::string out;
  for (const GenericPart& part : decoding.parts) {
    if (!out.empty()) out += "; ";
    out += modulation_name(part.modulation);
    char text[96];
    if (part.lead_mark_us > 0) {
      std::snprintf(text, sizeof text, ", lead +%u -%u", part.lead_mark_us, part.lead_space_us);
      out += text;
    }
    if (part.trailer_us > 0) {
      std::snprintf(text, sizeof text, ", trailer +%u", part.trailer_us);
      out += text;
    }
    if (!part.bits.empty()) {
      std::snprintf(text, sizeof text, ", %zu bits", part.bits.size());
      out += text;
      out.append(", lsb ").append(bit_bytes(part.bits, false)).append(", msb ").append(bit_bytes(part.bits, true));
    }
  }
  out.append("; IRP ").append(decoding.irp);
  return out;
}

std::string generic_layout(const GenericDecoding& decoding) {
  std::string out;
  for (const GenericPart& part : decoding.parts) {
    if (!out.empty()) out += " + ";
    out += modulation_name(part.modulation);
    if (part.modulation != Modulation::Irregular) out.append(" ").append(std::to_string(part.bits.size()));
  }
  return out.append(" bits");
}

std::string differing_bits(const std::vector<const GenericDecoding*>& decodings) {
  std::string out;
  if (decodings.empty()) return out;
  const GenericDecoding& first = *decodings.front();
  for (std::size_t p = 0; p < first.parts.size(); ++p) {
    std::vector<std::size_t> differ;
    for (std::size_t b = 0; b < first.parts[p].bits.size(); ++b)
      for (const GenericDecoding* other : decodings)
        if (p < other->parts.size() && b < other->parts[p].bits.size() &&
            other->parts[p].bits[b] != first.parts[p].bits[b]) {
          differ.push_back(b);
          break;
        }
    if (differ.empty()) continue;
    // Runs of neighbouring bits as "8-11".
    std::string bits;
    for (std::size_t i = 0; i < differ.size();) {
      std::size_t j = i;
      while (j + 1 < differ.size() && differ[j + 1] == differ[j] + 1) ++j;
      if (!bits.empty()) bits += ", ";
      bits += std::to_string(differ[i]);
      if (j > i) bits.append("-").append(std::to_string(differ[j]));
      i = j + 1;
    }
    if (!out.empty()) out += "; ";
    out.append("part ").append(std::to_string(p + 1)).append(differ.size() == 1 ? " bit " : " bits ").append(bits);
  }
  return out;
}

std::string format_generic_briefly(const GenericDecoding& decoding) {
  constexpr std::size_t kBriefBytes = 8;
  if (decoding.parts.empty()) return "";
  const GenericPart& part = decoding.parts.front();
  std::string out = modulation_name(part.modulation);
  if (!part.bits.empty()) {
    const std::size_t shown = std::min(part.bits.size(), kBriefBytes * 8);
    out.append(", ").append(std::to_string(part.bits.size())).append(" bits, lsb ");
    out.append(bit_bytes(std::vector<std::uint8_t>(part.bits.begin(), part.bits.begin() + static_cast<std::ptrdiff_t>(shown)), false));
    if (shown < part.bits.size()) out += " ...";
  }
  if (decoding.parts.size() > 1) out.append(" + ").append(std::to_string(decoding.parts.size() - 1)).append(decoding.parts.size() == 2 ? " part" : " parts");
  return out;
}
