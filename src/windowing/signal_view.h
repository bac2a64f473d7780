// The signal view: infrared signals on one time axis, as lanes of light and
// dark one above the other, shown in the room of one control of a dialog (a
// label with the kStyleSignalView style).
//
// The window system paints the view and lets the user zoom and pan it; what
// it paints it asks of a SignalPicture, one summary per pixel column, so that
// a picture costs the same to paint at every zoom, however long the signal.
// Texts are code page 1251, as everywhere in this layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A stretch of the time axis, in microseconds.
struct TimeSpan {
  double first_us;
  double last_us;
  double length_us() const { return last_us - first_us; }
};

// What one lane shows within one pixel column. A column outside the lane has
// neither light nor dark.
struct PixelSummary {
  bool light;             // some light in the column
  bool dark;              // some dark in the column
  std::uint32_t changes;  // level changes inside the column
  std::uint32_t cells;    // cell boundaries inside the column (every change is one)
};

// A stretch of one level: a mark or a space, or one bit cell in a bit lane.
struct LevelRun {
  double start_us;
  double end_us;
  bool light;
};

// What a lane shows, which decides how it is drawn.
enum class LaneLook {
  Capture,   // the receiver's line as sampled, carrier and all
  Envelope,  // the same with the carrier removed
  Bits,      // bit cells: each run is one bit at the bit clock
  Code,      // a code laid out as the play command sends it
  Replay,    // what a playback sent
};

struct LaneInfo {
  const char* name;  // code page 1251
  LaneLook look;
};

enum class MarkKind {
  Frame,        // a frame of the capture that repeats the key or the repeat key
  KeyFrame,     // the frame that became the key
  RepeatFrame,  // the frame that became the repeat key
  Worst,        // the mark or space that misses the capture most
};

// A stretch of time marked over the lanes.
struct PictureMark {
  MarkKind kind;
  int lane;  // the lane it belongs to; -1: all lanes
  TimeSpan span;
  const char* text;  // code page 1251; may be empty
};

// What a view shows: lanes of level runs, and marks over them.
class SignalPicture {
 public:
  virtual ~SignalPicture() = default;

  virtual int lane_count() const = 0;
  virtual LaneInfo lane_info(int lane) const = 0;
  virtual TimeSpan extent() const = 0;        // all of every lane
  virtual TimeSpan opening_span() const = 0;  // what a view shows first

  // One summary for each of columns.size() columns, the first starting at
  // first_us, each us_per_pixel wide.
  virtual void summarise(int lane, double first_us, double us_per_pixel,
                         std::span<PixelSummary> columns) const = 0;
  // The run that holds time_us; false outside the lane.
  virtual bool run_at(int lane, double time_us, LevelRun& run) const = 0;
  // The runs that overlap span, in order, as many as runs can take; returns
  // how many overlap in all.
  virtual std::size_t runs_in(int lane, TimeSpan span, std::span<LevelRun> runs) const = 0;

  virtual int mark_count() const = 0;
  virtual PictureMark mark(int index) const = 0;
};

// How a lane or a mark looks, on screen and in a plot alike: its colour, and
// how much of what lies beneath a filled mark, or a mark's band, still shows
// through (opacity 1: none).
struct Tint {
  std::uint32_t rgb;  // 0xRRGGBB
  double opacity;
};
Tint lane_tint(LaneLook look);
Tint mark_tint(MarkKind kind);

// The view on screen. Called on the user-interface thread, as handlers are.
class SignalView {
 public:
  virtual ~SignalView() = default;
  // Shows picture at its opening span; null shows nothing. The picture must
  // stay alive and unchanged for as long as it is shown.
  virtual void show_picture(const SignalPicture* picture) = 0;
  // Shows span, kept within the picture's extent (see kept_within).
  virtual void show_span(TimeSpan span) = 0;
  virtual TimeSpan shown_span() const = 0;
};

// The shortest span a view zooms in to: a few samples of a capture.
inline constexpr double kShortestSpanUs = 20.0;

// span moved and, where longer, cut so that it lies within extent; at least
// kShortestSpanUs long (or all of a shorter extent).
TimeSpan kept_within(TimeSpan span, TimeSpan extent);

// shown zoomed by factor (below 1 nearer, above 1 farther) about anchor_us,
// which stays where it was on screen; kept within extent.
TimeSpan zoomed_span(TimeSpan shown, double anchor_us, double factor, TimeSpan extent);

// shown moved later by delta_us (earlier when negative); kept within extent.
TimeSpan panned_span(TimeSpan shown, double delta_us, TimeSpan extent);

// The labelled ticks of a time axis: every step_us from first_us on, labelled
// in milliseconds or microseconds, whichever the step reads best in.
struct AxisTicks {
  double first_us;
  double step_us;
  int count;
  bool in_ms;
};

// At most max_ticks ticks of a round step (1, 2 or 5 times a power of ten)
// within span.
AxisTicks axis_ticks(TimeSpan span, int max_ticks);

// "12.5 мс" or "250 мкс" for time_us in the unit and with the decimals that ticks need.
void format_tick(const AxisTicks& ticks, double time_us, char* text, std::size_t size);

// A duration for people: "560 мкс", "25.00 мс", "1.498 с".
void format_duration(double us, char* text, std::size_t size);

// The status line for the run under the pointer: lane name, mark, space or
// bit, its length and where it starts, such as
// "Код: метка 560 мкс, с 12.345 мс".
void format_run(const LaneInfo& lane, const LevelRun& run, char* text, std::size_t size);
