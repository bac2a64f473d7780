// Walking a parsed protocol in the order it sends: what the renderer and the
// decoder's plans both follow.
//
// A protocol sends an intro once, a repeat while the button is held and an
// ending when it is let go. The top stream decides which items go where:
// "(A)*" is all repeat; "(A)+" is A as the intro and again as the repeat;
// "(A,(B)*,C)" is A as the intro, B as the repeat and C as the ending, and
// with "(B)+" one copy of B is part of the intro too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "irp/irp_eval.h"
#include "irp/irp_model.h"

namespace irp {

enum class Mode : std::uint8_t { Intro, Repeat, Ending };

// Items [first_item, end_item) of one stream; a whole stream brings its own bitspec.
struct SectionPart {
  int stream;
  int first_item;
  int end_item;
  bool whole;
};

struct Section {
  std::vector<SectionPart> parts;
};

struct Sections {
  Section intro, repeat, ending;
};

// The intro, repeat and ending of a parsed protocol.
Result<Sections> split_sections(const Protocol& protocol);

// One bit of a symbol: which sent bitfield it belongs to, which bit of that
// field's value it is, and (when the walk knows the values) the bit itself.
struct SymbolBit {
  int field;
  int index;
  int value;
};

// What a walk reports, in the order the protocol sends.
class WalkTarget {
 public:
  virtual ~WalkTarget() = default;
  // kind is Flash, Gap or Extent.
  virtual bool duration(ItemKind kind, double us) = 0;
  // A frame begins: a part of a section, or a copy of a stream sent N times. Extents count from here.
  virtual void frame_start() {}
  // ... and ends.
  virtual bool frame_end() { return true; }
  // Walks without values only: a bitfield is sent (returns the number the symbols' bits
  // refer to it by, or -1 to stop), a symbol of a bitspec whose entries are sent
  // in the scope of enclosing_bitspec, a name assigned.
  virtual int field(int /*node*/, int /*width*/) { return -1; }
  virtual bool symbol(int /*bitspec*/, int /*enclosing_bitspec*/, const SymbolBit* /*bits*/, int /*count*/) {
    return false;
  }
  virtual bool assignment(int /*variable*/, int /*expression*/) { return true; }
};

// values: the names' values, which the walk updates as the streams assign
// them; with values the walk sends every symbol through its bitspec entry down
// to durations. Without values (nullptr) it reports fields, symbols and
// assignments instead. An Error names the first thing that went wrong.
class Walker {
 public:
  Walker(const Protocol& protocol, WalkTarget& target, Values* values);
  Status walk(const Section& section, Mode mode);
  // One entry of a bitspec, as an item list sent in the bitspec's own enclosing scope (values needed).
  Status walk_entry(int bitspec, int value, int enclosing_bitspec);

 private:
  struct Scope {
    int bitspec;
    SymbolBit pending[kMaxSymbolBits];
    int count;
  };

  bool fail(const char* message);
  // The first failure's message as an Error, after recording message (when not null) as fail does.
  Status failure(const char* message = nullptr);
  bool items(const Stream& stream, int first, int end, Mode mode);
  bool item(const Item& item, Mode mode);
  bool nested(const Stream& stream, Mode mode);
  bool push_scope(int bitspec);
  bool pop_scope();
  bool bitfield(int node);
  bool complete_symbol(int depth);

  const Protocol& protocol_;
  WalkTarget& target_;
  Values* values_;
  Scope scopes_[kMaxNesting + 2];
  int depth_ = -1;  // the innermost scope; scopes below it enclose it
  int nesting_ = 0;
  long steps_ = 0;  // items walked: streams repeated inside repeated streams could go on for ever
  const char* error_ = nullptr;
};

}  // namespace irp
