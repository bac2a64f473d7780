#include "irp/irp_render.h"

#include <algorithm>
#include <cmath>

namespace irp {

namespace {

// No frame of the table comes near; a text that asks for more is refused
// before its microseconds leave 32 bits.
constexpr double kLongestSignalUs = 1e9;

bool usable_duration(double us) { return us >= 0 && us <= kLongestSignalUs; }

// Timings as a walk sends them.
class TimingOutput final : public WalkTarget {
 public:
  explicit TimingOutput(TimingSequence& out) : out_(out) { out_.clear(); }

  bool duration(ItemKind kind, double us) override {
    if (!usable_duration(us)) return false;
    if (kind == ItemKind::Extent) {
      us = std::max(0.0, us - (now_ - frame_start_));
      frame_start_ = now_ + us;  // the next extent counts from the end of this one
    }
    if (us == 0) return true;
    const bool mark = kind == ItemKind::Flash;
    if (open_ && mark != mark_ && !close()) return false;
    if (!open_) {
      open_ = true;
      mark_ = mark;
      start_ = now_;
    }
    now_ += us;
    return now_ <= kLongestSignalUs;
  }

  void frame_start() override { frame_start_ = now_; }

  bool finish() { return !open_ || close(); }

 private:
  // Edges are rounded from the start, so rounding never adds up along a frame.
  bool close() {
    open_ = false;
    const std::int64_t length = std::llround(now_) - std::llround(start_);
    if (length > 0 && out_.count() >= kMaxRenderedTimings) return false;
    return length <= 0 || timing_append(out_, mark_, static_cast<std::uint32_t>(length));
  }

  TimingSequence& out_;
  double now_ = 0;
  double frame_start_ = 0;
  double start_ = 0;
  bool open_ = false;
  bool mark_ = false;
};

// Pieces as a walk of one entry sends them.
class PieceOutput final : public WalkTarget {
 public:
  PieceOutput(Piece* pieces, int& count) : pieces_(pieces), count_(count) { count_ = 0; }

  bool duration(ItemKind kind, double us) override {
    if (kind == ItemKind::Extent || !usable_duration(us)) return false;
    if (us == 0) return true;
    const bool mark = kind == ItemKind::Flash;
    if (count_ > 0 && pieces_[count_ - 1].mark == mark) {
      pieces_[count_ - 1].us += us;
      return true;
    }
    if (count_ == kMaxEntryPieces) return false;
    pieces_[count_++] = {mark, us};
    return true;
  }

 private:
  Piece* pieces_;
  int& count_;
};

}  // namespace

Status render_section(const Protocol& protocol, const Section& section, Mode mode, Values& values,
                      TimingSequence& out) {
  TimingOutput output(out);
  Walker walker(protocol, output, &values);
  if (Status walked = walker.walk(section, mode); !walked) return walked;
  if (!output.finish()) return fail(ErrorKind::BadInput, "the signal does not fit");
  return {};
}

Result<int> render_entry(const Protocol& protocol, int bitspec, int value, int enclosing_bitspec, Piece* pieces) {
  int count = 0;
  PieceOutput output(pieces, count);
  Values none{};
  Walker walker(protocol, output, &none);
  if (Status walked = walker.walk_entry(bitspec, value, enclosing_bitspec); !walked) return walked.error();
  if (count == 0) return fail(ErrorKind::BadInput, "a bitspec entry sends nothing");
  return count;
}

}  // namespace irp
