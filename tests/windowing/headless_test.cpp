#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "windowing/headless/headless.h"

namespace {

enum { kEdit = 10, kSorted = 11, kList = 12, kCheck = 13, kRadioA = 14, kRadioB = 15, kRadioC = 16, kOk = 1 };

const ControlTemplate kControls[] = {
    {ControlKind::DefaultButton, kOk, "OK", 0, 0, 10, 10, kStyleNone},
    {ControlKind::Edit, kEdit, "", 0, 0, 10, 10, kStyleNone},
    {ControlKind::ComboBox, kSorted, "", 0, 0, 10, 10, kStyleSorted},
    {ControlKind::ListBox, kList, "", 0, 0, 10, 10, kStyleNotify},
    {ControlKind::CheckBox, kCheck, "check", 0, 0, 10, 10, kStyleNone},
    {ControlKind::RadioButton, kRadioA, "a", 0, 0, 10, 10, kStyleGroupStart},
    {ControlKind::RadioButton, kRadioB, "b", 0, 0, 10, 10, kStyleNone},
    {ControlKind::RadioButton, kRadioC, "c", 0, 0, 10, 10, kStyleNone},
};
const DialogTemplate kDialog{7, "test", 0, 0, 100, 100, "MS Sans Serif", 8, kControls,
                             static_cast<int>(std::size(kControls))};

struct Event {
  int id;
  Notification notification;
};

class Recorder : public DialogHandler {
 public:
  std::vector<Event> events;
  void on_open(Window&) override {}
  void on_command(Window& window, int id, Notification notification) override {
    events.push_back({id, notification});
    if (id == kOk) window.close(kOk);
  }
};

class HeadlessTest : public testing::Test {
 protected:
  HeadlessSystem system;
  Recorder recorder;
  HeadlessDialog& dialog = system.open(kDialog, recorder);
};

}  // namespace

TEST_F(HeadlessTest, TextReadsAreBoundedAndSettingNotifiesLikeTyping) {
  dialog.set_text(kEdit, "abcdef");
  char small[4];
  EXPECT_EQ(dialog.get_text(kEdit, small, sizeof small), 3u);
  EXPECT_STREQ(small, "abc");
  dialog.type(kEdit, " 36000.50");
  EXPECT_EQ(dialog.get_number(kEdit), 36000u);
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[0].notification, Notification::TextChanged);
  EXPECT_EQ(recorder.events[1].notification, Notification::TextChanged);
}

TEST_F(HeadlessTest, ListsSortSelectAndOnlyUsersNotify) {
  for (const char* name : {"mute", "Power", "1"}) dialog.list_add(kSorted, name);
  EXPECT_EQ(dialog.items(kSorted), (std::vector<std::string>{"1", "mute", "Power"}));
  dialog.list_add(kList, "b");
  dialog.list_add(kList, "a");
  EXPECT_EQ(dialog.items(kList), (std::vector<std::string>{"b", "a"}));
  dialog.list_select(kList, 5);
  EXPECT_EQ(dialog.list_selection(kList), -1);
  dialog.list_select(kList, 1);
  EXPECT_TRUE(recorder.events.empty());
  dialog.double_click(kList, 0);
  EXPECT_EQ(dialog.list_selection(kList), 0);
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[0].notification, Notification::SelectionChanged);
  EXPECT_EQ(recorder.events[1].notification, Notification::DoubleClicked);
  dialog.list_delete(kList, 0);
  EXPECT_EQ(dialog.list_selection(kList), -1);
}

TEST_F(HeadlessTest, MarksAndDisabledControls) {
  dialog.click(kCheck);
  EXPECT_TRUE(dialog.is_checked(kCheck));
  dialog.click(kRadioB);
  dialog.click(kRadioC);
  EXPECT_FALSE(dialog.is_checked(kRadioB));
  EXPECT_TRUE(dialog.is_checked(kRadioC));
  dialog.set_enabled(kCheck, false);
  dialog.click(kCheck);
  EXPECT_TRUE(dialog.is_checked(kCheck));
  dialog.press_enter();
  EXPECT_FALSE(dialog.is_open());
  EXPECT_EQ(dialog.result(), kOk);
}

TEST_F(HeadlessTest, WorkerCallsRunOnTheUserInterfaceThreadWhileTheWorkerWaits) {
  std::thread::id ran_on;
  std::string seen_by_worker;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    dialog.on_ui_thread([&] { ran_on = std::this_thread::get_id(); });
    dialog.set_text(kEdit, "from the worker");  // returns only once carried out
    seen_by_worker = dialog.text(kEdit);
    finished = true;
  });
  ASSERT_TRUE(system.pump_until([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(seen_by_worker, "from the worker");
  ASSERT_EQ(recorder.events.size(), 1u);  // the change notified on this thread
}

TEST_F(HeadlessTest, ModalActorsAndFileDialogAnswers) {
  Recorder inner;
  system.on_next_modal([](HeadlessDialog& modal) { modal.click(kOk); });
  EXPECT_EQ(dialog.run_modal(kDialog, inner), kOk);
  EXPECT_EQ(dialog.run_modal(kDialog, inner), 2);  // no actor: the Esc key, then closed
  EXPECT_EQ(system.modal_history(), (std::vector<int>{7, 7}));

  system.answer_next_file_dialog("/tmp/remote.ir");
  char path[64] = "proposed";
  const FileDialogRequest request{FileDialogKind::Open, "Remotes\0*.ir\0", "/tmp", "proposed", true};
  EXPECT_TRUE(dialog.choose_file(request, path, sizeof path));
  EXPECT_STREQ(path, "/tmp/remote.ir");
  EXPECT_FALSE(dialog.choose_file(request, path, sizeof path));  // nothing queued: cancelled
  ASSERT_EQ(system.file_dialogs().size(), 2u);
  EXPECT_EQ(system.file_dialogs()[0].filter, (std::vector<std::string>{"Remotes", "*.ir"}));
  EXPECT_TRUE(system.file_dialogs()[0].file_must_exist);
}
