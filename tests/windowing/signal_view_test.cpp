// What every signal view shares: zooming and panning within the picture, the
// ticks of the time axis, and the status line's words.
#include "windowing/signal_view.h"

#include <gtest/gtest.h>

#include <string>

#include "text/cp1251.h"

namespace {

constexpr TimeSpan kExtent{0, 100000};

TEST(SignalViewSpan, ZoomingKeepsThePointerWhereItWasAndStaysWithinThePicture) {
  struct Case {
    const char* what;
    TimeSpan shown;
    double anchor_us;
    double factor;
    TimeSpan expected;
  };
  const Case cases[] = {
      {"nearer about the middle", {40000, 60000}, 50000, 0.5, {45000, 55000}},
      {"nearer about a quarter", {40000, 60000}, 45000, 0.5, {42500, 52500}},
      {"farther, past the start", {0, 20000}, 5000, 4, {0, 80000}},
      {"farther than all of it", {10000, 90000}, 50000, 4, {0, 100000}},
      {"never nearer than the shortest span", {50000, 50040}, 50020, 0.01, {50010, 50030}},
      {"no factor changes nothing", {40000, 60000}, 50000, 0, {40000, 60000}},
  };
  for (const Case& c : cases) {
    const TimeSpan got = zoomed_span(c.shown, c.anchor_us, c.factor, kExtent);
    EXPECT_DOUBLE_EQ(got.first_us, c.expected.first_us) << c.what;
    EXPECT_DOUBLE_EQ(got.last_us, c.expected.last_us) << c.what;
  }
}

TEST(SignalViewSpan, PanningStopsAtEitherEnd) {
  EXPECT_DOUBLE_EQ(panned_span({10000, 30000}, 5000, kExtent).first_us, 15000);
  EXPECT_DOUBLE_EQ(panned_span({10000, 30000}, -50000, kExtent).first_us, 0);
  const TimeSpan end = panned_span({10000, 30000}, 1e9, kExtent);
  EXPECT_DOUBLE_EQ(end.first_us, 80000);
  EXPECT_DOUBLE_EQ(end.last_us, 100000);
  const TimeSpan tiny = kept_within({5, 6}, {0, 8});
  EXPECT_DOUBLE_EQ(tiny.first_us, 0) << "a picture shorter than the shortest span is shown whole";
  EXPECT_DOUBLE_EQ(tiny.last_us, 8);
}

TEST(SignalViewAxis, TicksAreRoundStepsInTheUnitThatReadsBest) {
  struct Case {
    TimeSpan span;
    int max_ticks;
    double step_us;
    double first_us;
    const char* first_label;
  };
  const Case cases[] = {
      {{0, 100000}, 10, 10000, 0, "0 мс"},
      {{12345, 13345}, 8, 200, 12400, "12400 мкс"},
      {{20000, 93250}, 8, 10000, 20000, "20 мс"},
      {{1000, 1010}, 5, 2, 1000, "1000 мкс"},
      {{0, 1497970}, 9, 200000, 0, "0 мс"},
      {{1250, 6250}, 4, 2000, 2000, "2 мс"},
      {{-300, 300}, 3, 200, -200, "-200 мкс"},
  };
  for (const Case& c : cases) {
    const AxisTicks ticks = axis_ticks(c.span, c.max_ticks);
    EXPECT_DOUBLE_EQ(ticks.step_us, c.step_us) << c.span.first_us;
    EXPECT_DOUBLE_EQ(ticks.first_us, c.first_us) << c.span.first_us;
    EXPECT_LE(ticks.count, c.max_ticks + 1);
    EXPECT_LE(ticks.first_us + (ticks.count - 1) * ticks.step_us, c.span.last_us);
    char label[32];
    format_tick(ticks, ticks.first_us, label, sizeof label);
    EXPECT_EQ(cp1251_to_utf8(label), c.first_label);
  }
}

TEST(SignalViewStatus, TheRunUnderThePointerIsNamedWithItsLengthAndStart) {
  char text[128];
  format_run({"Код"_cp1251, LaneLook::Code}, {12345, 12905, true}, text, sizeof text);
  EXPECT_EQ(cp1251_to_utf8(text), "Код: метка 560 мкс, с 12.345 мс");
  format_run({"Огибающая"_cp1251, LaneLook::Envelope}, {0, 40180, false}, text, sizeof text);
  EXPECT_EQ(cp1251_to_utf8(text), "Огибающая: пауза 40.18 мс, с 0.000 мс");
  format_run({"Биты"_cp1251, LaneLook::Bits}, {1000, 1560, true}, text, sizeof text);
  EXPECT_EQ(cp1251_to_utf8(text), "Биты: бит 1 560 мкс, с 1.000 мс");
  format_duration(1497970, text, sizeof text);
  EXPECT_EQ(cp1251_to_utf8(text), "1.498 с");
}

}  // namespace
