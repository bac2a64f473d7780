#include "support/field_window.h"

#include <iterator>

#include "storage/settings_file.h"
#include "support/test_env.h"

namespace vantrel_test {
namespace {

const ControlTemplate kFields[] = {
    {ControlKind::Edit, control::kDeviceClass, "", 4, 9, 121, 12, kStyleNone},
    {ControlKind::ListBox, control::kButtonList, "", 4, 139, 109, 142, kStyleNotify | kStyleVScroll},
    {ControlKind::Edit, control::kManufacturer, "", 4, 30, 121, 12, kStyleNone},
    {ControlKind::Edit, control::kModel, "", 4, 51, 121, 14, kStyleNone},
    {ControlKind::MultiLineEdit, control::kButtonCode, "", 118, 221, 288, 28, kStyleVScroll},
    {ControlKind::Edit, control::kFiller, "", 200, 113, 40, 13, kStyleNone},
    {ControlKind::Edit, control::kDataClock, "", 201, 134, 40, 12, kStyleNone},
    {ControlKind::MultiLineEdit, control::kLog, "", 135, 1, 285, 95, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kPrefix, "", 195, 169, 225, 20, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kSuffix, "", 195, 199, 225, 20, kStyleVScroll},
    {ControlKind::Edit, control::kComment, "", 4, 73, 121, 14, kStyleNone},
    {ControlKind::Edit, control::kPacketCount, "", 270, 147, 40, 12, kStyleNone},
    {ControlKind::MultiLineEdit, control::kRepeatCode, "", 118, 261, 302, 20, kStyleVScroll},
    {ControlKind::ComboBox, control::kButtonName, "", 4, 116, 111, 134, kStyleSorted},
};
const DialogTemplate kFieldWindow{130, "Vantrel", 0, 0, 424, 285, "MS Sans Serif", 8, kFields,
                                  static_cast<int>(std::size(kFields))};

}  // namespace

FieldWindow::FieldWindow() : dialog_(system_.open(kFieldWindow, behaviour_)) { register_main_window(&dialog_); }

FieldWindow::~FieldWindow() { register_main_window(nullptr); }

std::string shipped_settings(Analysis analysis) {
  std::string text = read_file(source_path("config/vantrel.ini"));
  const std::string on = "Adaptive=1\r\n";
  const std::size_t at = text.find(on);
  if (analysis == Analysis::Plain && at != std::string::npos) text.replace(at, on.size(), "Adaptive=0\r\n");
  return text;
}

void load_shipped_settings(Analysis analysis) {
  // A copy in the scratch folder, so that a capture storing its rate writes there.
  write_file("vantrel.ini", shipped_settings(analysis));
  set_settings_directory(scratch_dir().c_str());
  load_settings();
}

}  // namespace vantrel_test
