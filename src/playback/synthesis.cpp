#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "model/dump_file.h"
#include "model/sample_store.h"
#include "playback/playback.h"

namespace {

// The widest store the marks' copies may use (limit_synthesis_stores).
int widest_store = 64;

// A zero Filler or DataClock (an empty field) divides as IEEE arithmetic does,
// to an infinity (NaN for 0/0), spelled out so that no build mode makes it undefined.
double divide_by_field(double numerator, std::int32_t denominator) {
  if (denominator != 0) return numerator / denominator;
  if (numerator > 0) return std::numeric_limits<double>::infinity();
  if (numerator < 0) return -std::numeric_limits<double>::infinity();
  return std::numeric_limits<double>::quiet_NaN();
}

// d - trunc(B) + 1 overflows a 32-bit counter only for a negative bit length
// (a DataClock above 2^31 read back as negative); it then stays at the top.
std::int32_t next_bit_counter(std::int32_t samples_in_bit, double bit_length) {
  const double next = samples_in_bit - std::trunc(bit_length) + 1.0;
  if (next >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(next);
}

void write_reconstruction_dump() {
  write_dump("ir_data.reconstruct.raw", SampleBuffer, std::min(sample_count, kSampleCapacity));
}

// The synthesis as it is defined, one sample at a time.
void synthesize_by_sample(const char* bit, float phase_span, std::int32_t data_clock) {
  double phase = 0.0;
  std::int32_t samples_in_bit = 0;
  while (sample_count < kSampleCapacity && *bit != '\0') {
    phase += 1.0;
    const bool active = *bit == '1' && phase <= phase_span * 0.5;
    SampleBuffer[sample_count] = active ? kLight : kDark;
    ++sample_count;
    if (phase >= phase_span) phase -= phase_span;
    phase += 1.0;
    const double bit_length = divide_by_field(samples_per_second, data_clock);
    if (samples_in_bit >= bit_length) {
      ++bit;
      samples_in_bit = next_bit_counter(samples_in_bit, bit_length);
    } else {
      ++samples_in_bit;
    }
  }
}

// The same waveform a run of samples at a time, for a phase span of 2 or more
// and a bit length of 1 or more, where the loop above spends most of its time.
// Sample k of a call (k = 0, 1, ...) meets the phase 1 + 2k less the spans that
// wrapped before it; with a span of at least 2 one wrap per sample always
// suffices, so sample k >= 1 lies in carrier period m = floor((2k - 1) / span)
// and is light while 1 + 2k <= m * span + span / 2, that is while its residue
// (2k - 1) mod span is at most span / 2 - 2; sample 0 is light. The
// accumulator's every value is a whole multiple of the float span's lowest
// bit and far within a double's 53 bits, so its steps are exact; counted in
// those units, the residues are exact integers here. Whether a sample of a
// mark is light thus depends on its index in the call alone, and the samples
// from k on depend on k's residue alone, which each sample advances by 2.

// A span this long never wraps within one buffer, and half of it lies past the
// phase of its last sample: a mark is light throughout.
constexpr float kUnbrokenSpan = 8388608.0f;  // 2^23

// A mark is laid a piece of up to 64 samples at a time (a bit's samples when
// a bit has no more), each copied from the one of a call's carrier rows that
// its first sample's residue selects; the row is dark past the piece. Along
// the residues each of a piece's samples turns dark once and light once, so
// at most 129 rows cover every residue.
constexpr std::int64_t kPieceSamples = 64;
constexpr std::int64_t kBlockSamples = 16;  // one 16-byte store
constexpr std::size_t kMaxRows = 2 * kPieceSamples + 1;
// A residue's row is found from the grid cell it falls in, whose first row
// seldom lies more than a row or two before it.
constexpr std::size_t kGridCells = 1024;
constexpr int kGridShift = 32;

constexpr std::uint8_t kDarkBlock[kBlockSamples] = {kDark, kDark, kDark, kDark, kDark, kDark, kDark, kDark,
                                                    kDark, kDark, kDark, kDark, kDark, kDark, kDark, kDark};

// The carrier rows of the call being laid out: the synthesis's static work
// space, rebuilt by each call (the sample store it writes to is single as well).
struct CarrierRows {
  std::int64_t row_start[kMaxRows + 1];  // the first residue of each row; after the last, the span
  struct GridCell {
    std::uint32_t first_row;
    std::uint32_t next_row_start;  // the start of the row after the first: below it, a residue is in the first
  };
  GridCell grid[kGridCells];
  alignas(64) std::uint8_t row[kMaxRows][kPieceSamples];
};
CarrierRows carrier_rows;

constexpr std::size_t kBlockBits = 64;

// Bit i of the result is set when bits[i] is '1', for i below count (at most 64).
std::uint64_t mark_mask(const char* bits, std::size_t count) {
  std::uint64_t marks = 0;
#if defined(__SSE2__)
  if (count == kBlockBits) {
    const __m128i one = _mm_set1_epi8('1');
    for (std::size_t i = 0; i < kBlockBits; i += 16) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + i));
      const auto found = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, one)));
      marks |= std::uint64_t{found} << i;
    }
    return marks;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) marks |= std::uint64_t{bits[i] == '1'} << i;
  return marks;
}

// Samples are made dark this many at a time just ahead of the marks laid over
// them, so that a mark's stores find them still in the cache.
constexpr std::int64_t kDarkAhead = 8192;

// The waveform of one call, laid in order: each mark copied whole, and dark
// between the marks.
class CallLayer {
 public:
  // The call's samples are call[0..length - 1]; no store reaches past them.
  // piece: samples laid by one copy, 1 to 64. With dark_ahead the samples
  // are made dark a stretch at a time ahead of the marks (for marks too short
  // to darken the space before each), else the space before each mark.
  CallLayer(float span, std::uint8_t* call, std::int64_t length, std::int64_t piece, bool dark_ahead)
      : call_(call), length_(length), piece_(piece), dark_ahead_(dark_ahead) {
    if (!(span < kUnbrokenSpan)) return;
    // span = mantissa * 2^(exponent - 24) with a mantissa of 24 bits, so in
    // units of 2^(exponent - 25) the span is 2 * mantissa.
    int exponent = 0;
    const float fraction = std::frexp(span, &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 24));
    one_ = std::int64_t{1} << (25 - exponent);
    span_ = 2 * mantissa;
    last_light_ = span_ / 2 - 2 * one_;
    inverse_span_ = 1.0 / static_cast<double>(span_);
    piece_step_ = 2 * piece_ * one_ % span_;
    grid_scale_ = (static_cast<std::int64_t>(kGridCells) << kGridShift) / span_;
    unbroken_ = false;
    build_rows();
  }

  // A mark over first..last - 1 (first < last <= length), after any laid before it.
  void mark(std::int64_t first, std::int64_t last) {
    if (!dark_ahead_)
      darken(first);
    else if (dark_end_ < last + kBlockSamples)
      darken(std::max(last + kBlockSamples, dark_end_ + kDarkAhead));
    lay_mark(first, last);
    if (!dark_ahead_) dark_end_ = last;
  }

  // The marks among bits[from..to - 1], bits of samples each (a piece),
  // bit from beginning at sample start (1 or more): each mark bit is one
  // piece, found by its residue without regard to the bits around it, whose
  // dark part covers what it copies past the bit.
  void short_bit_marks(const char* bits, std::size_t from, std::size_t to, std::int64_t start,
                       std::int64_t samples) {
    // The bits whose blocks (reaching less than a block past the bit) stay within the call.
    const std::int64_t roomy = std::max<std::int64_t>((length_ - kBlockSamples - start) / samples, 0);
    const std::size_t roomy_end = std::min(to, from + static_cast<std::size_t>(roomy));
    // What i bits advance the residue by, for i within a block and for a whole block.
    std::int64_t steps[kBlockBits + 1];
    const std::int64_t bit_step = 2 * samples * one_ % span_;
    steps[0] = 0;
    for (std::size_t i = 1; i <= kBlockBits; ++i) {
      steps[i] = steps[i - 1] + bit_step;
      if (steps[i] >= span_) steps[i] -= span_;
    }
#if defined(__x86_64__)
    if (samples > kPieceSamples - kBlockSamples && widest_store >= 64 && __builtin_cpu_supports("avx512f")) {
      roomy_marks_widest(bits, from, roomy_end, start, samples, steps);
    } else if (widest_store >= 32 && __builtin_cpu_supports("avx2")) {
      roomy_marks_wide(bits, from, roomy_end, start, samples, steps);
    } else
#endif
    {
      roomy_marks<NarrowCopy>(bits, from, roomy_end, start, samples, steps);
    }
    for (std::size_t bit = roomy_end; bit < to; ++bit) {
      const std::int64_t k = start + static_cast<std::int64_t>(bit - from) * samples;
      if (bits[bit] == '1') mark(k, std::min(k + samples, length_));
    }
  }

  // The dark after the last mark.
  void finish() { darken(length_); }

 private:
  // The blocks of a carrier row that hold its first samples (1 to 64): 16 bytes
  // a store on any CPU, 32 where it has AVX2, 64 with AVX-512 (fewer stores a mark).
  struct NarrowCopy {
    static void copy(std::uint8_t* at, const std::uint8_t* row, std::int64_t samples) {
      copy_blocks(at, row, samples);
    }
  };
#if defined(__x86_64__)
  struct WideCopy {
    __attribute__((target("avx2"))) static void copy(std::uint8_t* at, const std::uint8_t* row,
                                                     std::int64_t samples) {
      // A 32-byte store only where it reaches less than a block past the samples.
      const std::int64_t pairs = (samples - 1) / (2 * kBlockSamples);  // 0 or 1 whole pairs of blocks
      const std::int64_t rest = samples - pairs * 2 * kBlockSamples;   // 1 to 32 samples after them
      if (pairs != 0) store_pair(at, row);
      const std::int64_t tail = pairs * 2 * kBlockSamples;
      if (rest > kBlockSamples)
        store_pair(at + tail, row + tail);
      else
        std::memcpy(at + tail, row + tail, kBlockSamples);
    }
    __attribute__((target("avx2"))) static void store_pair(std::uint8_t* at, const std::uint8_t* row) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_load_si256(reinterpret_cast<const __m256i*>(row)));
    }
  };
  // A whole row in one store, for bits of more than 48 samples (where it
  // reaches less than a block past the samples).
  struct WidestCopy {
    __attribute__((target("avx512f"))) static void copy(std::uint8_t* at, const std::uint8_t* row, std::int64_t) {
      _mm512_storeu_si512(at, _mm512_load_si512(row));
    }
  };
  __attribute__((target("avx2"))) void roomy_marks_wide(const char* bits, std::size_t from, std::size_t to,
                                                        std::int64_t start, std::int64_t samples,
                                                        const std::int64_t* steps) {
    roomy_marks<WideCopy>(bits, from, to, start, samples, steps);
  }
  __attribute__((target("avx512f"))) void roomy_marks_widest(const char* bits, std::size_t from, std::size_t to,
                                                             std::int64_t start, std::int64_t samples,
                                                             const std::int64_t* steps) {
    roomy_marks<WidestCopy>(bits, from, to, start, samples, steps);
  }
#endif

  // The mark bits among bits[from..to - 1], whose copies stay within the call.
  template <class Copy>
  [[gnu::always_inline]] void roomy_marks(const char* bits, std::size_t from, std::size_t to, std::int64_t start,
                                          std::int64_t samples, const std::int64_t* steps) {
    // Held apart from the members, which the compiler would reload after every
    // store of samples (a byte store may alias anything).
    const std::int64_t span = span_;
    const std::int64_t grid_scale = grid_scale_;
    std::int64_t block_residue = residue_of(start);
    for (std::size_t block = from; block < to; block += kBlockBits) {
      std::uint64_t marks = mark_mask(bits + block, std::min(kBlockBits, to - block));
      const std::int64_t block_start = start + static_cast<std::int64_t>(block - from) * samples;
      const std::int64_t block_reach = block_start + static_cast<std::int64_t>(kBlockBits) * samples + kBlockSamples;
      if (dark_end_ < block_reach) darken(std::max(block_reach, dark_end_ + kDarkAhead));
      std::uint8_t* const block_at = call_ + block_start;
      for (; marks != 0; marks &= marks - 1) {
        const int bit = std::countr_zero(marks);
        std::int64_t residue = block_residue + steps[bit];
        if (residue >= span) residue -= span;
        Copy::copy(block_at + bit * samples, row_of(residue, grid_scale), samples);
      }
      block_residue += steps[kBlockBits];
      if (block_residue >= span) block_residue -= span;
    }
  }

  // Every sample of first..last - 1, and perhaps dark ones up to a block after it.
  void lay_mark(std::int64_t first, std::int64_t last) {
    std::uint8_t* const call = call_;
    if (unbroken_) {
      std::memset(call + first, kLight, static_cast<std::size_t>(last - first));
      return;
    }
    const std::int64_t span = span_;
    std::int64_t residue = residue_of(first);
    std::int64_t k = first;
    for (; last - k > piece_; k += piece_) {
      copy_blocks(call + k, row_of(residue), piece_);
      residue += piece_step_;
      if (residue >= span) residue -= span;
    }
    if (last + kBlockSamples <= length_) {
      lay_last_piece(k, last, residue);
    } else {
      for (; k < last; ++k) {
        call[k] = residue <= last_light_ ? kLight : kDark;
        residue += 2 * one_;
        if (residue >= span) residue -= span;
      }
    }
    if (first == 0) call[0] = kLight;
  }

  // The carrier over k..last - 1 (at most a piece, with a block's room after
  // it), k's residue given: the row's blocks reach past the mark by less than
  // a block, which one dark block covers.
  void lay_last_piece(std::int64_t k, std::int64_t last, std::int64_t residue) const {
    copy_blocks(call_ + k, row_of(residue), last - k);
    std::memcpy(call_ + last, kDarkBlock, kBlockSamples);
  }

  // The blocks of row that hold its first samples (1 to 64).
  static void copy_blocks(std::uint8_t* at, const std::uint8_t* row, std::int64_t samples) {
    std::memcpy(at, row, kBlockSamples);
    if (samples > kBlockSamples) std::memcpy(at + kBlockSamples, row + kBlockSamples, kBlockSamples);
    if (samples > 2 * kBlockSamples) std::memcpy(at + 2 * kBlockSamples, row + 2 * kBlockSamples, kBlockSamples);
    if (samples > 3 * kBlockSamples) std::memcpy(at + 3 * kBlockSamples, row + 3 * kBlockSamples, kBlockSamples);
  }

  // (2k - 1) mod span; for sample 0 the residue that its successors follow.
  std::int64_t residue_of(std::int64_t k) const {
    const std::int64_t before = one_ * (2 * k - 1);
    const auto quotient = static_cast<std::int64_t>(static_cast<double>(before) * inverse_span_);
    std::int64_t residue = before - quotient * span_;
    if (residue < 0) residue += span_;
    if (residue >= span_) residue -= span_;
    return residue;
  }

  const std::uint8_t* row_of(std::int64_t residue) const { return row_of(residue, grid_scale_); }
  static const std::uint8_t* row_of(std::int64_t residue, std::int64_t grid_scale) {
    const auto& cell = carrier_rows.grid[static_cast<std::size_t>((residue * grid_scale) >> kGridShift)];
    std::size_t row = cell.first_row;
    // Seldom taken, and kept out of the way of the usual path.
    if (residue >= cell.next_row_start) [[unlikely]] {
      do ++row;
      while (residue >= carrier_rows.row_start[row + 1]);
    }
    return carrier_rows.row[row];
  }

  // The rows in order of residue: the first at residue 0, each next one where
  // one of the piece's samples turns (sample j's residue r + 2j passes the
  // last light one, or wraps to 0), found by sorting the turns.
  void build_rows() {
    std::uint64_t turns[2 * kPieceSamples];
    std::size_t turn_count = 0;
    std::uint8_t* const first = carrier_rows.row[0];
    std::int64_t offset = 0;  // 2j mod span
    std::memset(first, kDark, kPieceSamples);
    for (std::int64_t j = 0; j < piece_; ++j) {
      first[j] = offset <= last_light_ ? kLight : kDark;
      if (last_light_ >= 0) {
        const std::int64_t to_dark = last_light_ + 1 - offset;
        const std::int64_t to_light = offset == 0 ? 0 : span_ - offset;
        for (const std::int64_t at : {to_dark < 0 ? to_dark + span_ : to_dark, to_light})
          if (at != 0) turns[turn_count++] = static_cast<std::uint64_t>(at) << 7 | static_cast<std::uint64_t>(j);
      }
      offset += 2 * one_;
      if (offset >= span_) offset -= span_;
    }
    std::sort(turns, turns + turn_count);
    // The row being built is kept in eight words, which the compiler keeps in
    // registers: toggling a byte of the last row stored and reading it back
    // would stall every row on a store of one byte.
    std::uint64_t words[kPieceSamples / 8];
    std::memcpy(words, first, kPieceSamples);
    std::size_t row = 0;
    carrier_rows.row_start[0] = 0;
    for (std::size_t t = 0; t < turn_count; ++t) {
      const auto at = static_cast<std::int64_t>(turns[t] >> 7);
      if (at != carrier_rows.row_start[row]) {
        ++row;
        carrier_rows.row_start[row] = at;
      }
      const std::uint64_t sample = turns[t] & 127;
      const std::uint64_t toggle = std::uint64_t{kLight ^ kDark} << (8 * (sample % 8));
      for (std::size_t word = 0; word < kPieceSamples / 8; ++word) words[word] ^= word == sample / 8 ? toggle : 0;
      // Rewritten by every turn at the same residue, the last one stands.
      std::memcpy(carrier_rows.row[row], words, kPieceSamples);
    }
    carrier_rows.row_start[row + 1] = span_;
    // Cell g's first row is the last whose start falls in a cell before g.
    std::size_t cell = 0;
    const auto fill_cells = [&](std::size_t end, std::size_t first_row) {
      for (; cell < end; ++cell)
        carrier_rows.grid[cell] = {static_cast<std::uint32_t>(first_row),
                                   static_cast<std::uint32_t>(carrier_rows.row_start[first_row + 1])};
    };
    for (std::size_t next = 1; next <= row; ++next)
      fill_cells(static_cast<std::size_t>((carrier_rows.row_start[next] * grid_scale_) >> kGridShift) + 1, next - 1);
    fill_cells(kGridCells, row);
  }

  void darken(std::int64_t end) {
    end = std::min(end, length_);
    std::memset(call_ + dark_end_, kDark, static_cast<std::size_t>(end - dark_end_));
    dark_end_ = end;
  }

  std::uint8_t* call_;
  std::int64_t length_;
  std::int64_t piece_;
  bool dark_ahead_;
  std::int64_t dark_end_ = 0;  // samples before it are dark or laid
  bool unbroken_ = true;
  std::int64_t one_ = 1;         // the phase 1
  std::int64_t span_ = 2;        // the phase span
  std::int64_t last_light_ = 0;  // the last residue of a light sample
  double inverse_span_ = 0.5;    // for a first guess at a quotient by span
  std::int64_t piece_step_ = 0;  // what a piece advances the residue by
  std::int64_t grid_scale_ = 0;  // a residue times this, shifted, is its grid cell
};

// The bits' lengths in samples, one after another, as the definition's counter
// ends them: a bit ends with the sample at which the counter has reached the
// bit length. Once a bit leaves the counter where it found it, every later bit
// does the same, and so lasts as long.
struct BitClock {
  double bit_length;            // 1 or more here
  std::int64_t counter_at_end;  // the first whole number at or above the bit length
  std::int32_t samples_in_bit;
  std::int64_t steady_samples;  // the length of every later bit; 0 until known
};

BitClock start_bit_clock(double bit_length) {
  constexpr double kPastAnyBuffer = 2.0 * kSampleCapacity;
  auto at_end = static_cast<std::int64_t>(kPastAnyBuffer);
  if (bit_length < kPastAnyBuffer) {
    at_end = static_cast<std::int64_t>(bit_length);
    if (static_cast<double>(at_end) < bit_length) ++at_end;
  }
  return {bit_length, at_end, 0, 0};
}

// The samples of the next bit; more than any buffer holds when it never ends.
std::int64_t next_bit_samples(BitClock& clock) {
  if (clock.steady_samples != 0) return clock.steady_samples;
  const std::int64_t last_counter =
      clock.samples_in_bit >= clock.bit_length ? clock.samples_in_bit : clock.counter_at_end;
  const std::int64_t samples = last_counter - clock.samples_in_bit + 1;
  if (samples > static_cast<std::int64_t>(kSampleCapacity)) return samples;
  const std::int32_t next = next_bit_counter(static_cast<std::int32_t>(last_counter), clock.bit_length);
  if (next == clock.samples_in_bit) clock.steady_samples = samples;
  clock.samples_in_bit = next;
  return samples;
}

// Calls lay(a, b) for each stretch bits[a..b - 1] of '1' characters within
// bits[from..to - 1], in order, reading nothing outside it.
template <class Lay>
void for_each_mark_stretch(const char* bits, std::size_t from, std::size_t to, Lay&& lay) {
  bool open = false;
  std::size_t open_at = 0;
  for (std::size_t block = from; block < to; block += kBlockBits) {
    const std::size_t count = std::min(kBlockBits, to - block);
    std::uint64_t marks = mark_mask(bits + block, count);  // a short block ends where its bits end
    for (;;) {
      if (open) {
        if (marks == ~std::uint64_t{0}) break;
        const int end = std::countr_one(marks);
        lay(open_at, block + static_cast<std::size_t>(end));
        open = false;
        marks &= ~std::uint64_t{0} << end;
      } else {
        if (marks == 0) break;
        const int start = std::countr_zero(marks);
        open_at = block + static_cast<std::size_t>(start);
        open = true;
        marks |= (std::uint64_t{1} << start) - 1;
      }
    }
  }
  if (open) lay(open_at, to);
}

// False, having done nothing, when the phase span or the bit length lies
// outside what the runs reproduce exactly.
bool synthesize_by_runs(const char* bits, float phase_span, std::int32_t data_clock) {
  const double bit_length = divide_by_field(samples_per_second, data_clock);
  if (!(phase_span >= 2.0f) || !(bit_length >= 1.0)) return false;
  const std::int64_t room = static_cast<std::int64_t>(kSampleCapacity) - sample_count;
  const std::size_t count = std::strlen(bits);

  // The first bits one at a time until the clock is steady (the second bit at
  // the latest, unless one bit outlasts the buffer); every bit after them
  // lasts steady_samples, so the call's length follows by a product.
  BitClock clock = start_bit_clock(bit_length);
  std::size_t steady_bit = 0;
  std::int64_t steady_start = 0;  // where bit steady_bit begins
  while (steady_bit < count && steady_start < room && clock.steady_samples == 0) {
    steady_start += next_bit_samples(clock);
    ++steady_bit;
  }
  std::int64_t length = std::min(steady_start, room);
  std::size_t steady_end = steady_bit;  // the bits that begin within the call
  if (length < room && steady_bit < count) {
    const std::int64_t samples = clock.steady_samples;
    const auto fitting = static_cast<std::size_t>((room - length + samples - 1) / samples);
    steady_end += std::min(count - steady_bit, fitting);
    length = std::min(room, steady_start + static_cast<std::int64_t>(steady_end - steady_bit) * samples);
  }

  // Then the marks in order, each written whole, and the dark between them.
  const std::int64_t samples = clock.steady_samples;
  const bool short_bits = samples != 0 && samples <= kPieceSamples && phase_span < kUnbrokenSpan;
  CallLayer layer(phase_span, SampleBuffer + sample_count, length, short_bits ? samples : kPieceSamples,
                  short_bits);
  clock = start_bit_clock(bit_length);
  std::int64_t k = 0;
  for (std::size_t i = 0; i < steady_bit && k < length; ++i) {
    const std::int64_t end = std::min(k + next_bit_samples(clock), length);
    if (bits[i] == '1') layer.mark(k, end);
    k = end;
  }
  if (short_bits) {
    layer.short_bit_marks(bits, steady_bit, steady_end, steady_start, samples);
  } else {
    for_each_mark_stretch(bits, steady_bit, steady_end, [&](std::size_t a, std::size_t b) {
      const std::int64_t first = steady_start + static_cast<std::int64_t>(a - steady_bit) * samples;
      const std::int64_t last = steady_start + static_cast<std::int64_t>(b - steady_bit) * samples;
      layer.mark(first, std::min(last, length));
    });
  }
  layer.finish();
  sample_count += static_cast<std::uint32_t>(length);
  return true;
}

}  // namespace

void limit_synthesis_stores(int widest_bytes) { widest_store = widest_bytes; }

void synthesize_code(const char* bits, std::int32_t filler, std::int32_t data_clock) {
  // The phase advances by 2 per sample, so one carrier period spans phase_span / 2 samples.
  const auto phase_span = static_cast<float>(divide_by_field(2.0 * samples_per_second, filler));
  if (!synthesize_by_runs(bits, phase_span, data_clock)) synthesize_by_sample(bits, phase_span, data_clock);
  write_reconstruction_dump();
}

void synthesize_copies(const char* bits, std::int32_t filler, std::int32_t data_clock, std::int32_t copies) {
  constexpr std::int32_t kPauseAfterCopyMs = 25;
  const std::uint32_t first_copy = sample_count;
  std::uint32_t copy_length = 0;
  for (std::int32_t copy = 0; copy < copies; ++copy) {
    const std::uint32_t before = sample_count;
    if (copy == 0) {
      synthesize_code(bits, filler, data_clock);
      copy_length = sample_count - before;
    } else {
      // Appending never reaches back into the first copy, which stays as it was laid out.
      const std::uint32_t length = std::min(copy_length, kSampleCapacity - std::min(sample_count, kSampleCapacity));
      std::memcpy(SampleBuffer + sample_count, SampleBuffer + first_copy, length);
      sample_count += length;
      write_reconstruction_dump();
    }
    append_pause(kPauseAfterCopyMs);
    // A copy that added nothing (a full buffer, or nothing to add) means every later
    // copy adds nothing too; its dump already holds what they would write.
    if (sample_count == before) break;
  }
}

void synthesize_held(const char* bits, const char* repeat_bits, std::int32_t filler, std::int32_t data_clock,
                     std::int32_t copies) {
  if (copies <= 0) return;
  synthesize_copies(bits, filler, data_clock, 1);
  synthesize_copies(repeat_bits, filler, data_clock, copies - 1);
}

void append_pause(std::int32_t milliseconds) {
  const double samples = milliseconds * static_cast<double>(samples_per_second) * static_cast<double>(0.001f);
  if (!(samples >= 1.0)) return;  // truncated toward zero this is below 1 (NaN too)
  if (sample_count >= kSampleCapacity) return;
  const std::uint32_t room = kSampleCapacity - sample_count;
  // Compared before the conversion, so a pause longer than any buffer stays defined.
  const std::uint32_t length = samples >= room ? room : static_cast<std::uint32_t>(samples);
  std::memset(SampleBuffer + sample_count, kDark, length);
  sample_count += length;
}
