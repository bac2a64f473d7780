// The main window's opening and its list, name, code and file commands.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "main_window_fixture.h"
#include "model/activity_log.h"
#include "app/button_list.h"
#include "model/sample_store.h"
#include "port/line_io.h"
#include "storage/settings_file.h"
#include "text/cp1251.h"

using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;

namespace {

using Names = std::vector<std::string>;

std::string name_of(int index) {
  char name[kNameSize];
  get_button_name(index, name);
  return name;
}

std::string code_of(int index) {
  char code[kCodeSize];
  get_button_code(index, code, sizeof code);
  return code;
}

Names table_names() {
  Names names;
  for (int i = 0; i < button_count(); ++i) names.push_back(name_of(i));
  return names;
}

}  // namespace

TEST_F(MainWindowTest, OpeningLoadsTheSettingsAndSetsTheStartValues) {
  write_file("vantrel.ini",
             std::string("[Hardware]\r\nAddress=2f8\r\nRX=DSR\r\nDTR=Signal\r\nRTS=+12\r\n"
                         "\r\n[HotButtons]\r\nPower\r\nmute\r\n") +
                 "Громкость+"_cp1251 + "\r\nChannel 1\r\n");
  samples_per_second = 12345.0f;
  line_masks = LineMasks{0xFF, 0xFF, 0xFF};
  main_window_state.new_button_counter = 7;
  add_button("left over", "1");

  HeadlessDialog& w = open_main_window();

  EXPECT_EQ(main_window, &w);
  EXPECT_EQ(std::string(main_window_state.working_directory), scratch_dir());
  EXPECT_EQ(std::string(settings_path()), scratch_dir() + "/vantrel.ini");
  EXPECT_EQ(settings.Address, 0x2F8);
  EXPECT_EQ(w.items(control::kButtonName),
            (Names{"Channel 1", "mute", "Power", "Громкость+"_cp1251}));
  EXPECT_EQ(button_count(), 0);
  EXPECT_TRUE(w.items(control::kButtonList).empty());
  EXPECT_EQ(main_window_state.new_button_counter, 0);
  EXPECT_STREQ(file_chooser_.filter, "Файлы описания ИК-пультов (*.ir)|*.ir|"_cp1251);
  EXPECT_EQ(samples_per_second, 700000.0f);
  EXPECT_STREQ(main_window_state.remote_path, "./file.ir");
  // Masks from the settings just loaded: DSR, RTS held asserted, DTR switched.
  EXPECT_EQ(line_masks.rx_mask, 0x20);
  EXPECT_EQ(line_masks.mcr_idle, 0x02);
  EXPECT_EQ(line_masks.mcr_toggle, 0x01);
  const DialogTemplate& dialog = kMainWindowTemplate;
  for (int i = 0; i < dialog.control_count; ++i) {
    const ControlTemplate& c = dialog.controls[i];
    if (c.kind == ControlKind::Edit || c.kind == ControlKind::MultiLineEdit ||
        c.kind == ControlKind::ComboBox) {
      EXPECT_EQ(w.text(c.id), "") << "control " << c.id;
    }
  }
}

TEST_F(MainWindowTest, WithoutSettingsFileNoNamesAreOffered) {
  HeadlessDialog& w = open_main_window();
  EXPECT_TRUE(w.items(control::kButtonName).empty());
  EXPECT_EQ(settings.Address, 0);
}

TEST_F(MainWindowTest, AddNumbersOnAcrossDeleteAndLoad) {
  HeadlessDialog& w = open_main_window();
  add_buttons(1);
  EXPECT_EQ(w.items(control::kButtonList), (Names{"New Button 1"}));
  EXPECT_EQ(w.list_selection(control::kButtonList), 0);
  EXPECT_EQ(w.text(control::kButtonName), "New Button 1");
  EXPECT_EQ(w.text(control::kButtonCode), "");

  // The new entry is selected, so a typed code goes into it.
  add_buttons(1);
  EXPECT_EQ(w.list_selection(control::kButtonList), 1);
  w.type(control::kButtonCode, "1011");
  w.click(control::kSetCode);
  EXPECT_EQ(code_of(1), "1011");

  w.click(control::kDelete);
  add_buttons(1);
  EXPECT_EQ(table_names(), (Names{"New Button 1", "New Button 3"}));

  system_.answer_next_file_dialog(scratch_dir() + "/remote.ir");
  w.click(control::kSaveAs);
  system_.answer_next_file_dialog(scratch_dir() + "/remote.ir");
  w.click(control::kLoad);
  ASSERT_EQ(table_names(), (Names{"New Button 1", "New Button 3"}));
  add_buttons(1);
  EXPECT_EQ(name_of(2), "New Button 4");
}

TEST_F(MainWindowTest, DeletingTheLastEntryLeavesNoSelection) {
  HeadlessDialog& w = open_main_window();
  add_buttons(2);
  w.type(control::kButtonCode, "0110");
  w.click(control::kSetCode);
  w.click(control::kDelete);
  EXPECT_EQ(table_names(), (Names{"New Button 1"}));
  EXPECT_EQ(w.list_selection(control::kButtonList), -1);
  EXPECT_EQ(w.text(control::kButtonName), "");
  EXPECT_EQ(w.text(control::kButtonCode), "");
}

TEST_F(MainWindowTest, DeleteWithoutSelectionRemovesNothing) {
  HeadlessDialog& w = open_main_window();
  add_buttons(2);
  w.list_select(control::kButtonList, -1);
  w.click(control::kDelete);
  EXPECT_EQ(button_count(), 2);
  EXPECT_EQ(w.list_selection(control::kButtonList), -1);
}

TEST_F(MainWindowTest, RenameAndSetCodeActOnTheSelectedEntryOnly) {
  struct Case {
    const char* what;
    int selection;  // -1: none
    int command;
    Names names;
    std::vector<std::string> codes;
    int selection_after;
    std::string name_field, code_field;  // afterwards
  };
  const Case cases[] = {
      {"rename", 1, control::kRename, {"a", "typed name", "c"}, {"1", "10", "11"}, 1,
       "typed name", "10"},
      {"rename, no selection", -1, control::kRename, {"a", "b", "c"}, {"1", "10", "11"}, -1, "", ""},
      {"set code", 1, control::kSetCode, {"a", "b", "c"}, {"1", "0101", "11"}, 1, "typed name",
       "0101"},
      {"set code, no selection", -1, control::kSetCode, {"a", "b", "c"}, {"1", "10", "11"}, -1,
       "typed name", "0101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessDialog& w = open_main_window();
    add_button("a", "1");
    add_button("b", "10");
    add_button("c", "11");
    refresh_button_list(w);
    w.choose(control::kButtonList, c.selection);
    w.type(control::kButtonName, "typed name");
    w.type(control::kButtonCode, "0101");
    w.click(c.command);
    EXPECT_EQ(table_names(), c.names);
    EXPECT_EQ(code_of(0), c.codes[0]);
    EXPECT_EQ(code_of(1), c.codes[1]);
    EXPECT_EQ(code_of(2), c.codes[2]);
    EXPECT_EQ(w.list_selection(control::kButtonList), c.selection_after);
    EXPECT_EQ(w.items(control::kButtonList), c.names);
    EXPECT_EQ(w.text(control::kButtonName), c.name_field);
    EXPECT_EQ(w.text(control::kButtonCode), c.code_field);
  }
}

TEST_F(MainWindowTest, LongNamesAndCodesAreCutToWhatTheyMayHold) {
  HeadlessDialog& w = open_main_window();
  add_buttons(1);
  w.type(control::kButtonName, std::string(300, 'n'));
  w.click(control::kRename);
  EXPECT_EQ(name_of(0), std::string(63, 'n'));
  // The copy keeps what the table holds: a typed code of 300 characters whole,
  // a longer one cut at the table's 1023.
  for (const std::size_t typed : {std::size_t{300}, std::size_t{1023}, std::size_t{1100}}) {
    SCOPED_TRACE(typed);
    w.type(control::kButtonCode, std::string(typed, '1'));
    w.click(control::kSetCode);
    EXPECT_EQ(code_of(0), std::string(std::min<std::size_t>(typed, 1023), '1'));
  }
  // A code longer than the field shows survives the copy of the field as shown.
  set_button_code(0, (std::string(700, '1') + "0").c_str());
  w.choose(control::kButtonList, 0);
  w.click(control::kSetCode);
  EXPECT_EQ(code_of(0), std::string(700, '1') + "0");
}

TEST_F(MainWindowTest, SelectingShowsTheEntry) {
  HeadlessDialog& w = open_main_window();
  add_button("first", "1010");
  add_button("second", "a2b");
  refresh_button_list(w);
  w.choose(control::kButtonList, 1);
  EXPECT_EQ(w.text(control::kButtonName), "second");
  EXPECT_EQ(w.text(control::kButtonCode), "a2b");
  // A code longer than 511 characters is shown in its first 511.
  set_button_code(0, std::string(1000, '1').c_str());
  w.choose(control::kButtonList, 0);
  EXPECT_EQ(w.text(control::kButtonCode), std::string(511, '1'));
}

TEST_F(MainWindowTest, AFullTableStillAdvancesTheCounter) {
  HeadlessDialog& w = open_main_window();
  for (int i = 0; i < kButtonCapacity - 1; ++i) add_button("old", "1");
  refresh_button_list(w);
  add_buttons(2);
  EXPECT_EQ(button_count(), kButtonCapacity);
  EXPECT_EQ(main_window_state.new_button_counter, 2);
  EXPECT_EQ(w.list_selection(control::kButtonList), kButtonCapacity - 1);
  EXPECT_EQ(w.text(control::kButtonName), "New Button 1");
  w.click(control::kDelete);
  add_buttons(1);
  EXPECT_EQ(name_of(kButtonCapacity - 1), "New Button 3");
}

TEST_F(MainWindowTest, SaveAsProposesTheModelAsNameInTheStartFolder) {
  HeadlessDialog& w = open_main_window();
  w.type(control::kDeviceClass, "TV/Video");
  w.type(control::kModel, "RC 5");
  add_buttons(1);
  system_.answer_next_file_dialog(scratch_dir() + "/tv");
  w.click(control::kSaveAs);
  ASSERT_EQ(system_.file_dialogs().size(), 1u);
  const RecordedFileDialog& seen = system_.file_dialogs()[0];
  EXPECT_EQ(seen.kind, FileDialogKind::Save);
  EXPECT_FALSE(seen.file_must_exist);
  EXPECT_EQ(seen.proposed_name, scratch_dir() + "/RC 5");
  // The remote file comes first and stays the default; the other tools' formats follow.
  EXPECT_EQ(seen.filter, (Names{"Файлы описания ИК-пультов (*.ir)"_cp1251, "*.ir", "LIRC lircd.conf", "*.conf",
                                "Flipper", "*.ir", "Pronto Hex", "*.txt", "mode2", "*.mode2", "Broadlink", "*.txt",
                               "Broadlink (hexadecimal)", "*.txt", "SmartIR", "*.json", "Global Cache sendir", "*.txt", "C arrays", "*.h", "ESPHome",
                               "*.yaml", "Tasmota IRsend", "*.txt", "Girr XML", "*.girr", "IRDB CSV", "*.csv"}));
  EXPECT_EQ(std::string(main_window_state.remote_path), scratch_dir() + "/tv.ir");
  EXPECT_FALSE(read_file(scratch_dir() + "/tv.ir").empty());
  EXPECT_EQ(w.list_selection(control::kButtonList), 0);
}

TEST_F(MainWindowTest, TheProposedSaveNameIsCutTo255Characters) {
  HeadlessDialog& w = open_main_window();
  w.type(control::kDeviceClass, std::string(200, 'd'));
  w.type(control::kManufacturer, std::string(200, 'm'));
  w.click(control::kSaveAs);
  EXPECT_EQ(system_.file_dialogs().at(0).proposed_name,
            std::string(200, 'd') + "_" + std::string(54, 'm'));
}

TEST_F(MainWindowTest, TheProposedSaveNameIsAFileSystemName) {
  HeadlessDialog& w = open_main_window();
  w.type(control::kDeviceClass, "Телевизор"_cp1251);
  w.type(control::kManufacturer, "Сони"_cp1251);
  w.click(control::kSaveAs);
  EXPECT_EQ(system_.file_dialogs().at(0).proposed_name, scratch_dir() + "/Телевизор_Сони_");
}

TEST_F(MainWindowTest, ACancelledSaveWritesNothingAndForgetsThePath) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  add_buttons(1);
  system_.cancel_next_file_dialog();
  w.click(control::kSaveAs);
  EXPECT_STREQ(main_window_state.remote_path, "");
  system_.cancel_next_file_dialog();
  w.click(control::kLoad);
  EXPECT_EQ(system_.file_dialogs().at(1).proposed_name, "");
  EXPECT_TRUE(system_.file_dialogs().at(1).file_must_exist);
  for (const auto& entry : std::filesystem::directory_iterator(scratch_dir()))
    EXPECT_NE(entry.path().extension(), ".ir") << entry.path();
}

TEST_F(MainWindowTest, LoadSelectsTheFirstEntryInEveryCase) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  // Nothing to select after a cancel with an empty table.
  w.click(control::kLoad);
  EXPECT_EQ(system_.file_dialogs().at(0).proposed_name, "") << "the open dialog proposes no name";
  EXPECT_EQ(w.list_selection(control::kButtonList), -1);
  EXPECT_EQ(w.text(control::kButtonName), "");

  add_button("first", "1");
  add_button("second", "10");
  refresh_button_list(w);
  w.choose(control::kButtonList, 1);
  system_.cancel_next_file_dialog();
  w.click(control::kLoad);
  EXPECT_EQ(w.list_selection(control::kButtonList), 0);
  EXPECT_EQ(w.text(control::kButtonName), "first");

  system_.answer_next_file_dialog(scratch_dir() + "/two.ir");
  w.click(control::kSaveAs);
  clear_buttons();
  refresh_button_list(w);
  system_.answer_next_file_dialog(scratch_dir() + "/two.ir");
  w.click(control::kLoad);
  EXPECT_EQ(w.items(control::kButtonList), (Names{"first", "second"}));
  EXPECT_EQ(w.list_selection(control::kButtonList), 0);
  EXPECT_EQ(w.text(control::kButtonCode), "1");
}

TEST_F(MainWindowTest, LogAppendFromAWorkerThreadReachesTheLog) {
  HeadlessDialog& w = open_main_window();
  log_append("ui line\r\n", 100);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    log_append("worker line\r\n", 100);
    log_format("got %d keys", 3);
    done = true;
  });
  ASSERT_TRUE(system_.pump_until([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(w.text(control::kLog), "ui line\r\nworker line\r\ngot 3 keys");
}

TEST_F(MainWindowTest, AboutAndSettingsRunAsModalDialogs) {
  HeadlessDialog& w = open_main_window();
  bool about_closed_by_ok = false;
  system_.on_next_modal([&](HeadlessDialog& about) {
    about.press_enter();
    about_closed_by_ok = !about.is_open() && about.result() == 1;
  });
  w.click(control::kAbout);
  w.click(control::kSettings);
  EXPECT_EQ(system_.modal_history(), (std::vector<int>{103, 131}));
  EXPECT_TRUE(about_closed_by_ok);
  EXPECT_TRUE(w.is_open());
}

TEST_F(MainWindowTest, CloseEndsTheWindowAndReadAgainDoesNothing) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  add_buttons(1);
  w.click(control::kReadAgain);
  EXPECT_EQ(button_count(), 1);
  EXPECT_TRUE(w.is_open());
  w.press_escape();
  EXPECT_FALSE(w.is_open());
  EXPECT_EQ(w.result(), 0);
}

TEST_F(MainWindowTest, PlayDoubleClickAndPlayAfterEditingSendTheStoredCode) {
  HeadlessDialog& w = open_main_window();
  w.type(control::kFiller, "38000");
  w.type(control::kDataClock, "2000");
  w.type(control::kPacketCount, "1");
  add_button("other", "1111111111");
  add_button("key", "1010011");
  refresh_button_list(w);

  struct Way {
    const char* what;
    void (*act)(HeadlessDialog&);
  };
  const Way ways[] = {
      {"select, then play",
       [](HeadlessDialog& d) {
         d.choose(control::kButtonList, 1);
         d.click(control::kPlay);
       }},
      {"double-click", [](HeadlessDialog& d) { d.double_click(control::kButtonList, 1); }},
      {"edited but not stored",
       [](HeadlessDialog& d) {
         d.choose(control::kButtonList, 1);
         d.type(control::kButtonCode, "1");
         d.click(control::kPlay);
       }},
  };
  std::string first_dump;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    std::filesystem::remove("ir_data.reconstruct.raw");
    way.act(w);
    const std::string dump = read_file("ir_data.reconstruct.raw");
    ASSERT_FALSE(dump.empty());
    if (first_dump.empty()) first_dump = dump;
    EXPECT_EQ(dump, first_dump);
    EXPECT_EQ(w.text(control::kButtonCode), "1010011");
  }
}

TEST_F(MainWindowTest, OptimiseKeepsTheSelectionAndStartsAFreshLog) {
  for (int selection : {1, -1}) {
    SCOPED_TRACE(selection);
    HeadlessDialog& w = open_main_window();
    add_button("first", "0000000000101");
    add_button("second", "0000000000111");
    refresh_button_list(w);
    w.choose(control::kButtonList, selection);
    w.type(control::kButtonName, "typed");
    w.type(control::kButtonCode, "typed");
    log_append("old text\r\n", 100);
    w.click(control::kOptimize);
    EXPECT_EQ(w.text(control::kLog).find("old text"), std::string::npos);
    EXPECT_EQ(w.items(control::kButtonList), (Names{"first", "second"}));
    EXPECT_EQ(w.list_selection(control::kButtonList), selection);
    EXPECT_EQ(w.text(control::kButtonName), selection < 0 ? "" : "second");
    EXPECT_EQ(w.text(control::kButtonCode), selection < 0 ? "" : code_of(1));
  }
}

TEST_F(MainWindowTest, ChangesAreNotGivenUpWithoutAQuestion) {
  enum Answer { kSave, kDiscard, kCancel, kNoQuestion };
  struct Case {
    const char* what;
    bool ask_to_save;
    bool change;  // the remote differs from its file when Close is clicked
    Answer answer;
    bool closed, saved;
  };
  const Case cases[] = {
      {"save", true, true, kSave, true, true},
      {"discard", true, true, kDiscard, true, false},
      {"cancel", true, true, kCancel, false, false},
      {"unchanged since it was saved", true, false, kNoQuestion, true, false},
      {"AskToSave=0", false, true, kNoQuestion, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    HeadlessSystem system;
    FileChooser chooser;
    MainWindowHandler handler(chooser);
    if (!c.ask_to_save) write_file("vantrel.ini", "[Options]\r\nAskToSave=0\r\n");
    HeadlessDialog& w = system.open(kMainWindowTemplate, handler);
    w.click(control::kAdd);
    system.answer_next_file_dialog(scratch_dir() + "/first.ir");
    w.click(control::kSaveAs);  // the remote is now as on its file
    if (c.change) w.type(control::kComment, "changed");
    if (c.answer == kSave) system.answer_next_file_dialog(scratch_dir() + "/second.ir");
    if (c.answer != kNoQuestion) system.answer_next_message(c.answer);
    w.click(control::kClose);
    if (c.answer == kNoQuestion) {
      EXPECT_TRUE(system.messages().empty());
    } else {
      ASSERT_EQ(system.messages().size(), 1u);
      EXPECT_EQ(system.messages()[0].text, "Пульт изменён. Сохранить изменения?"_cp1251);
      EXPECT_EQ(system.messages()[0].buttons,
                (Names{"Сохранить..."_cp1251, "Не сохранять"_cp1251, "Отмена"_cp1251}));
    }
    EXPECT_EQ(w.is_open(), !c.closed);
    EXPECT_EQ(std::filesystem::exists(scratch_dir() + "/second.ir"), c.saved);
    if (c.saved) {
      EXPECT_NE(read_file(scratch_dir() + "/second.ir").find("Comment=changed"), std::string::npos);
    }
    main_window = nullptr;
  }
}

TEST_F(MainWindowTest, LoadFileAsksFirstAndACancelKeepsTheRemote) {
  HeadlessDialog& w = open_main_window();
  add_buttons(1);
  system_.answer_next_message(2);  // cancel
  w.click(control::kLoad);
  EXPECT_TRUE(system_.file_dialogs().empty());
  EXPECT_EQ(table_names(), (Names{"New Button 1"}));
  // A loaded remote is its file's again: Close asks nothing.
  write_file("other.ir", "[Buttons]\r\nPower=1\r\n");
  system_.answer_next_message(1);  // discard
  system_.answer_next_file_dialog(scratch_dir() + "/other.ir");
  w.click(control::kLoad);
  EXPECT_EQ(table_names(), (Names{"Power"}));
  w.click(control::kClose);
  EXPECT_EQ(system_.messages().size(), 2u);
  EXPECT_FALSE(w.is_open());
}

TEST_F(MainWindowTest, AFileNotSavedOrNotLoadedIsAlsoAMessageBox) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  add_buttons(1);
  system_.answer_next_file_dialog(scratch_dir() + "/no such folder/x.ir");
  w.click(control::kSaveAs);
  system_.answer_next_file_dialog(scratch_dir() + "/missing.ir");
  w.click(control::kLoad);
  const std::string folder = scratch_dir();
  ASSERT_EQ(system_.messages().size(), 2u);
  EXPECT_EQ(system_.messages()[0].text,
            "Файл \""_cp1251 + folder + "/no such folder/x.ir\" не сохранён (подробности в журнале)"_cp1251);
  EXPECT_EQ(system_.messages()[1].text, "Файл \""_cp1251 + folder + "/missing.ir\" не загружен (подробности в журнале)"_cp1251);
  EXPECT_EQ(system_.messages()[1].buttons, (Names{"OK"}));
  // A failed save leaves the question to come: the remote is still unsaved.
  std::strcpy(settings.AskToSave, "");
  w.click(control::kClose);
  EXPECT_EQ(system_.messages().size(), 3u);
  EXPECT_TRUE(w.is_open());
}

TEST(DialogTemplates, EveryButtonSaysWhatItDoesWhenThePointerRestsOnIt) {
  for (const DialogTemplate* dialog : {&kMainWindowTemplate, &kSettingsTemplate, &kAboutTemplate, &kVirtualRemoteTemplate,
                                       &kRemoteChoiceTemplate, &kSignalTemplate, &kProtocolButtonTemplate}) {
    for (int i = 0; i < dialog->control_count; ++i) {
      const ControlTemplate& control = dialog->controls[i];
      if (control.kind != ControlKind::Button && control.kind != ControlKind::DefaultButton) continue;
      EXPECT_TRUE(control.tooltip != nullptr && control.tooltip[0] != '\0')
          << "dialog " << dialog->id << ", button " << control.id;
    }
  }
}

// Save As proposes the remote's folder when it may be written, else the start
// folder; the open dialog names no file and offers lircd.conf files by their names.
TEST_F(MainWindowTest, TheFileDialogsStartWhereTheRemoteCameFrom) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  std::filesystem::create_directories("remotes");
  write_file("remotes/tv.ir", "[Device]\r\nModel=RM 887\r\n[Buttons]\r\nPower=1\r\n");
  system_.answer_next_file_dialog(scratch_dir() + "/remotes/tv.ir");
  w.click(control::kLoad);
  ASSERT_EQ(system_.file_dialogs().size(), 1u);
  EXPECT_EQ(system_.file_dialogs()[0].proposed_name, "");
  EXPECT_EQ(system_.file_dialogs()[0].filter.at(3), "*.conf;lircd.conf*;*.txt;*.ir;*.mode2;*.json;*.h;*.yaml;*.yml;*.girr;*.xml;*.csv");
  w.click(control::kSaveAs);
  EXPECT_EQ(system_.file_dialogs().at(1).proposed_name, scratch_dir() + "/remotes/RM 887");
  // A folder the user cannot write into (here: gone): the start folder instead.
  std::strcpy(main_window_state.remote_path, (scratch_dir() + "/gone/remote.ir").c_str());
  w.click(control::kSaveAs);
  EXPECT_EQ(system_.file_dialogs().at(2).proposed_name, scratch_dir() + "/RM 887");
}
