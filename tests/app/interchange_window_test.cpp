// "Загрузить файл" and "Сохранить как..." with the files of other infrared
// tools: recognised by content, several remotes asked for, bad files refused
// with the remote left exactly as it was.
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "text/cp1251.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::source_path;
using vantrel_test::write_file;
using Names = std::vector<std::string>;

std::string fixture(const std::string& name) { return source_path("tests/data/formats/" + name); }

// Every field of the remote and every button, to tell that nothing changed.
std::string remote_state(HeadlessDialog& w) {
  std::string state;
  for (int id : {control::kFiller, control::kDataClock, control::kPacketCount, control::kPrefix, control::kSuffix,
                 control::kRepeatCode, control::kDeviceClass, control::kManufacturer, control::kModel,
                 control::kComment})
    state += w.text(id) + "|";
  for (int i = 0; i < button_count(); ++i) state += std::string(button_table.names[i]) + "=" + button_table.codes[i] + "|";
  return state;
}

class InterchangeWindowTest : public MainWindowTest {
 protected:
  void load(const std::string& path) {
    system_.answer_next_file_dialog(path);
    window().click(control::kLoad);
  }
};

// LIRC's own files are named lircd.conf.hauppauge and the like.
TEST_F(InterchangeWindowTest, TheOpenDialogShowsOtherToolsFilesByTheirUsualNames) {
  open_main_window();
  load(fixture("nec.conf"));
  ASSERT_FALSE(system_.file_dialogs().empty());
  const RecordedFileDialog& seen = system_.file_dialogs().back();
  ASSERT_GE(seen.filter.size(), 4u);
  EXPECT_EQ(seen.filter[2], "Пульты других программ"_cp1251);
  for (const char* pattern : {"*.conf", "lircd.conf*", "*.json", "*.yaml", "*.girr", "*.csv"})
    EXPECT_NE(seen.filter[3].find(pattern), std::string::npos) << pattern;
}

TEST_F(InterchangeWindowTest, LoadImportsWhatTheContentIsWhateverTheName) {
  HeadlessDialog& w = open_main_window();
  write_file("codes.ir", read_file(fixture("nec.conf")));  // a lircd.conf under another tool's suffix
  load(scratch_dir() + "/codes.ir");
  EXPECT_EQ(w.items(control::kButtonList), (Names{"KEY_POWER", "KEY_VOLUMEUP", "KEY_VOLUMEDOWN", "KEY_MUTE"}));
  EXPECT_EQ(w.text(control::kFiller), "38000.00");
  EXPECT_EQ(w.text(control::kDataClock), "1777.80");
  EXPECT_EQ(w.text(control::kPacketCount), "2");
  EXPECT_EQ(w.text(control::kModel), "tv_nec");
  EXPECT_EQ(w.text(control::kRepeatCode).substr(0, 20), "11111111111111110000");
  EXPECT_EQ(w.list_selection(control::kButtonList), 0);
  EXPECT_NE(w.text(control::kLog).find("imported 4 buttons from"), std::string::npos) << w.text(control::kLog);

  // The remote file, as ever: saved and loaded back unchanged.
  const std::string before = remote_state(w);
  system_.answer_next_file_dialog(scratch_dir() + "/tv.ir");
  w.click(control::kSaveAs);
  load(scratch_dir() + "/tv.ir");
  EXPECT_EQ(remote_state(w), before);
  EXPECT_EQ(system_.file_dialogs().back().filter.at(0), "Файлы описания ИК-пультов (*.ir)"_cp1251);
}

TEST_F(InterchangeWindowTest, AFileWithSeveralRemotesAsksWhich) {
  HeadlessDialog& w = open_main_window();
  write_file("two.conf", read_file(fixture("raw.conf")) + read_file(fixture("rcmm.conf")));
  system_.on_next_modal([](HeadlessDialog& choice) {
    EXPECT_EQ(choice.items(choice_control::kRemotes), (Names{"fan_raw", "stb_rcmm"}));
    EXPECT_EQ(choice.list_selection(choice_control::kRemotes), 0);
    choice.double_click(choice_control::kRemotes, 1);
  });
  load(scratch_dir() + "/two.conf");
  EXPECT_EQ(system_.modal_history(), std::vector<int>{kRemoteChoiceDialogId});
  EXPECT_EQ(w.items(control::kButtonList), (Names{"MENU", "BACK"}));

  // Cancelled, nothing changes.
  const std::string before = remote_state(w);
  system_.on_next_modal([](HeadlessDialog& choice) { choice.click(choice_control::kCancel); });
  load(scratch_dir() + "/two.conf");
  EXPECT_EQ(remote_state(w), before);
  EXPECT_NE(w.text(control::kLog).find("no remote was chosen; the remote is as it was"), std::string::npos);
}

TEST_F(InterchangeWindowTest, ABadFileIsOneLineNamingFileAndLineAndTheRemoteStaysAsItWas) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  load(fixture("rc5.conf"));
  w.type(control::kComment, "mine");
  const std::string before = remote_state(w);
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"flags.conf", "begin remote\n  flags RC5|WOBBLE\n", "line 2: unknown flag \"WOBBLE\""},
      {"cut.txt", "Power: 0000 006D 0022 0002 0156 00AB\n", "line 1: the code is cut short"},
      {"garbage.bin", "\x01\x02 binary \xff\xfe no sections\n", "neither a remote file"},
  };
  for (const auto& c : cases) {
    write_file(scratch_dir() + "/" + c.name, c.text);  // the open dialog moved the process to the fixtures
    load(scratch_dir() + "/" + c.name);
    EXPECT_EQ(remote_state(w), before) << c.name;
    const std::string expected = "Not imported: \"" + scratch_dir() + "/" + c.name + "\": " + c.reason;
    EXPECT_NE(w.text(control::kLog).find(expected), std::string::npos) << w.text(control::kLog);
    // The log may be out of sight: a message box says it too.
    ASSERT_FALSE(system_.messages().empty());
    EXPECT_EQ(system_.messages().back().text,
              "Файл \""_cp1251 + scratch_dir() + "/" + c.name + "\" не загружен (подробности в журнале)"_cp1251);
  }
}

TEST_F(InterchangeWindowTest, SaveAsWritesTheFileTypeChosen) {
  HeadlessDialog& w = open_main_window();
  load(fixture("nec.conf"));
  system_.answer_next_file_dialog(scratch_dir() + "/tv", 1);  // LIRC, without a suffix
  w.click(control::kSaveAs);
  EXPECT_EQ(std::string(main_window_state.remote_path), scratch_dir() + "/tv.conf");
  // A NEC remote's buttons share one layout: written bit-coded, as irrecord writes it.
  const std::string conf = read_file(scratch_dir() + "/tv.conf");
  EXPECT_NE(conf.find("flags SPACE_ENC|CONST_LENGTH"), std::string::npos) << conf;
  EXPECT_NE(conf.find("          KEY_MUTE "), std::string::npos) << conf;
  system_.answer_next_file_dialog(scratch_dir() + "/tv.flipper.ir", 2);
  w.click(control::kSaveAs);
  const std::string flipper = read_file(scratch_dir() + "/tv.flipper.ir");
  EXPECT_EQ(flipper.rfind("Filetype: IR signals file\n", 0), 0u);
  // The NEC buttons as their protocol: device 4 (0x20DF's first byte, least significant bit first), function 8.
  EXPECT_NE(flipper.find("name: KEY_POWER\ntype: parsed\nprotocol: NEC\naddress: 04 00 00 00\ncommand: 08 00 00 00\n"),
            std::string::npos) << flipper;
  EXPECT_NE(w.text(control::kLog).find("exported 4 buttons to"), std::string::npos);
  // Read back, the codes are those saved.
  const std::string before = remote_state(w);
  load(scratch_dir() + "/tv.conf");
  EXPECT_EQ(w.items(control::kButtonList), (Names{"KEY_POWER", "KEY_VOLUMEUP", "KEY_VOLUMEDOWN", "KEY_MUTE"}));
  for (int i = 0; i < button_count(); ++i) EXPECT_NE(before.find(button_table.codes[i]), std::string::npos) << i;
}

}  // namespace
