#include "play_window.h"

#include <cstdio>
#include <iterator>

#include "model/button_list.h"
#include "model/button_table.h"
#include "model/main_window.h"
#include "model/sample_store.h"
#include "model/settings.h"

namespace playback_test {
namespace {

const ControlTemplate kControls[] = {
    {ControlKind::ListBox, control::kButtonList, "", 0, 0, 50, 50, kStyleNotify | kStyleVScroll},
    {ControlKind::ComboBox, control::kButtonName, "", 0, 0, 50, 12, kStyleSorted},
    {ControlKind::MultiLineEdit, control::kButtonCode, "", 0, 0, 50, 30, kStyleVScroll},
    {ControlKind::Edit, control::kFiller, "", 0, 0, 50, 12, kStyleNone},
    {ControlKind::Edit, control::kDataClock, "", 0, 0, 50, 12, kStyleNone},
    {ControlKind::Edit, control::kPacketCount, "", 0, 0, 50, 12, kStyleNone},
    {ControlKind::MultiLineEdit, control::kPrefix, "", 0, 0, 50, 30, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kSuffix, "", 0, 0, 50, 30, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kRepeatCode, "", 0, 0, 50, 30, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kLog, "", 0, 0, 50, 30, kStyleVScroll},
};
const DialogTemplate kPlayWindow{130, "play", 0, 0, 200, 200, "MS Sans Serif", 8, kControls,
                                 static_cast<int>(std::size(kControls))};

}  // namespace

void PlayWindowTest::SetUp() {
  saved_machine_ = machine_ops;
  reset_settings();
  clear_buttons();
  samples_per_second = 700000.0f;
  sample_count = 0;
  window = &system.open(kPlayWindow, behaviour_);
  main_window = window;
  std::remove("ir_data.reconstruct.raw");
}

void PlayWindowTest::TearDown() {
  main_window = nullptr;
  machine_ops = saved_machine_;
}

void PlayWindowTest::select_new_button(const char* name, const char* code) {
  add_button(name, code);
  refresh_button_list(*window);
  window->list_select(control::kButtonList, button_count() - 1);
}

}  // namespace playback_test
