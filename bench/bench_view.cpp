// The signal view: drawing a whole capture of 1,048,576 samples against drawing
// 1,000 samples of it, in the same run. The capture is a NEC button held on
// the simulated adapter (and the same with receiver noise), learned by the
// capture worker's own steps; the picture of it is built once, as the signal
// window builds it, and each drawing is what the view does for one frame: a
// summary per pixel column for every lane (and, with the Qt window system,
// the painting itself, offscreen).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/capture_worker.h"
#include "app/signal_window.h"
#include "bench_support.h"
#include "capture/capture_run.h"
#include "fixed_window.h"
#include "model/button_table.h"
#include "model/sample_store.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"
#include "view/signal_picture.h"

#ifdef VANTREL_BENCH_QT
#include <QApplication>
#include <QImage>

#include "windowing/qt/qt_signal_view.h"
#endif

namespace {

constexpr std::uint32_t kStartDelayUs = 20000;
constexpr std::size_t kColumns = 1000;      // a wide view
constexpr double kFewSamples = 1000;        // the short span: this many samples of the capture
constexpr int kDrawingsPerRun = 10;         // each timed run draws this often, for a measurable time
constexpr int kViewWidth = 1100, kViewHeight = 360;

FixedWindow window;

struct Case {
  const char* name;
  double noise;
  SignalPictureModel picture;
  double build_seconds;
  TimeSpan whole;
  TimeSpan few;  // 1,000 samples in the middle of the key frame
};

Case cases[] = {{"nec", 0, {}, 0, {}, {}}, {"nec_noisy", 0.002, {}, 0, {}, {}}};

// The button held through one capture, then the picture of what it learned.
void capture_and_picture(Case& c) {
  SimConfig config;
  config.noise = c.noise;
  sim_configure(config);
  samples_per_second = 700000.0f;
  clear_buttons();
  sim_hold(*find_sample_button("nec-power"), kStartDelayUs);
  capture_into_window(window);
  sim_release();
  c.build_seconds = bench::seconds_of([&] { picture_of_button(window, button_count() - 1, true, c.picture); });
  c.whole = c.picture.extent();
  const TimeSpan opening = c.picture.opening_span();
  const double middle = 0.5 * (opening.first_us + opening.last_us);
  const double few_us = kFewSamples * 1e6 / last_capture.report.samples_per_second;
  c.few = {middle - few_us / 2, middle + few_us / 2};
}

std::vector<PixelSummary> columns(kColumns);

void summarise_all(const SignalPicture& picture, TimeSpan span) {
  for (int k = 0; k < kDrawingsPerRun; ++k)
    for (int lane = 0; lane < picture.lane_count(); ++lane) {
      picture.summarise(lane, span.first_us, span.length_us() / kColumns, columns);
      benchmark::DoNotOptimize(columns.data());
    }
}

void BM_summaries(benchmark::State& state, Case* c) {
  bench::time_against(
      state, bench::nothing_to_prepare, [c] { summarise_all(c->picture, c->whole); },
      [c] { summarise_all(c->picture, c->few); });
  state.counters["lanes"] = c->picture.lane_count();
}

#ifdef VANTREL_BENCH_QT
void BM_painting(benchmark::State& state, Case* c) {
  QtSignalView view(nullptr);
  view.resize(kViewWidth, kViewHeight);
  view.show_picture(&c->picture);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  auto paint = [&](TimeSpan span) {
    view.show_span(span);
    for (int k = 0; k < kDrawingsPerRun; ++k) view.render(&image);
  };
  bench::time_against(
      state, bench::nothing_to_prepare, [&] { paint(c->whole); }, [&] { paint(c->few); });
}
#endif

void register_benchmarks() {
  for (Case& c : cases) {
    benchmark::RegisterBenchmark((std::string("summaries/") + c.name).c_str(), BM_summaries, &c)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
#ifdef VANTREL_BENCH_QT
    benchmark::RegisterBenchmark((std::string("painting/") + c.name).c_str(), BM_painting, &c)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
#endif
  }
}

double worst_ratio(const char* measure, std::string& which) {
  double worst = 0;
  for (const Case& c : cases) {
    const double ratio = bench::median_ratio(std::string(measure) + "/" + c.name);
    if (ratio > worst) {
      worst = ratio;
      which = c.name;
    }
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VANTREL_BENCH_QT
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
#endif
  bench::ScratchDirectory folder;
  bench::load_shipped_settings(folder);
  install_simulated_adapter();
  {
    bench::MainWindowScope registered(&window);
    for (Case& c : cases) capture_and_picture(c);
  }
  register_benchmarks();
  if (!bench::run_benchmarks(argc, argv)) return 1;

  std::string which;
  const double summaries = worst_ratio("summaries", which);
  char what[160];
  std::snprintf(what, sizeof what,
                "signal view, whole capture / 1,000 samples of it: summaries of %d lanes x %zu columns (worst: %s)",
                cases[0].picture.lane_count(), kColumns, which.c_str());
  bench::report_ratio(what, summaries, 3.0);
#ifdef VANTREL_BENCH_QT
  const double painting = worst_ratio("painting", which);
  std::snprintf(what, sizeof what, "  painted by the Qt view, %d x %d pixels, offscreen (worst: %s)", kViewWidth,
                kViewHeight, which.c_str());
  bench::report_ratio(what, painting, 3.0);
#endif
  std::snprintf(what, sizeof what, "%.1f ms (noisy: %.1f ms)", cases[0].build_seconds * 1e3,
                cases[1].build_seconds * 1e3);
  bench::report_value("  apart: building the picture of a full capture, edges found once", what);
  return 0;
}
