#include "irp/irp_decode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace irp {

namespace {

// ---- timing constants ---------------------------------------------------------

// Search states one frame match may work out: a plain frame needs one or two per element.
constexpr int kStepBudget = 6000;
// Search states remembered per frame match; more than the budget, so none is forgotten.
constexpr int kMemoSlots = 8192;
constexpr int kMemoProbes = 32;
// Frames one run may hold; a longer press goes on as a new run.
constexpr int kMaxRunFrames = 256;
// Unknown bits of parameters that a run may try every value of (such as a
// device bit sent only inside check bits).
constexpr int kMaxGuessedBits = 12;  // 4096 tries at most

double allowed_miss(const DecodeHints& hints, double us) {
  return std::max(hints.relative_tolerance * us, hints.absolute_tolerance_us);
}

// The longest a space inside the frame may measure.
double inner_space_bound(const DecodeHints& hints, double longest_inner_space_us) {
  return longest_inner_space_us * (1 + hints.relative_tolerance) + hints.absolute_tolerance_us;
}

std::uint64_t width_mask(int width) { return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1; }

int range_bits(std::int64_t max) { return max <= 0 ? 0 : 64 - std::countl_zero(static_cast<std::uint64_t>(max)); }

// ---- building plans --------------------------------------------------------------

class PlanBuilder final : public WalkTarget {
 public:
  PlanBuilder(const Protocol& protocol, DecodePlan& plan, Mode section)
      : protocol_(protocol), plan_(plan), section_(section) {
    begin_frame();
  }

  bool duration(ItemKind kind, double us) override {
    if (kind == ItemKind::Extent) return close_frame(true, us);
    if (us == 0) return true;
    const bool mark = kind == ItemKind::Flash;
    if (!mark && marks_ == 0) return true;  // the gap before a frame swallows a space at its start
    if (mark) ++marks_;
    // A constant right after a constant of the same kind is one duration.
    if (!plan_.elements.empty() && static_cast<int>(plan_.elements.size()) > frame_.first_element) {
      Element& last = plan_.elements.back();
      if (last.kind == ElementKind::Symbol && plan_.sets[static_cast<std::size_t>(last.set)].bits == 0) {
        Piece& piece = plan_.pieces[static_cast<std::size_t>(
            plan_.shapes[static_cast<std::size_t>(plan_.sets[static_cast<std::size_t>(last.set)].first_shape)]
                .first_piece)];
        if (piece.mark == mark) {
          piece.us += us;
          return true;
        }
      }
    }
    SymbolSet set{0, static_cast<int>(plan_.shapes.size()), 1, -1, -1};
    plan_.shapes.push_back({static_cast<int>(plan_.pieces.size()), 1});
    plan_.pieces.push_back({mark, us});
    plan_.sets.push_back(set);
    Element element;
    element.kind = ElementKind::Symbol;
    element.set = static_cast<int>(plan_.sets.size() - 1);
    plan_.elements.push_back(element);
    return true;
  }

  bool frame_end() override { return close_frame(false, 0); }

  int field(int node, int width) override {
    if (static_cast<int>(plan_.fields.size()) - frame_.first_field >= kMaxFrameFields) return -1;
    plan_.fields.push_back(describe_field(node, width));
    return static_cast<int>(plan_.fields.size() - 1);
  }

  bool symbol(int bitspec, int enclosing, const SymbolBit* bits, int count) override {
    const int set = set_for(bitspec, enclosing);
    if (set < 0 || ++symbols_ > kMaxFrameSymbols) return false;
    Element element;
    element.kind = ElementKind::Symbol;
    element.set = set;
    element.first_bit = static_cast<int>(plan_.bits.size());
    for (int j = 0; j < count; ++j) plan_.bits.push_back({bits[j].field, bits[j].index});
    plan_.elements.push_back(element);
    ++marks_;  // every entry has a mark or is followed by one before the frame can end
    return true;
  }

  bool assignment(int variable, int expression) override {
    Element element;
    element.kind = ElementKind::Assign;
    element.variable = variable;
    element.expression = expression;
    plan_.elements.push_back(element);
    return true;
  }

  const char* error() const { return error_.empty() ? nullptr : error_.c_str(); }

 private:
  void begin_frame() {
    frame_ = PlanFrame{section_, static_cast<int>(plan_.elements.size()), 0, static_cast<int>(plan_.fields.size()),
                       0, 0, 0, 0, false, -1, false, false, -1, 0, 0, false};
    marks_ = 0;
    symbols_ = 0;
  }

  // The frame so far ends here, with an extent or with its last space as its gap.
  bool close_frame(bool extent, double us) {
    if (marks_ == 0) {
      // Nothing is sent before this gap: only assignments, which the next frame makes.
      begin_frame_keeping_elements();
      return true;
    }
    Element gap;
    gap.kind = ElementKind::FinalGap;
    gap.extent = extent;
    gap.us = us;
    // Without an extent the last space sent is the frame's gap; names assigned
    // after it stay behind it, where the match never looks.
    std::size_t last = plan_.elements.size() - 1;
    while (last > static_cast<std::size_t>(frame_.first_element) && plan_.elements[last].kind == ElementKind::Assign)
      --last;
    if (!extent && is_constant_space(plan_.elements[last])) {
      gap.us = piece_of(plan_.elements[last]).us;
      plan_.elements[last] = gap;
    } else {
      plan_.elements.insert(plan_.elements.begin() + static_cast<std::ptrdiff_t>(last) + 1, gap);
    }
    frame_.end_element = static_cast<int>(plan_.elements.size());
    frame_.end_field = static_cast<int>(plan_.fields.size());
    frame_.all_direct = true;
    for (int f = frame_.first_field; f < frame_.end_field; ++f)
      frame_.all_direct = frame_.all_direct && plan_.fields[static_cast<std::size_t>(f)].variable >= 0;
    for (int e = frame_.first_element; e < frame_.end_element; ++e)
      frame_.all_direct = frame_.all_direct && plan_.elements[static_cast<std::size_t>(e)].kind != ElementKind::Assign;
    frame_.longest_inner_space_us = longest_inner_space(frame_);
    frame_.short_gap = !extent && gap.us < inner_space_bound(plan_.hints, frame_.longest_inner_space_us);
    frame_.extent_end = extent;
    frame_.longest_first_mark_us = longest_first_mark(frame_);
    describe_marks(frame_);
    plan_.frames.push_back(frame_);
    begin_frame();
    return true;
  }

  // The elements since the last frame stay (assignments) and open the next one.
  void begin_frame_keeping_elements() {
    const int first = frame_.first_element;
    const int first_field = frame_.first_field;
    begin_frame();
    frame_.first_element = first;
    frame_.first_field = first_field;
  }

  const Piece& piece_of(const Element& element) const {
    const SymbolSet& set = plan_.sets[static_cast<std::size_t>(element.set)];
    return plan_.pieces[static_cast<std::size_t>(plan_.shapes[static_cast<std::size_t>(set.first_shape)].first_piece)];
  }

  bool is_constant_space(const Element& element) const {
    return element.kind == ElementKind::Symbol && plan_.sets[static_cast<std::size_t>(element.set)].bits == 0 &&
           !piece_of(element).mark;
  }

  // The longest space that can occur inside a frame before its gap, where
  // spaces of neighbouring symbols and constants merge.
  double longest_inner_space(const PlanFrame& frame) const {
    double longest = 0;
    double run = 0;  // the longest the space now open can be
    for (int e = frame.first_element; e < frame.end_element; ++e) {
      const Element& el = plan_.elements[static_cast<std::size_t>(e)];
      if (el.kind == ElementKind::FinalGap) break;
      if (el.kind != ElementKind::Symbol) continue;
      const SymbolSet& set = plan_.sets[static_cast<std::size_t>(el.set)];
      double next_run = 0;
      for (int s = 0; s < set.shape_count; ++s) {
        const SymbolShape& shape = plan_.shapes[static_cast<std::size_t>(set.first_shape + s)];
        const Piece* pieces = &plan_.pieces[static_cast<std::size_t>(shape.first_piece)];
        const int last = shape.piece_count - 1;
        for (int q = 0; q <= last; ++q) {
          if (pieces[q].mark) continue;
          const double length = (q == 0 ? run : 0) + pieces[q].us;
          longest = std::max(longest, length);
          if (q == last) next_run = std::max(next_run, length);
        }
      }
      run = next_run;
    }
    return longest;
  }

  // The marks the frame's symbols may have, and which kind of piece each symbol may start with.
  void describe_marks(PlanFrame& frame) {
    frame.fewest_marks = 0;
    frame.most_marks = 0;
    frame.marks_may_merge = false;
    frame.shortest_first_mark_us = -1;
    bool may_end_with_mark = false;
    for (int e = frame.first_element; e < frame.end_element; ++e) {
      Element& el = plan_.elements[static_cast<std::size_t>(e)];
      const bool first_symbol = frame.most_marks == 0 && el.kind == ElementKind::Symbol;
      if (el.kind == ElementKind::FinalGap) el.may_start_with_space = true;
      if (el.kind != ElementKind::Symbol) continue;
      const SymbolSet& set = plan_.sets[static_cast<std::size_t>(el.set)];
      int fewest = kMaxEntryPieces;
      int most = 0;
      bool ends_with_mark = false;
      for (int s = 0; s < set.shape_count; ++s) {
        const SymbolShape& shape = plan_.shapes[static_cast<std::size_t>(set.first_shape + s)];
        const Piece* pieces = &plan_.pieces[static_cast<std::size_t>(shape.first_piece)];
        int marks = 0;
        for (int q = 0; q < shape.piece_count; ++q) marks += pieces[q].mark ? 1 : 0;
        fewest = std::min(fewest, marks);
        most = std::max(most, marks);
        (pieces[0].mark ? el.may_start_with_mark : el.may_start_with_space) = true;
        if (first_symbol && pieces[0].mark) {
          const double shortest = pieces[0].us - allowed_miss(plan_.hints, pieces[0].us);
          if (frame.shortest_first_mark_us < 0 || shortest < frame.shortest_first_mark_us)
            frame.shortest_first_mark_us = std::max(shortest, 0.0);
        }
        ends_with_mark = ends_with_mark || pieces[shape.piece_count - 1].mark;
      }
      if (may_end_with_mark && el.may_start_with_mark) frame.marks_may_merge = true;
      may_end_with_mark = ends_with_mark;
      frame.fewest_marks += fewest;
      frame.most_marks += most;
    }
  }

  // The first mark: constant marks and the first mark of the symbol after
  // them may run together, up to the first space that must come.
  double longest_first_mark(const PlanFrame& frame) const {
    double run = 0;
    for (int e = frame.first_element; e < frame.end_element; ++e) {
      const Element& el = plan_.elements[static_cast<std::size_t>(e)];
      if (el.kind == ElementKind::Assign) continue;
      if (el.kind != ElementKind::Symbol) break;
      const SymbolSet& set = plan_.sets[static_cast<std::size_t>(el.set)];
      if (set.bits == 0) {
        const Piece& piece = plan_.pieces[static_cast<std::size_t>(plan_.shapes[static_cast<std::size_t>(set.first_shape)].first_piece)];
        if (!piece.mark) break;
        run += piece.us;
        continue;
      }
      double longest = 0;
      for (int s = 0; s < set.shape_count; ++s) {
        const SymbolShape& shape = plan_.shapes[static_cast<std::size_t>(set.first_shape + s)];
        const Piece& first = plan_.pieces[static_cast<std::size_t>(shape.first_piece)];
        if (shape.piece_count < 2 && first.mark) return -1;
        if (first.mark) longest = std::max(longest, first.us);
      }
      run += longest;
      break;
    }
    return run * (1 + plan_.hints.relative_tolerance) + plan_.hints.absolute_tolerance_us;
  }

  FieldUse describe_field(int node, int width) const {
    FieldUse use{node, width, -1, 0, false, false};
    const ExpressionNode& field = protocol_.nodes[static_cast<std::size_t>(node)];
    use.complement = field.complement;
    const Values none{};
    std::int64_t length = 0;
    if (evaluate(protocol_, field.b, none, length)) use.reversed = length < 0;
    std::int64_t offset = 0;
    if (field.c >= 0 && (!evaluate(protocol_, field.c, none, offset) || offset < 0 || offset + width > 64))
      return use;
    const ExpressionNode* primary = &protocol_.nodes[static_cast<std::size_t>(field.a)];
    // "(D-1):3" sends all of D less one: D is the bits read plus one, where the
    // field holds every value D less one can take.
    std::int64_t addend = 0;
    if ((primary->op == Op::Add || primary->op == Op::Subtract) && offset == 0) {
      const ExpressionNode& left = protocol_.nodes[static_cast<std::size_t>(primary->a)];
      const ExpressionNode& right = protocol_.nodes[static_cast<std::size_t>(primary->b)];
      if (left.op != Op::Variable || right.op != Op::Number) return use;
      addend = primary->op == Op::Add ? right.number : -right.number;
      const Variable& parameter = protocol_.variables[static_cast<std::size_t>(left.variable)];
      if (parameter.kind != VariableKind::Parameter || width >= 63 || parameter.min < 0 || parameter.min + addend < 0 ||
          parameter.max + addend > static_cast<std::int64_t>(width_mask(width)))
        return use;
      primary = &left;
    }
    if (primary->op != Op::Variable) return use;
    if (protocol_.variables[static_cast<std::size_t>(primary->variable)].kind != VariableKind::Parameter) return use;
    use.variable = primary->variable;
    use.offset = static_cast<int>(offset);
    use.addend = addend;
    return use;
  }

  int set_for(int bitspec, int enclosing) {
    for (std::size_t s = 0; s < plan_.sets.size(); ++s)
      if (plan_.sets[s].bitspec == bitspec && plan_.sets[s].enclosing == enclosing) return static_cast<int>(s);
    const BitSpec& entries = protocol_.bitspecs[static_cast<std::size_t>(bitspec)];
    SymbolSet set{entries.bits_per_symbol, static_cast<int>(plan_.shapes.size()), static_cast<int>(entries.entries.size()),
                  bitspec, enclosing};
    for (int value = 0; value < set.shape_count; ++value) {
      Piece pieces[kMaxEntryPieces];
      const Result<int> rendered = render_entry(protocol_, bitspec, value, enclosing, pieces);
      if (!rendered) {
        error_ = rendered.message();
        return -1;
      }
      const int count = *rendered;
      plan_.shapes.push_back({static_cast<int>(plan_.pieces.size()), count});
      plan_.pieces.insert(plan_.pieces.end(), pieces, pieces + count);
    }
    plan_.sets.push_back(set);
    return static_cast<int>(plan_.sets.size() - 1);
  }

  const Protocol& protocol_;
  DecodePlan& plan_;
  Mode section_;
  PlanFrame frame_{};
  int marks_ = 0;
  int symbols_ = 0;
  std::string error_;
};

// ---- matching one frame ----------------------------------------------------------------

struct FrameMatch {
  std::size_t end;
  double cost;  // the misses of its durations, each against what it may miss, squared and summed
  std::uint64_t field_values[kMaxFrameFields];
};

// The frame's elements against the timings from start on: which entry each
// symbol is, and where a measured run that several pieces share splits
// between them. Of all the ways that fit, the one whose durations miss least
// (each miss against what it may miss, squared and summed) is taken, so that
// a run of five units is never read as four when five fits better. The best
// completion from each state (element, entry, part of the entry used) is
// worked out once and remembered.
class FrameMatcher {
 public:
  // The cheap tests that rule most frames out: the first mark, and how many marks the frame has.
  bool may_begin(const DecodePlan& plan, const PlanFrame& frame, std::span<const std::uint32_t> durations,
                 std::size_t start) {
    plan_ = &plan;
    frame_ = &frame;
    d_ = durations.data();
    n_ = durations.size();
    start_ = start;
    // A first mark shorter than every shape's first mark allows is none of them (longer may run on).
    if (!(start < n_ && is_mark(start) && frame.shortest_first_mark_us >= 0 &&
          d_[start] >= frame.shortest_first_mark_us &&
          (frame.longest_first_mark_us < 0 || d_[start] <= frame.longest_first_mark_us)))
      return false;
    // A frame of the same signature tried here before decides it.
    if (const Remembered* remembered = recall(frame.signature, start); remembered != nullptr && known(*remembered))
      return remembered->matched;
    if (marks_may_fit()) return true;
    if (Remembered* remembered = recall(frame.signature, start); remembered != nullptr) {
      remembered->signature = frame.signature;
      remembered->start = start;
      remembered->generation = generation_;
      remembered->matched = false;
    }
    return false;
  }

  bool match(const DecodePlan& plan, const PlanFrame& frame, std::span<const std::uint32_t> durations,
             std::size_t start, FrameMatch& out) {
    if (!may_begin(plan, frame, durations, start)) return false;
    Remembered* remembered = recall(frame.signature, start);
    if (remembered != nullptr && known(*remembered)) return replay(*remembered, out);
    steps_ = 0;
    if (++stamp_ == 0) {
      for (MemoSlot& slot : memo_) slot.stamp = 0;
      stamp_ = 1;
    }
    bool matched = false;
    switch (walk_straight(out)) {
      case Straight::Matched: matched = true; break;
      case Straight::Failed: break;
      case Straight::Forks:
        out.cost = best(frame.first_element, start, 0);
        matched = std::isfinite(out.cost) && follow(out);
        break;
    }
    if (remembered != nullptr) {
      remembered->signature = frame.signature;
      remembered->start = start;
      remembered->generation = generation_;
      remembered->matched = matched;
      remembered->end = out.end;
      remembered->cost = out.cost;
      std::copy(chosen_, chosen_ + (frame.end_element - frame.first_element), remembered->chosen);
      remembered->layout = frame.layout;
      remembered->fields = frame.end_field - frame.first_field;
      std::copy(out.field_values, out.field_values + remembered->fields, remembered->field_values);
    }
    return matched;
  }

  void forget() {
    if (++generation_ == 0) {
      for (Remembered& r : remembered_) r.generation = 0;
      generation_ = 1;
    }
  }

 private:
  // What matching a frame of one signature at one entry came to, for the
  // next protocol whose frame has the same signature.
  struct Remembered {
    std::uint64_t signature;
    std::size_t start;
    std::uint32_t generation;
    bool matched;
    std::size_t end;
    double cost;
    std::uint8_t chosen[kMaxFrameSymbols + kMaxFrameFields + 8];  // the entry of each element
    std::uint64_t layout;
    int fields;
    std::uint64_t field_values[kMaxFrameFields];
  };
  static constexpr int kRemembered = 64;

  bool known(const Remembered& remembered) const {
    return remembered.signature == frame_->signature && remembered.start == start_ && remembered.generation == generation_;
  }

  Remembered* recall(std::uint64_t signature, std::size_t start) {
    if (frame_->end_element - frame_->first_element > static_cast<int>(sizeof remembered_[0].chosen)) return nullptr;
    const std::size_t slot = static_cast<std::size_t>(((signature ^ start) * 0x9E3779B97F4A7C15ull) >> 58) % kRemembered;
    return &remembered_[slot];
  }

  bool replay(const Remembered& remembered, FrameMatch& out) const {
    if (!remembered.matched) return false;
    const int fields = frame_->end_field - frame_->first_field;
    out.end = remembered.end;
    out.cost = remembered.cost;
    if (remembered.layout == frame_->layout && remembered.fields == fields) {
      std::copy(remembered.field_values, remembered.field_values + fields, out.field_values);
      return true;
    }
    for (int f = 0; f < fields; ++f) out.field_values[f] = 0;
    for (int e = frame_->first_element; e < frame_->end_element; ++e) {
      const Element& el = element_at(e);
      if (el.kind == ElementKind::Symbol) take_bits(el, remembered.chosen[e - frame_->first_element], out);
    }
    out.end = remembered.end;
    out.cost = remembered.cost;
    return true;
  }

  struct MemoSlot {
    std::uint64_t key;
    std::uint32_t stamp;
    float cost;           // the least cost from this state to the frame's end; infinite when none fits
    std::uint32_t next_i;  // where the best choice leaves the timings
    float next_c;
    std::uint16_t value;  // the best choice's entry
  };

  // What the best way through one shape reaches.
  struct Path {
    double cost;
    std::size_t next_i;
    double next_c;
  };

  static bool is_mark(std::size_t index) { return index % 2 == 0; }

  // The marks up to the first space that only a frame's gap can be: a count
  // the frame cannot have rules it out before any search.
  bool marks_may_fit() const {
    // Where the gap is no longer than inner spaces, nothing marks the frame's end in advance.
    if (frame_->short_gap) return true;
    const double gap = inner_space_bound(plan_->hints, frame_->longest_inner_space_us);
    int marks = 0;
    for (std::size_t i = start_; i < n_ && (is_mark(i) || d_[i] < gap); ++i)
      if (is_mark(i) && ++marks > frame_->most_marks) return frame_->extent_end;
    return frame_->marks_may_merge || marks >= frame_->fewest_marks;
  }

  // Whether the element after e (past names assigned) may begin with a piece of this kind.
  bool next_may_start_with(int e, bool mark) const {
    int next = e + 1;
    while (element_at(next).kind == ElementKind::Assign) ++next;
    const Element& el = element_at(next);
    return mark ? el.may_start_with_mark : el.may_start_with_space;
  }

  const Element& element_at(int e) const { return plan_->elements[static_cast<std::size_t>(e)]; }
  const SymbolSet& set_of(const Element& el) const { return plan_->sets[static_cast<std::size_t>(el.set)]; }
  const SymbolShape& shape_of(const SymbolSet& set, int value) const {
    return plan_->shapes[static_cast<std::size_t>(set.first_shape + value)];
  }
  const Piece& piece_of(const SymbolShape& shape, int q) const {
    return plan_->pieces[static_cast<std::size_t>(shape.first_piece + q)];
  }

  std::uint64_t memo_key(int e, std::size_t i, double c) const {
    const auto consumed = static_cast<std::uint64_t>(std::llround(c * 4)) & 0xFFFFFF;
    return static_cast<std::uint64_t>(e) | static_cast<std::uint64_t>(i - start_) << 16 | consumed << 40;
  }

  MemoSlot* memo_find(std::uint64_t key, bool& found) {
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 51) % kMemoSlots;
    for (int probe = 0; probe < kMemoProbes; ++probe, slot = (slot + 1) % kMemoSlots) {
      MemoSlot& entry = memo_[slot];
      if (entry.stamp != stamp_) {
        found = false;
        return &entry;
      }
      if (entry.key == key) {
        found = true;
        return &entry;
      }
    }
    found = false;
    return nullptr;
  }

  // The least cost from element e at entry i, c of it used, to the frame's end.
  double best(int e, std::size_t i, double c) {
    const Element& el = element_at(e);
    if (el.kind == ElementKind::Assign) return best(e + 1, i, c);
    if (el.kind == ElementKind::FinalGap) return final_gap_fits(el, i, c, elapsed_until(i, c)) ? 0 : HUGE_VAL;
    const std::uint64_t key = memo_key(e, i, c);
    bool found = false;
    MemoSlot* slot = memo_find(key, found);
    if (found) return slot->cost;
    if (++steps_ > kStepBudget) return HUGE_VAL;
    // Taken now, so that the search below leaves it alone; it has no cycles,
    // so nothing reads it before the result is in.
    if (slot != nullptr) *slot = {key, stamp_, static_cast<float>(HUGE_VAL), 0, 0, 0};
    const SymbolSet& set = set_of(el);
    Path chosen{HUGE_VAL, 0, 0};
    int chosen_value = 0;
    for (int value = 0; value < set.shape_count; ++value)
      through(e, shape_of(set, value), 0, i, c, 0, [&](std::size_t reached_i, double reached_c, double cost) {
        const double total = cost + best(e + 1, reached_i, reached_c);
        if (total < chosen.cost) {
          chosen = {total, reached_i, reached_c};
          chosen_value = value;
        }
      });
    if (slot != nullptr)
      *slot = {key, stamp_, static_cast<float>(chosen.cost), static_cast<std::uint32_t>(chosen.next_i - start_),
               static_cast<float>(chosen.next_c), static_cast<std::uint16_t>(chosen_value)};
    return chosen.cost;
  }

  // Every way through the shape's pieces from q on: each piece ends its entry
  // when it fits there, or leaves the rest of the entry to the next piece.
  // reached(i, c, cost) hears where each way ends and what its misses cost.
  template <class Reached>
  void through(int e, const SymbolShape& shape, int q, std::size_t i, double c, double cost, Reached&& reached) {
    if (q == shape.piece_count) {
      reached(i, c, cost);
      return;
    }
    const Piece& piece = piece_of(shape, q);
    // Past the last entry only spaces can still come: the recording ends in a gap.
    if (i >= n_) {
      if (!piece.mark) through(e, shape, q + 1, n_, 0, cost, reached);
      return;
    }
    if (is_mark(i) != piece.mark) return;
    const double total = c + piece.us;
    const double measured = d_[i];
    // Against what it may miss: worked out once per piece, as most pieces start their entry.
    const double share = std::fabs(measured - total) * (c == 0 ? piece.inverse_allowed_miss : 1 / allowed_miss(plan_->hints, total));
    if (share <= 1) through(e, shape, q + 1, i + 1, 0, cost + share * share, reached);
    // Pieces of a shape alternate, so only its last may run on, into an element that begins alike.
    if (measured > total && q + 1 == shape.piece_count && next_may_start_with(e, piece.mark))
      through(e, shape, q + 1, i, total, cost, reached);
  }

  enum class Straight { Matched, Failed, Forks };

  // Most frames leave one way on at every element: the shapes that fit there
  // all end at the same place (they differ in their bits only, and the best
  // fit is taken), or only one fits. Such a frame is walked straight through,
  // without the search; where ways part the search decides. A frame that fails
  // on the straight walk has no other way that could fit.
  Straight walk_straight(FrameMatch& out) {
    const int fields = frame_->end_field - frame_->first_field;
    for (int f = 0; f < fields; ++f) out.field_values[f] = 0;
    std::size_t i = start_;
    double c = 0;
    double passed = 0;  // the entries before i
    out.cost = 0;
    for (int e = frame_->first_element; e < frame_->end_element; ++e) {
      const Element& el = element_at(e);
      if (el.kind == ElementKind::Assign) continue;
      if (el.kind == ElementKind::FinalGap) {
        if (!final_gap_fits(el, i, c, passed + c)) return Straight::Failed;
        out.end = i >= n_ ? n_ : i + 1;
        return Straight::Matched;
      }
      const SymbolSet& set = set_of(el);
      bool reached_any = false;
      bool forks = false;
      std::size_t next_i = 0;
      double next_c = 0;
      double best_cost = HUGE_VAL;
      int best_value = 0;
      for (int value = 0; value < set.shape_count; ++value)
        through(e, shape_of(set, value), 0, i, c, 0, [&](std::size_t reached_i, double reached_c, double cost) {
          if (!reached_any) {
            reached_any = true;
            next_i = reached_i;
            next_c = reached_c;
          } else if (reached_i != next_i || reached_c != next_c) {
            forks = true;
          }
          if (cost < best_cost) {
            best_cost = cost;
            best_value = value;
          }
        });
      if (forks) return Straight::Forks;
      if (!reached_any) return Straight::Failed;
      choose(el, best_value, out);
      out.cost += best_cost;
      for (; i < next_i; ++i) passed += d_[i];
      c = next_c;
    }
    return Straight::Failed;
  }

  // Records the entry chosen for the element, and the bits it sends into the fields.
  void choose(const Element& el, int value, FrameMatch& out) {
    const auto index = static_cast<std::size_t>(&el - &plan_->elements[static_cast<std::size_t>(frame_->first_element)]);
    if (index < sizeof chosen_) chosen_[index] = static_cast<std::uint8_t>(value);
    take_bits(el, value, out);
  }

  void take_bits(const Element& el, int value, FrameMatch& out) const {
    const SymbolSet& set = set_of(el);
    for (int j = 0; j < set.bits; ++j) {
      const int bit = value >> (plan_->msb ? set.bits - 1 - j : j) & 1;
      const PlanBit& source = plan_->bits[static_cast<std::size_t>(el.first_bit + j)];
      out.field_values[source.field - frame_->first_field] |= static_cast<std::uint64_t>(bit) << source.index;
    }
  }

  // The time from the frame's start to where (i, c) stands.
  double elapsed_until(std::size_t i, double c) const {
    double elapsed = c;
    for (std::size_t k = start_; k < i; ++k) elapsed += d_[k];
    return elapsed;
  }

  // elapsed: what elapsed_until(i, c) gives, known to the caller.
  bool final_gap_fits(const Element& el, std::size_t i, double c, double elapsed) const {
    if (i >= n_) return true;
    if (is_mark(i)) return false;
    const double expected = el.extent ? std::max(0.0, el.us - elapsed) : el.us;
    const DecodeHints& hints = plan_->hints;
    const double least = std::min(expected - allowed_miss(hints, expected), kFrameGapFloorUs);
    // A gap no longer than the spaces inside the frame (an extent that a long
    // frame nearly fills) is told by its place alone.
    const double inner = inner_space_bound(hints, frame_->longest_inner_space_us);
    const double floor = frame_->short_gap || expected < inner ? least : std::max(least, inner);
    return d_[i] - c >= std::max(floor, hints.minimum_leadout_us);
  }

  // Walks the best choices from the frame's start: the entries chosen give the bits.
  bool follow(FrameMatch& out) {
    const int fields = frame_->end_field - frame_->first_field;
    for (int f = 0; f < fields; ++f) out.field_values[f] = 0;
    std::size_t i = start_;
    double c = 0;
    for (int e = frame_->first_element; e < frame_->end_element; ++e) {
      const Element& el = element_at(e);
      if (el.kind == ElementKind::Assign) continue;
      if (el.kind == ElementKind::FinalGap) {
        out.end = i >= n_ ? n_ : i + 1;
        return true;
      }
      bool found = false;
      const MemoSlot* slot = memo_find(memo_key(e, i, c), found);
      if (!found || slot == nullptr) return false;  // forgotten: the memo overflowed
      choose(el, slot->value, out);
      i = start_ + slot->next_i;
      c = slot->next_c;
    }
    return false;
  }

  const DecodePlan* plan_ = nullptr;
  const PlanFrame* frame_ = nullptr;
  const std::uint32_t* d_ = nullptr;
  std::size_t n_ = 0;
  std::size_t start_ = 0;
  int steps_ = 0;
  MemoSlot memo_[kMemoSlots] = {};
  std::uint32_t stamp_ = 0;
  std::uint8_t chosen_[kMaxFrameSymbols + kMaxFrameFields + 8] = {};
  Remembered remembered_[kRemembered] = {};
  std::uint32_t generation_ = 1;
};

// ---- runs of frames -----------------------------------------------------------------------

enum class Resolution { Resolved, Undetermined, Contradiction };

struct RunFrame {
  int plan_frame;
  std::uint64_t field_values[kMaxFrameFields];
};


class RunDecoder {
 public:
  bool decode(const Protocol& protocol, const DecodePlan& plan, std::span<const std::uint32_t> durations,
              std::size_t start, RunResult& best) {
    protocol_ = &protocol;
    plan_ = &plan;
    best.frames = 0;
    if (plan.intro_frames > 0) try_start(0, durations, start, best);
    for (int r = 0; r < plan.repeat_frames; ++r) try_start(plan.intro_frames + r, durations, start, best);
    return best.frames > 0;
  }

 private:
  const PlanFrame& frame(int index) const { return plan_->frames[static_cast<std::size_t>(index)]; }

 public:
  void forget_matches() { matcher_.forget(); }

 private:
  int next_frame(int f) const {
    const int intro = plan_->intro_frames;
    const int repeat = plan_->repeat_frames;
    if (f < intro - 1) return f + 1;
    if (f < intro) return repeat > 0 ? intro : -1;
    return f + 1 < intro + repeat ? f + 1 : intro;
  }

  void try_start(int first, std::span<const std::uint32_t> durations, std::size_t start, RunResult& best) {
    // Most protocols are ruled out by the first frame's first mark: before any state is set up.
    if (!matcher_.may_begin(*plan_, frame(first), durations, start)) return;
    count_ = 0;
    names_ = static_cast<int>(protocol_->variables.size());
    std::fill_n(known_, names_, 0);
    std::fill_n(bits_, names_, 0);
    resolved_ = false;
    state_ = Values{};
    RunResult run{0, start, first >= plan_->intro_frames, 0, 0, {}};
    cost_ = 0;
    entries_ = 0;
    run.values.known = 0;
    std::size_t at = start;
    // Where the protocol has an ending, the run as it stood before its last
    // frame: an ending sent as the repeat looks may have been taken for one more repeat.
    const bool has_ending = plan_->ending_frames > 0;
    std::size_t last_start = start;
    for (int f = first; f >= 0 && count_ < kMaxRunFrames && at < durations.size(); f = next_frame(f)) {
      if (has_ending) keep(run, before_);
      if (!add_frame(f, durations, at, run)) break;
      if (has_ending) before_last_ = before_;
      last_start = at;
      at = match_.end;
    }
    // The ending may follow the last frame that fitted, and may be what
    // settles the values (a parameter that only the ending sends).
    if (count_ > 0 && (run.frames == count_ || !resolved_)) {
      add_ending(durations, at, run);
      if (!resolved_ && has_ending) {
        restore(before_last_, run);
        add_ending(durations, last_start, run);
      }
    }
    for (int k = 0; k < run.frames; ++k) {
      const int f = frames_[k].plan_frame;
      if (f >= plan_->intro_frames && f < plan_->intro_frames + plan_->repeat_frames) ++run.repeat_frames;
    }
    if (run.frames > best.frames || (run.frames == best.frames && run.frames > 0 && run.starts_in_repeat &&
                                     !best.starts_in_repeat))
      best = run;
  }

  void add_ending(std::span<const std::uint32_t> durations, std::size_t at, RunResult& run) {
    const int ending = plan_->intro_frames + plan_->repeat_frames;
    for (int f = ending; f < ending + plan_->ending_frames && at < durations.size(); ++f) {
      if (!add_frame(f, durations, at, run)) break;
      at = match_.end;
    }
  }

  // What a run has taken so far, to go back to.
  struct Kept {
    int count;
    bool resolved;
    double cost;
    std::size_t entries;
    Values state;
    RunResult run;
    std::uint64_t known[kMaxVariables];
    std::uint64_t bits[kMaxVariables];
  };

  void keep(const RunResult& run, Kept& out) const {
    out.count = count_;
    out.resolved = resolved_;
    out.cost = cost_;
    out.entries = entries_;
    out.state = state_;
    out.run = run;
    std::copy(known_, known_ + names_, out.known);
    std::copy(bits_, bits_ + names_, out.bits);
  }

  void restore(const Kept& kept, RunResult& run) {
    count_ = kept.count;
    resolved_ = kept.resolved;
    cost_ = kept.cost;
    entries_ = kept.entries;
    state_ = kept.state;
    run = kept.run;
    std::copy(kept.known, kept.known + names_, known_);
    std::copy(kept.bits, kept.bits + names_, bits_);
  }

  // Matches frame f at start and takes it into the run; false when it does not fit the timings or the run.
  bool add_frame(int f, std::span<const std::uint32_t> durations, std::size_t start, RunResult& run) {
    if (count_ >= kMaxRunFrames || !matcher_.match(*plan_, frame(f), durations, start, match_)) return false;
    const PlanFrame& pf = frame(f);
    if (!gap_ends_frame(f, durations)) return false;
    RunFrame& stored = frames_[count_];
    stored.plan_frame = f;
    for (int k = 0; k < pf.end_field - pf.first_field; ++k) stored.field_values[k] = match_.field_values[k];
    std::uint64_t known_before[kMaxVariables];
    std::uint64_t bits_before[kMaxVariables];
    std::copy(known_, known_ + names_, known_before);
    std::copy(bits_, bits_ + names_, bits_before);
    bool learned = false;
    if (!take_direct_bits(stored, learned)) return false;
    ++count_;
    Resolution resolution = Resolution::Resolved;
    Values values = run.values;
    Values state = state_;
    if (learned || !resolved_) {
      resolution = resolve(values);
    } else if (!verify(stored, state)) {
      resolution = Resolution::Contradiction;
    } else {
      state_ = state;
    }
    if (resolution == Resolution::Contradiction) {
      --count_;
      std::copy(known_before, known_before + names_, known_);
      std::copy(bits_before, bits_before + names_, bits_);
      return false;
    }
    run.values = values;
    cost_ += match_.cost;
    entries_ += match_.end - start;
    if (resolution == Resolution::Resolved) {
      resolved_ = true;
      run.frames = count_;
      run.end = match_.end;
      run.miss = entries_ > 0 ? std::sqrt(cost_ / static_cast<double>(entries_)) : 0;
    }
    return true;
  }

  // A frame whose gap is no longer than spaces inside it (X10's 4 ms) ends
  // there only where the timings end, a long space follows, or a frame of the
  // protocol comes next: else the frame goes on with what follows, as a frame
  // with a mark too many.
  bool gap_ends_frame(int f, std::span<const std::uint32_t> durations) {
    const PlanFrame& pf = frame(f);
    const std::size_t end = match_.end;
    if (!pf.short_gap || end >= durations.size() ||
        durations[end - 1] >= inner_space_bound(plan_->hints, pf.longest_inner_space_us))
      return true;
    const int total = plan_->intro_frames + plan_->repeat_frames + plan_->ending_frames;
    const int ending = plan_->intro_frames + plan_->repeat_frames;
    const int next[] = {f < ending ? next_frame(f) : (f + 1 < total ? f + 1 : -1),
                        f < ending && plan_->ending_frames > 0 ? ending : -1, 0};
    const FrameMatch held = match_;
    bool follows = false;
    for (int candidate : next)
      if (!follows && candidate >= 0) follows = matcher_.match(*plan_, frame(candidate), durations, end, lookahead_);
    match_ = held;
    return follows;
  }

  // The bits that send a parameter as it is; false (nothing taken) when they
  // disagree with what the run knows.
  bool take_direct_bits(const RunFrame& stored, bool& learned) {
    const PlanFrame& pf = frame(stored.plan_frame);
    std::uint64_t known[kMaxVariables];
    std::uint64_t bits[kMaxVariables];
    std::copy(known_, known_ + names_, known);
    std::copy(bits_, bits_ + names_, bits);
    for (int k = 0; k < pf.end_field - pf.first_field; ++k) {
      const FieldUse& use = plan_->fields[static_cast<std::size_t>(pf.first_field + k)];
      if (use.variable < 0 || use.width == 0) continue;
      std::uint64_t raw = stored.field_values[k];
      if (use.reversed) raw = reverse_bits(raw, use.width);
      if (use.complement) raw = ~raw & width_mask(use.width);
      const int v = use.variable;
      std::uint64_t mask = width_mask(use.width) << use.offset;
      std::uint64_t value = raw << use.offset;
      if (use.addend != 0) {
        const std::int64_t whole = static_cast<std::int64_t>(raw) - use.addend;
        const Variable& parameter = protocol_->variables[static_cast<std::size_t>(v)];
        if (whole < parameter.min || whole > parameter.max) return false;
        mask = width_mask(range_bits(parameter.max));
        value = static_cast<std::uint64_t>(whole);
      }
      if (((bits[v] ^ value) & known[v] & mask) != 0) return false;
      if ((mask & ~known[v]) != 0) learned = true;
      known[v] |= mask;
      bits[v] = (bits[v] & ~mask) | value;
    }
    std::copy(known, known + names_, known_);
    std::copy(bits, bits + names_, bits_);
    return true;
  }

  Resolution resolve(Values& out) {
    const Protocol& p = *protocol_;
    int guessed_variable[kMaxGuessedBits];
    int guessed_bit[kMaxGuessedBits];
    int guesses = 0;
    bool wholly_guessed = false;  // a parameter that no frame sends as it is: its value must be the only one that fits
    for (int v : p.parameters) {
      const Variable& parameter = p.variables[static_cast<std::size_t>(v)];
      // A parameter no bit sends as it is, with a default, takes its default;
      // without one, every value of a small range is tried.
      if (known_[v] == 0 && parameter.default_value >= 0) continue;
      if (known_[v] == 0 && (parameter.min < 0 || guesses + range_bits(parameter.max) > kMaxGuessedBits))
        return Resolution::Undetermined;
      wholly_guessed = wholly_guessed || known_[v] == 0;
      for (std::uint64_t unknown = width_mask(range_bits(parameter.max)) & ~known_[v]; unknown != 0;
           unknown &= unknown - 1) {
        if (guesses == kMaxGuessedBits) return Resolution::Undetermined;
        guessed_variable[guesses] = v;
        guessed_bit[guesses++] = std::countr_zero(unknown);
      }
    }
    int solutions = 0;
    Values found_state{};
    for (std::uint32_t guess = 0; guess < (1u << guesses); ++guess) {
      Values values{};
      for (int v : p.parameters)
        if (known_[v] != 0 || p.variables[static_cast<std::size_t>(v)].default_value < 0)
          set_value(values, v, static_cast<std::int64_t>(bits_[v] & known_[v]));
      for (int g = 0; g < guesses; ++g)
        if ((guess >> g & 1) != 0) values.value[guessed_variable[g]] |= std::int64_t{1} << guessed_bit[g];
      if (!fill_defaults(values)) return Resolution::Undetermined;
      if (!in_ranges(values)) continue;
      bool every_frame = true;
      Values state = values;
      for (int k = 0; k < count_ && every_frame; ++k) every_frame = verify(frames_[k], state);
      if (!every_frame) continue;
      if (solutions++ > 0) return Resolution::Undetermined;
      out = values;
      found_state = state;
      if (!wholly_guessed) break;
    }
    if (solutions == 0) return Resolution::Contradiction;
    state_ = found_state;
    return Resolution::Resolved;
  }

  bool fill_defaults(Values& values) const {
    const Protocol& p = *protocol_;
    for (int v : p.parameters) {
      if (is_known(values, v)) continue;
      std::int64_t value = 0;
      if (!evaluate(p, p.variables[static_cast<std::size_t>(v)].default_value, values, value)) return false;
      set_value(values, v, value);
    }
    return set_initial_values(p, values);
  }

  bool in_ranges(const Values& values) const {
    for (int v : protocol_->parameters) {
      const Variable& parameter = protocol_->variables[static_cast<std::size_t>(v)];
      if (values.value[v] < parameter.min || values.value[v] > parameter.max) return false;
    }
    return true;
  }

  // The frame sent again from the values comes out as it was measured, bit for
  // bit; values goes on with what the frame assigns.
  bool verify(const RunFrame& stored, Values& values) const {
    const PlanFrame& pf = frame(stored.plan_frame);
    if (pf.all_direct) return true;
    int next_field = pf.first_field;
    auto check_up_to = [&](int field) {
      for (; next_field <= field; ++next_field) {
        const FieldUse& use = plan_->fields[static_cast<std::size_t>(next_field)];
        std::uint64_t sent = 0;
        int width = 0;
        if (!evaluate_bitfield(*protocol_, use.node, values, sent, width) || width != use.width) return false;
        if (sent != stored.field_values[next_field - pf.first_field]) return false;
      }
      return true;
    };
    for (int e = pf.first_element; e < pf.end_element; ++e) {
      const Element& el = plan_->elements[static_cast<std::size_t>(e)];
      if (el.kind == ElementKind::Assign) {
        std::int64_t value = 0;
        if (!evaluate(*protocol_, el.expression, values, value)) return false;
        set_value(values, el.variable, value);
      } else if (el.kind == ElementKind::Symbol && el.first_bit >= 0) {
        const SymbolSet& set = plan_->sets[static_cast<std::size_t>(el.set)];
        const int last = plan_->bits[static_cast<std::size_t>(el.first_bit + set.bits - 1)].field;
        if (!check_up_to(last)) return false;
      }
    }
    return check_up_to(pf.end_field - 1);
  }

  const Protocol* protocol_ = nullptr;
  const DecodePlan* plan_ = nullptr;
  FrameMatcher matcher_;
  FrameMatch match_{};
  FrameMatch lookahead_{};
  RunFrame frames_[kMaxRunFrames] = {};
  int count_ = 0;
  int names_ = 0;  // the protocol's variables: only these of the arrays below are in use
  std::uint64_t known_[kMaxVariables] = {};
  std::uint64_t bits_[kMaxVariables] = {};
  bool resolved_ = false;
  Values state_{};  // the names' values after the frames taken, once resolved
  Kept before_{}, before_last_{};
  double cost_ = 0;  // the frames' match costs, summed
  std::size_t entries_ = 0;  // the entries they span
};

RunDecoder run_decoder;

std::uint64_t mix(std::uint64_t hash, double value) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  return (hash ^ bits) * 0x100000001B3ull;
}

// What a frame's match depends on: its elements' shapes and gap, the bounds
// worked out from them, and the tolerances.
std::uint64_t frame_signature(const DecodePlan& plan, const PlanFrame& frame) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (double value : {plan.hints.relative_tolerance, plan.hints.absolute_tolerance_us, plan.hints.minimum_leadout_us,
                       frame.longest_inner_space_us, frame.shortest_first_mark_us, frame.longest_first_mark_us,
                       static_cast<double>(frame.fewest_marks), static_cast<double>(frame.most_marks),
                       static_cast<double>(frame.marks_may_merge), static_cast<double>(frame.short_gap),
                       static_cast<double>(frame.extent_end)})
    hash = mix(hash, value);
  for (int e = frame.first_element; e < frame.end_element; ++e) {
    const Element& el = plan.elements[static_cast<std::size_t>(e)];
    hash = mix(hash, static_cast<double>(el.kind));
    if (el.kind == ElementKind::FinalGap) hash = mix(mix(hash, el.extent ? 1 : 0), el.us);
    if (el.kind != ElementKind::Symbol) continue;
    const SymbolSet& set = plan.sets[static_cast<std::size_t>(el.set)];
    hash = mix(mix(hash, set.shape_count), set.bits);
    for (int s = 0; s < set.shape_count; ++s) {
      const SymbolShape& shape = plan.shapes[static_cast<std::size_t>(set.first_shape + s)];
      hash = mix(hash, shape.piece_count);
      for (int q = 0; q < shape.piece_count; ++q) {
        const Piece& piece = plan.pieces[static_cast<std::size_t>(shape.first_piece + q)];
        hash = mix(mix(hash, piece.mark ? 1 : 0), piece.us);
      }
    }
  }
  return hash;
}

std::uint64_t frame_layout(const DecodePlan& plan, const PlanFrame& frame) {
  std::uint64_t hash = mix(0xCBF29CE484222325ull, plan.msb ? 1 : 0);  // the order a symbol's bits go in
  for (int e = frame.first_element; e < frame.end_element; ++e) {
    const Element& el = plan.elements[static_cast<std::size_t>(e)];
    if (el.kind != ElementKind::Symbol || el.first_bit < 0) continue;
    const SymbolSet& set = plan.sets[static_cast<std::size_t>(el.set)];
    for (int j = 0; j < set.bits; ++j) {
      const PlanBit& bit = plan.bits[static_cast<std::size_t>(el.first_bit + j)];
      hash = mix(mix(hash, bit.field - frame.first_field), bit.index);
    }
  }
  return mix(hash, frame.end_field - frame.first_field);
}

bool build_section(const Protocol& protocol, const Section& section, Mode mode, DecodePlan& plan, int& frames,
                   std::string& error) {
  const std::size_t before = plan.frames.size();
  PlanBuilder builder(protocol, plan, mode);
  Walker walker(protocol, builder, nullptr);
  if (const Status walked = walker.walk(section, mode); !walked) {
    error = builder.error() != nullptr ? builder.error() : walked.message();
    return false;
  }
  frames = static_cast<int>(plan.frames.size() - before);
  return true;
}

}  // namespace

Result<DecodePlan> build_decode_plan(const Protocol& protocol, const Sections& sections, const DecodeHints& hints) {
  DecodePlan plan;
  plan.msb = protocol.msb;
  plan.hints = hints;
  if (protocol.parameters.size() > static_cast<std::size_t>(kMaxDecodedParameters))
    return fail(ErrorKind::Unsupported, "more than 16 parameters");
  for (const Stream& stream : protocol.streams)
    for (const Item& item : stream.items)
      if (item.kind != ItemKind::Bitfield && item.kind != ItemKind::Assignment && item.expression >= 0)
        return fail(ErrorKind::Unsupported,
                    "its durations are names that its symbols assign anew: the decoder's symbols have fixed shapes");
  std::string error;
  if (!build_section(protocol, sections.intro, Mode::Intro, plan, plan.intro_frames, error) ||
      !build_section(protocol, sections.repeat, Mode::Repeat, plan, plan.repeat_frames, error) ||
      !build_section(protocol, sections.ending, Mode::Ending, plan, plan.ending_frames, error))
    return fail(ErrorKind::Unsupported, error);
  if (plan.intro_frames + plan.repeat_frames == 0) return fail(ErrorKind::Unsupported, "no frame to recognise");
  // A frame whose bits are one mark or one space each is what most runs of
  // marks and spaces are, whatever durations begin or end it; a frame of one
  // mark is any flash of light. A protocol needs one frame that is neither.
  const char* noise = nullptr;
  for (const PlanFrame& frame : plan.frames) {
    bool structured = false;
    for (int e = frame.first_element; e < frame.end_element && !structured; ++e) {
      const Element& el = plan.elements[static_cast<std::size_t>(e)];
      if (el.kind != ElementKind::Symbol) continue;
      const SymbolSet& set = plan.sets[static_cast<std::size_t>(el.set)];
      for (int s = 0; s < set.shape_count && !structured && set.bits > 0; ++s)
        structured = plan.shapes[static_cast<std::size_t>(set.first_shape + s)].piece_count > 1;
    }
    if (!structured) {
      noise = "its frames are bits of one mark or one space each, which any run of marks and spaces fits";
    } else if (frame.most_marks < 2) {
      noise = "its frames have a single mark each, which any flash of light is";
    } else {
      noise = nullptr;
      break;
    }
  }
  if (noise != nullptr) return fail(ErrorKind::Unsupported, noise);
  for (Piece& piece : plan.pieces) piece.inverse_allowed_miss = 1 / allowed_miss(plan.hints, piece.us);
  for (PlanFrame& frame : plan.frames) {
    frame.signature = frame_signature(plan, frame);
    frame.layout = frame_layout(plan, frame);
  }
  return plan;
}

bool decode_run(const Protocol& protocol, const DecodePlan& plan, std::span<const std::uint32_t> durations_us,
                std::size_t start, RunResult& result) {
  return run_decoder.decode(protocol, plan, durations_us, start, result);
}

void forget_matches() { run_decoder.forget_matches(); }

}  // namespace irp
