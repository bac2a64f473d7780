// Calls from a worker thread, modal dialogs owned by a window, the file
// dialogs, and the end of a program's windows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "windowing/qt/qt_fixture.h"
#include "support/test_env.h"

using namespace qt_test;
using vantrel_test::file_exists;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;
using N = Notification;

TEST(QtWorkerThread, WindowCallsRunOnTheUserInterfaceThreadWhileTheWorkerWaits) {
  QtWindowSystem& system = windows();
  Recorder handler;
  std::vector<std::thread::id> heard_on;
  handler.on_heard = [&](Window&, int, N) { heard_on.push_back(std::this_thread::get_id()); };
  Window& window = system.open(every_kind_template(), handler);

  const std::string log = "sampling...\r\nЧастота 36000 Гц\r\n"_cp1251;
  std::string read_back;
  int entries = -1, selection = -2;
  std::thread::id ran_on;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    window.set_text(every::kMultiLine, log.c_str());
    read_back = text_of(window, every::kMultiLine);  // the change is there at once
    for (const char* name : {"New IR key", "Power", "Mute"}) window.list_add(every::kList, name);
    window.list_select(every::kList, 2);
    entries = window.list_count(every::kList);
    selection = window.list_selection(every::kList);
    window.on_ui_thread([&] { ran_on = std::this_thread::get_id(); });
    done = true;
  });
  ASSERT_TRUE(system.process_events_until([&] { return done.load(); }));
  worker.join();

  EXPECT_EQ(read_back, log);
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(selection, 2);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(handler.ids_of(N::TextChanged), std::vector<int>{every::kMultiLine});
  for (std::thread::id id : heard_on) EXPECT_EQ(id, std::this_thread::get_id());
  window.close(0);
}

TEST(QtWorkerThread, CallsAfterTheWindowSystemEndedAnswerNothing) {
  windows();  // the application outlives the second system made here
  int argc = 1;
  char name[] = "second";
  char* argv[] = {name, nullptr};
  auto second = std::make_unique<QtWindowSystem>(argc, argv);
  Recorder handler;
  Window& window = second->open(every_kind_template(), handler);
  window.set_text(every::kEdit, "before");
  second.reset();

  // A capture worker may still hold the main window when the program ends.
  std::string text = "unset";
  int selection = 0;
  bool ran = false;
  std::thread worker([&] {
    text = text_of(window, every::kEdit);
    selection = window.list_selection(every::kList);
    window.on_ui_thread([&] { ran = true; });
  });
  worker.join();
  EXPECT_EQ(text, "");
  EXPECT_EQ(selection, -1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(text_of(window, every::kEdit), "");
}

namespace {

const DialogTemplate& box_at(int x, int y) {
  static const ControlTemplate controls[] = {
      {ControlKind::Label, kNoControlId, "Vantrel версия 0.4.4"_cp1251, 10, 7, 114, 8, kStyleNone},
      {ControlKind::DefaultButton, 1, "OK", 5, 54, 159, 14, kStyleNone},
  };
  static DialogTemplate dialog = {103, "О программе"_cp1251, 0, 0, 169, 74, "MS Sans Serif", 8,
                                  controls, 2};
  dialog.x = x;
  dialog.y = y;
  return dialog;
}

// Closes with the command's id, as the About box does.
class ClosesWithItsCommand : public DialogHandler {
 public:
  void on_open(Window&) override {}
  void on_command(Window& window, int id, N) override {
    if (id == 1 || id == 2) window.close(id);
  }
};

}  // namespace

TEST(QtModal, OwnedDialogOpensAtItsPlaceInTheOwnersClientAreaAndReturnsItsResult) {
  QtWindowSystem& system = windows();
  Recorder owner_handler;
  Window& owner = system.open(every_kind_template(), owner_handler);
  const QtWindowSystem::PixelRect o = system.client_rect(owner);

  ClosesWithItsCommand handler;
  QtWindowSystem::PixelRect placed{};
  system.on_next_modal([&](Window* box) {
    placed = system.frame_rect(*box);
    system.press_key(QtWindowSystem::Key::Enter);
  });
  EXPECT_EQ(owner.run_modal(box_at(22, 17), handler), 1);
  EXPECT_EQ(placed.x - o.x, system.pixels_x(owner, 22));
  EXPECT_EQ(placed.y - o.y, system.pixels_y(owner, 17));

  // At 0, 0 it is centred on the owner; an actor that leaves it open gets Esc for it.
  system.on_next_modal([&](Window* box) { placed = system.frame_rect(*box); });
  EXPECT_EQ(owner.run_modal(box_at(0, 0), handler), 2);
  EXPECT_NEAR(placed.x + placed.width / 2, o.x + o.width / 2, 1);
  EXPECT_NEAR(placed.y + placed.height / 2, o.y + o.height / 2, 1);
  owner.close(0);
}

TEST(QtFileDialog, FiltersBecomeQtFilters) {
  EXPECT_EQ(QtWindowSystem::file_dialog_filters("Файлы описания ИК-пультов (*.ir)\0*.ir\0\0"_cp1251),
            std::vector<std::string>{"Файлы описания ИК-пультов (*.ir)"});
  // "*.*" matches every file on the original platform, ";" separates patterns.
  EXPECT_EQ(QtWindowSystem::file_dialog_filters("Все файлы (*.*)\0*.*\0Timings\0*.mode2;*.txt\0\0"_cp1251),
            (std::vector<std::string>{"Все файлы (*)", "Timings (*.mode2 *.txt)"}));
  EXPECT_TRUE(QtWindowSystem::file_dialog_filters("").empty());
}

namespace {

class QtFileDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ + "/sub");
    write_file(folder_ + "/tv.ir", "[General]\r\n");
  }
  void TearDown() override { owner_.close(0); }

  // Runs the dialog and presses Enter in it; then acts in the next modal one, if
  // any comes. The path buffer starts as "untouched".
  bool run(FileDialogKind kind, const char* proposed, std::size_t size = 256,
           std::function<void(Window*)> then = {}) {
    std::strcpy(path_, "untouched");
    system_.on_next_modal([this](Window*) { system_.press_key(QtWindowSystem::Key::Enter); });
    if (then) system_.on_next_modal(std::move(then));
    const FileDialogRequest request{kind, "Remote files (*.ir)\0*.ir\0\0", folder_.c_str(), proposed,
                                    kind == FileDialogKind::Open};
    return owner_.choose_file(request, path_, size);
  }

  QtWindowSystem& system_ = windows();
  Recorder handler_;
  Window& owner_ = system_.open(every_kind_template(), handler_);
  std::string folder_ = scratch_dir() + "/remotes";
  char path_[256];
};

}  // namespace

TEST_F(QtFileDialogTest, OpenConfirmsOnlyAnExistingFile) {
  EXPECT_TRUE(run(FileDialogKind::Open, "tv.ir"));
  EXPECT_EQ(std::string(path_), folder_ + "/tv.ir");

  // Enter on a missing file brings up a warning; once that is answered the dialog
  // is still open, and Esc cancels it.
  bool warned = false;
  EXPECT_FALSE(run(FileDialogKind::Open, "missing.ir", sizeof path_, [&](Window*) {
    warned = true;
    system_.press_key(QtWindowSystem::Key::Enter);
  }));
  EXPECT_TRUE(warned);
  EXPECT_STREQ(path_, "untouched");
}

TEST_F(QtFileDialogTest, SaveTakesANewOrAnExistingNameWithoutAsking) {
  EXPECT_TRUE(run(FileDialogKind::Save, "new.ir"));
  EXPECT_EQ(std::string(path_), folder_ + "/new.ir");
  EXPECT_TRUE(run(FileDialogKind::Save, "tv.ir"));
  EXPECT_EQ(std::string(path_), folder_ + "/tv.ir");
  // A folder in the proposed name is where the dialog starts.
  EXPECT_TRUE(run(FileDialogKind::Save, "./sub/TV_Video__RC 5"));
  EXPECT_EQ(std::string(path_), folder_ + "/sub/TV_Video__RC 5");
}

TEST_F(QtFileDialogTest, NamesAreFileSystemNamesNotCodePageTexts) {
  // A Russian file name on a UTF-8 file system comes back as the bytes that open it.
  const std::string russian = "Пульт.ir";
  write_file(folder_ + "/" + russian, "[General]\r\n");
  EXPECT_TRUE(run(FileDialogKind::Open, russian.c_str()));
  EXPECT_EQ(std::string(path_), folder_ + "/" + russian);
  EXPECT_TRUE(file_exists(path_));
}

TEST_F(QtFileDialogTest, APathTheBufferCannotHoldIsNoChoice) {
  EXPECT_FALSE(run(FileDialogKind::Save, "new.ir", 12));
  EXPECT_STREQ(path_, "untouched");
}

TEST_F(QtFileDialogTest, CancelLeavesThePathAlone) {
  std::strcpy(path_, "untouched");
  system_.on_next_modal([this](Window*) { system_.press_key(QtWindowSystem::Key::Escape); });
  const FileDialogRequest request{FileDialogKind::Open, "", folder_.c_str(), "tv.ir", true};
  EXPECT_FALSE(owner_.choose_file(request, path_, sizeof path_));
  EXPECT_STREQ(path_, "untouched");
}

TEST(QtQuit, QuitWhenIdleEndsARunningDialogEvenOneThatStaysOpen) {
  QtWindowSystem& system = windows();
  Recorder keeps_open(false);
  system.quit_when_idle();
  EXPECT_EQ(system.run_dialog(every_kind_template(), keeps_open), 2);
  EXPECT_EQ(keeps_open.ids_of(N::Clicked), std::vector<int>{2});

  Recorder closes;
  system.quit_when_idle();
  EXPECT_EQ(system.run_dialog(every_kind_template(), closes), 2);
  EXPECT_EQ(closes.ids_of(N::Clicked), std::vector<int>{2});
}
