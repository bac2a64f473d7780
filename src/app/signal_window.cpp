#include "app/signal_window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/dialog_templates.h"
#include "app/capture_worker.h"
#include "app/button_list.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/text.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "notation/long_code.h"
#include "text/cp1251.h"
#include "windowing/display_language.h"
#include "app/window_codes.h"

namespace sc = signal_control;

namespace {

ReplaySource g_replay_source = nullptr;
std::int32_t g_learned_button = -1;  // the button the last capture added; -1: none
// Its code and the DataClock field as the capture left them, which the analysis's self-check laid out.
char g_learned_code[kCodeSize];
std::int32_t g_learned_clock = 0;

// Nearer and farther by these factors for the zoom buttons.
constexpr double kZoomStep = 0.5;

std::int32_t field_number(Window& window, int id) {
  const std::uint32_t number = window.get_number(id);
  return number > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(number);
}

void describe_check(const char* what, const OverlayCheck& check, char* text, std::size_t size) {
  if (!check.compared) {
    text[0] = '\0';
    return;
  }
  const TimingDeviation& d = check.deviation;
  char length[32];
  format_duration(d.worst_us, length, sizeof length);
  const std::string verdict = shown_form(d.within ? "в допуске приёмника"_cp1251 : "вне допуска приёмника"_cp1251);
  if (d.expected_marks != d.actual_marks)
    format_text(text, size, "%s: %s; %s %u %s %u", shown_form(what).c_str(), verdict.c_str(),
                shown_form("меток"_cp1251).c_str(), d.actual_marks, shown_form("вместо"_cp1251).c_str(),
                d.expected_marks);
  else
    format_text(text, size, "%s: %s; %s %s %d, %s (%.1f %%)", shown_form(what).c_str(), verdict.c_str(),
                shown_form("хуже всего"_cp1251).c_str(),
                shown_form(d.worst_index % 2 == 0 ? "метка"_cp1251 : "пауза"_cp1251).c_str(), d.worst_index / 2 + 1,
                length, d.worst_percent);
}

void show_summary(Window& window, Window& main, int button, bool with_capture, const SignalPictureModel& picture) {
  char text[512];
  char name[kNameSize];
  get_button_name(button, name);
  char capture[192] = "";
  const AnalysisReport& report = last_capture.report;
  if (with_capture && report.samples_per_second > 0) {
    char length[32];
    format_duration(last_capture.count * 1e6 / report.samples_per_second, length, sizeof length);
    format_text(capture, sizeof capture, "; %s %u %s (%s), %s %d", shown_form("захват"_cp1251).c_str(),
                last_capture.count, shown_form("отсчётов"_cp1251).c_str(), length,
                shown_form("пакетов"_cp1251).c_str(), report.frame_count);
  } else if (button >= 0) {
    format_text(capture, sizeof capture, "; %s", shown_form("захвата за этой кнопкой нет"_cp1251).c_str());
  }
  if (button >= 0)
    format_text(text, sizeof text, "\"%s\": %d %s, %d %s%s", name, field_number(main, control::kFiller),
                shown_form("Гц"_cp1251).c_str(), field_number(main, control::kDataClock),
                shown_form("бит/с"_cp1251).c_str(), capture);
  else
    format_text(text, sizeof text, "%s%s", shown_form("Кнопка не выбрана"_cp1251).c_str(), capture);
  window.set_text(sc::kSummary, text);

  describe_check(picture.code_check.from_self_check ? "Самопроверка кода"_cp1251 : "Код против захвата"_cp1251,
                 picture.code_check, text, sizeof text);
  window.set_text(sc::kCodeCheck, text);
  describe_check(with_capture ? "Светодиод против захвата"_cp1251 : "Светодиод против кода"_cp1251,
                 picture.replay_check, text, sizeof text);
  window.set_text(sc::kReplayCheck, text);
}

}  // namespace

void set_replay_source(ReplaySource source) { g_replay_source = source; }

void note_capture_started() { g_learned_button = -1; }

void note_capture_ended(Window& window) {
  g_learned_button = last_capture.report.key_learned ? button_count() - 1 : -1;
  get_button_code(g_learned_button, g_learned_code, sizeof g_learned_code);
  g_learned_clock = field_number(window, control::kDataClock);
}

void note_button_deleted(int index) {
  if (index < 0) return;
  if (index == g_learned_button)
    g_learned_button = -1;
  else if (index < g_learned_button)
    --g_learned_button;
}

void note_buttons_replaced() { g_learned_button = -1; }

bool capture_behind(int button) {
  const AnalysisReport& report = last_capture.report;
  if (!report.analysed || last_capture.count == 0) return false;
  return !report.key_learned || (button >= 0 && button == g_learned_button);
}

void picture_of_button(Window& window, int button, bool with_capture, SignalPictureModel& out) {
  char code[kCodeSize] = "";  // the whole code, as the play command sends it
  char bits[kLongCodeSize] = "";
  CodeSources code_sources{bits, field_number(window, control::kFiller), field_number(window, control::kDataClock),
                           samples_per_second};
  const bool has_code = button >= 0 && button < button_count();
  if (has_code) {
    get_button_code(button, code, sizeof code);
    // As the play command sends it: a long code of the adaptive analysis whole.
    char prefix[kCodeTextSize] = "";
    char suffix[kCodeTextSize] = "";
    if (Window* main = main_window) WindowKeyAffixes(*main).read(prefix, suffix);
    expand_code_as_played(code, prefix, suffix, settings.Adaptive != 0, bits);
  }
  const AnalysisReport& report = last_capture.report;
  const CaptureSources capture{{last_capture.samples, last_capture.count},
                               {last_capture.envelope, last_capture.count},
                               report.samples_per_second,
                               &report};
  const auto replay = std::make_unique<TimingSequence>();
  if (g_replay_source != nullptr && !g_replay_source(*replay)) replay->clear();

  PictureSources sources;
  sources.capture = with_capture ? &capture : nullptr;
  sources.code = has_code ? &code_sources : nullptr;
  sources.replay = timing_entries(*replay);
  // The self-check describes the code only as the capture learned it, at the clock it learned.
  const bool checked_as_played = with_capture && report.self_checked && button == g_learned_button &&
                                 std::strcmp(code, g_learned_code) == 0 &&
                                 code_sources.data_clock == g_learned_clock;
  if (checked_as_played) sources.self_check = &report.self_check;
  build_picture(sources, out);
}

void SignalWindowHandler::on_open(Window& window) {
  const int button = main_window_.list_selection(control::kButtonList);
  const bool with_capture = capture_behind(button);
  picture_of_button(main_window_, button, with_capture, picture_);
  if (SignalView* view = window.signal_view(sc::kView)) view->show_picture(&picture_);
  show_summary(window, main_window_, button, with_capture, picture_);
}

void SignalWindowHandler::on_command(Window& window, int id, Notification) {
  if (id == 2) {
    window.close(2);
    return;
  }
  SignalView* view = window.signal_view(sc::kView);
  if (view == nullptr) return;
  const TimeSpan shown = view->shown_span();
  const double centre = 0.5 * (shown.first_us + shown.last_us);
  switch (id) {
    case sc::kWhole:
      view->show_span(picture_.extent());
      break;
    case sc::kOpening:
      view->show_span(picture_.opening_span());
      break;
    case sc::kZoomIn:
      view->show_span(zoomed_span(shown, centre, kZoomStep, picture_.extent()));
      break;
    case sc::kZoomOut:
      view->show_span(zoomed_span(shown, centre, 1 / kZoomStep, picture_.extent()));
      break;
    default:
      break;
  }
}
