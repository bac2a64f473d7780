#include "irp/irp_walk.h"

namespace irp {

namespace {

// More items than any protocol of the table walks by far.
constexpr long kMaxWalkSteps = 200000;

bool repeats(const Stream& stream) {
  return stream.repetition == Repetition::ZeroOrMore || stream.repetition == Repetition::OneOrMore;
}

SectionPart whole(const Protocol& protocol, int stream) {
  return {stream, 0, static_cast<int>(protocol.streams[static_cast<std::size_t>(stream)].items.size()), true};
}

// A variation of three alternatives in a repeated stream gives the stream an
// ending: the copy sent when the button is let go, with the third alternative.
bool has_ending_variation(const Stream& stream) {
  for (const Item& item : stream.items)
    if (item.kind == ItemKind::Variation && item.alternatives.size() >= 3) return true;
  return false;
}

// A variation whose alternative for a section is empty leaves the stream out
// of that section: "([][T=0][T=1],...)+" sends nothing first.
bool left_out(const Protocol& protocol, const SectionPart& part, Mode mode) {
  if (!part.whole) return false;
  for (const Item& item : protocol.streams[static_cast<std::size_t>(part.stream)].items) {
    if (item.kind != ItemKind::Variation) continue;
    const auto alternative = static_cast<std::size_t>(mode);
    if (alternative < item.alternatives.size() &&
        protocol.streams[static_cast<std::size_t>(item.alternatives[alternative])].items.empty())
      return true;
  }
  return false;
}

void drop_left_out(const Protocol& protocol, Section& section, Mode mode) {
  std::erase_if(section.parts, [&](const SectionPart& part) { return left_out(protocol, part, mode); });
}

bool split_top(const Protocol& protocol, Sections& sections, std::string& error) {
  sections = Sections{};
  if (protocol.body < 0) {
    error = "no irstream";
    return false;
  }
  const Stream& top = protocol.streams[static_cast<std::size_t>(protocol.body)];
  const SectionPart all = whole(protocol, protocol.body);
  switch (top.repetition) {
    case Repetition::ZeroOrMore:
      sections.repeat.parts.push_back(all);
      if (has_ending_variation(top)) sections.ending.parts.push_back(all);
      return true;
    case Repetition::OneOrMore:
      for (int i = 0; i < top.times; ++i) sections.intro.parts.push_back(all);
      sections.repeat.parts.push_back(all);
      if (has_ending_variation(top)) sections.ending.parts.push_back(all);
      return true;
    case Repetition::Times:
      for (int i = 0; i < top.times; ++i) sections.intro.parts.push_back(all);
      return true;
    case Repetition::Once: break;
  }
  const int count = static_cast<int>(top.items.size());
  int split = -1;
  for (int i = 0; i < count; ++i) {
    const Item& item = top.items[static_cast<std::size_t>(i)];
    if (item.kind != ItemKind::Stream || !repeats(protocol.streams[static_cast<std::size_t>(item.stream)])) continue;
    if (split >= 0) {
      error = "more than one repeated part";
      return false;
    }
    split = i;
  }
  if (split < 0) {
    sections.intro.parts.push_back(all);
    return true;
  }
  const int repeated = top.items[static_cast<std::size_t>(split)].stream;
  if (split > 0) sections.intro.parts.push_back({protocol.body, 0, split, false});
  const Stream& repeated_stream = protocol.streams[static_cast<std::size_t>(repeated)];
  if (repeated_stream.repetition == Repetition::OneOrMore)
    for (int i = 0; i < repeated_stream.times; ++i) sections.intro.parts.push_back(whole(protocol, repeated));
  sections.repeat.parts.push_back(whole(protocol, repeated));
  if (has_ending_variation(repeated_stream)) sections.ending.parts.push_back(whole(protocol, repeated));
  if (split + 1 < count) sections.ending.parts.push_back({protocol.body, split + 1, count, false});
  return true;
}

}  // namespace

Result<Sections> split_sections(const Protocol& protocol) {
  Sections sections;
  std::string error;
  if (!split_top(protocol, sections, error)) return fail(ErrorKind::BadInput, error);
  drop_left_out(protocol, sections.intro, Mode::Intro);
  drop_left_out(protocol, sections.repeat, Mode::Repeat);
  drop_left_out(protocol, sections.ending, Mode::Ending);
  return sections;
}

Walker::Walker(const Protocol& protocol, WalkTarget& target, Values* values)
    : protocol_(protocol), target_(target), values_(values) {}

bool Walker::fail(const char* message) {
  if (error_ == nullptr) error_ = message;
  return false;
}

Status Walker::failure(const char* message) {
  if (message != nullptr) fail(message);
  return ::fail(ErrorKind::BadInput, error_ != nullptr ? error_ : "bad stream");
}

bool Walker::push_scope(int bitspec) {
  if (depth_ + 1 >= kMaxNesting + 2) return fail("bitspecs nested too deeply");
  Scope& scope = scopes_[++depth_];
  scope.bitspec = bitspec;
  scope.count = 0;
  return true;
}

bool Walker::pop_scope() {
  if (scopes_[depth_].count != 0) return fail("a stream ends inside a symbol");
  --depth_;
  return true;
}

// Scope 0 has no bitspec: a bitspec entry of the protocol's own bitspec is
// sent there, and may hold durations only.
Status Walker::walk(const Section& section, Mode mode) {
  depth_ = -1;
  if (!push_scope(-1) || !push_scope(protocol_.bitspec)) return failure();
  for (const SectionPart& part : section.parts) {
    const Stream& stream = protocol_.streams[static_cast<std::size_t>(part.stream)];
    const bool own_scope = part.whole && stream.bitspec >= 0;
    if (own_scope && !push_scope(stream.bitspec)) return failure();
    target_.frame_start();
    if (!items(stream, part.first_item, part.end_item, mode)) return failure();
    if (own_scope && !pop_scope()) return failure();
    if (scopes_[depth_].count != 0) return failure("a part ends inside a symbol");
    if (!target_.frame_end()) return failure("a frame does not fit");
  }
  if (!pop_scope() || !pop_scope()) return failure();
  return {};
}

Status Walker::walk_entry(int bitspec, int value, int enclosing_bitspec) {
  depth_ = -1;
  if (!push_scope(-1) || (enclosing_bitspec >= 0 && !push_scope(enclosing_bitspec))) return failure();
  const BitSpec& entries = protocol_.bitspecs[static_cast<std::size_t>(bitspec)];
  if (value < 0 || static_cast<std::size_t>(value) >= entries.entries.size()) return failure("no such bitspec entry");
  const Stream& entry = protocol_.streams[static_cast<std::size_t>(entries.entries[static_cast<std::size_t>(value)])];
  if (!items(entry, 0, static_cast<int>(entry.items.size()), Mode::Intro)) return failure();
  while (depth_ >= 0)
    if (!pop_scope()) return failure();
  return {};
}

bool Walker::items(const Stream& stream, int first, int end, Mode mode) {
  if (++nesting_ > kMaxNesting * 4) return fail("streams nested too deeply");
  bool ok = true;
  for (int i = first; i < end && ok; ++i) ok = item(stream.items[static_cast<std::size_t>(i)], mode);
  --nesting_;
  return ok;
}

bool Walker::nested(const Stream& stream, Mode mode) {
  if (repeats(stream)) return fail("a repeated part inside another");
  const int copies = stream.repetition == Repetition::Times ? stream.times : 1;
  const bool frames = stream.repetition == Repetition::Times;
  for (int copy = 0; copy < copies; ++copy) {
    if (frames) target_.frame_start();
    if (stream.bitspec >= 0 && !push_scope(stream.bitspec)) return false;
    if (!items(stream, 0, static_cast<int>(stream.items.size()), mode)) return false;
    if (stream.bitspec >= 0 && !pop_scope()) return false;
    if (frames && !target_.frame_end()) return fail("a frame does not fit");
  }
  return true;
}

bool Walker::item(const Item& item, Mode mode) {
  if (++steps_ > kMaxWalkSteps) return fail("the signal is too long");
  switch (item.kind) {
    case ItemKind::Flash:
    case ItemKind::Gap:
    case ItemKind::Extent:
      if (scopes_[depth_].count != 0) return fail("a duration falls inside a symbol");
      if (item.expression >= 0) {  // a duration given by a name
        std::int64_t units = 0;
        if (values_ == nullptr || !evaluate(protocol_, item.expression, *values_, units))
          return fail("a duration's name has no value");
        // Its amount is one: duration_us gives the length of one of its units.
        if (!target_.duration(item.kind, duration_us(protocol_, item) * static_cast<double>(units)))
          return fail("the signal does not fit");
        return true;
      }
      if (!target_.duration(item.kind, duration_us(protocol_, item))) return fail("the signal does not fit");
      return true;
    case ItemKind::Bitfield: return bitfield(item.expression);
    case ItemKind::Stream: return nested(protocol_.streams[static_cast<std::size_t>(item.stream)], mode);
    case ItemKind::Assignment:
      if (values_ == nullptr) return target_.assignment(item.variable, item.expression) || fail("bad assignment");
      {
        std::int64_t value = 0;
        if (!evaluate(protocol_, item.expression, *values_, value)) return fail("an assignment cannot be computed");
        set_value(*values_, item.variable, value);
      }
      return true;
    case ItemKind::Variation: {
      const auto alternative = static_cast<std::size_t>(mode);
      if (alternative >= item.alternatives.size()) return true;
      const Stream& chosen = protocol_.streams[static_cast<std::size_t>(item.alternatives[alternative])];
      return items(chosen, 0, static_cast<int>(chosen.items.size()), mode);
    }
  }
  return fail("unknown item");
}

bool Walker::bitfield(int node) {
  Scope& scope = scopes_[depth_];
  if (scope.bitspec < 0) return fail("a bitfield without a bitspec");
  std::uint64_t bits = 0;
  int width = 0;
  int field = -1;
  if (values_ != nullptr) {
    if (!evaluate_bitfield(protocol_, node, *values_, bits, width)) return fail("a bitfield cannot be computed");
  } else {
    width = constant_bitfield_width(protocol_, node);
    if (width < 0) return fail("a bitfield's length is not a constant");
    field = target_.field(node, width);
    if (field < 0) return fail("too many bitfields");
  }
  const int k = protocol_.bitspecs[static_cast<std::size_t>(scope.bitspec)].bits_per_symbol;
  for (int j = 0; j < width; ++j) {
    // The value bit sent j-th: most significant first with msb.
    const int index = protocol_.msb ? width - 1 - j : j;
    scopes_[depth_].pending[scopes_[depth_].count++] = {field, index, static_cast<int>(bits >> index & 1)};
    if (scopes_[depth_].count == k && !complete_symbol(depth_)) return false;
  }
  return true;
}

bool Walker::complete_symbol(int depth) {
  Scope& scope = scopes_[depth];
  const int k = scope.count;
  scope.count = 0;
  if (values_ == nullptr)
    return target_.symbol(scope.bitspec, scopes_[depth - 1].bitspec, scope.pending, k) || fail("too many symbols");
  int value = 0;
  for (int j = 0; j < k; ++j) value |= scope.pending[j].value << (protocol_.msb ? k - 1 - j : j);
  const BitSpec& entries = protocol_.bitspecs[static_cast<std::size_t>(scope.bitspec)];
  const Stream& entry = protocol_.streams[static_cast<std::size_t>(entries.entries[static_cast<std::size_t>(value)])];
  // The entry is sent in the scope around this one, which may open scopes of
  // its own where this one lies: it is put back afterwards.
  const Scope held = scope;
  const int saved = depth_;
  depth_ = depth - 1;
  const bool ok = items(entry, 0, static_cast<int>(entry.items.size()), Mode::Intro);
  depth_ = saved;
  scopes_[depth] = held;
  return ok;
}

}  // namespace irp
