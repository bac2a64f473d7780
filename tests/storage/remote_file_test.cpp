#include "app/remote_window.h"
#include "storage/remote_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "storage_fixture.h"
#include "support/test_env.h"
#include "text/cp1251.h"

using storage_test::FileSizeLimit;
using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

using Buttons = std::vector<std::pair<std::string, std::string>>;

constexpr int kHeaderIds[] = {control::kFiller,      control::kDataClock,    control::kPacketCount,
                              control::kPrefix,      control::kSuffix,       control::kRepeatCode,
                              control::kDeviceClass, control::kManufacturer, control::kModel,
                              control::kComment};

class RemoteFile : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // Tests of one process share the scratch folder: each starts in a folder of its own.
    folder = scratch_dir() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
  }

  // The header fields in file order, then the button table.
  std::vector<std::string> fields() {
    std::vector<std::string> texts;
    for (int id : kHeaderIds) texts.push_back(window.text(id));
    return texts;
  }

  static Buttons buttons() {
    Buttons all;
    char name[kNameSize];
    char code[kCodeSize];
    for (int i = 0; i < button_count(); ++i) {
      get_button_name(i, name);
      get_button_code(i, code, sizeof code);
      all.emplace_back(name, code);
    }
    return all;
  }

  void save(const std::string& path) {
    char buffer[kRemotePathSize] = {};
    path.copy(buffer, kRemotePathSize - 1);
    save_remote_file(buffer, window);
  }

  std::string folder;
};

void fill_small_remote(Window& window) {
  window.set_text(control::kFiller, "36000.00");
  window.set_text(control::kDataClock, "1200.50");
  window.set_text(control::kPacketCount, "3");
  window.set_text(control::kPrefix, "1a");
  window.set_text(control::kSuffix, "0b");
  window.set_text(control::kRepeatCode, "110");
  window.set_text(control::kDeviceClass, "TV/Video");
  window.set_text(control::kManufacturer, "Рубин"_cp1251);
  window.set_text(control::kModel, "RC 5");
  window.set_text(control::kComment, "Пульт в спальне"_cp1251);
  add_button("Power", "0110a");
  add_button("Громкость +"_cp1251, "1b");
  add_button("A name longer than fifteen", "R5:101");
  add_button("Mute", "c=d");
}

}  // namespace

TEST_F(RemoteFile, SavesTheHeaderAndButtonsByteForByte) {
  fill_small_remote(window);
  char path[kRemotePathSize] = "small";
  save_remote_file(path, window);
  EXPECT_STREQ(path, "small.ir");
  EXPECT_EQ(read_file("small.ir"), read_file(source_path("tests/data/small_remote.ir")));
  EXPECT_EQ(log(), "");
}

TEST_F(RemoteFile, ReadsBackTheFieldsAndTrimmedNames) {
  fill_small_remote(window);
  const std::vector<std::string> written = fields();
  for (int id : kHeaderIds) window.set_text(id, "");
  clear_buttons();

  load_remote_file(source_path("tests/data/small_remote.ir").c_str(), window);
  EXPECT_EQ(fields(), written);  // Comment included
  EXPECT_EQ(buttons(), (Buttons{{"Power", "0110a"},
                                {"Громкость +"_cp1251, "1b"},
                                {"A name longer than fifteen", "R5:101"},
                                {"Mute", "c=d"}}));
}

TEST_F(RemoteFile, AppendsTheExtensionOnlyWhenThePathHasNoneAnywhere) {
  std::filesystem::create_directory("folder.ir");
  const std::string longest(252, 'n');
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain.ir"},
      {"upper.IR", "upper.IR.ir"},
      {"named.ir", "named.ir"},
      {"named.irx", "named.irx"},
      {"folder.ir/inside", "folder.ir/inside"},
      {longest, longest + ".ir"},  // 255 characters: still fits
  };
  for (const auto& [given, saved] : cases) {
    char path[kRemotePathSize] = {};
    given.copy(path, kRemotePathSize - 1);
    save_remote_file(path, window);
    EXPECT_EQ(path, saved);
    EXPECT_TRUE(file_exists(saved)) << saved;
  }
  EXPECT_EQ(log(), "");
}

TEST_F(RemoteFile, APathWithoutRoomForTheExtensionIsNotSaved) {
  const std::string too_long(253, 'n');
  char path[kRemotePathSize] = {};
  too_long.copy(path, kRemotePathSize - 1);
  save_remote_file(path, window);
  EXPECT_EQ(path, too_long);
  EXPECT_FALSE(file_exists(too_long));
  EXPECT_FALSE(file_exists(too_long.substr(0, 252) + ".ir"));
  EXPECT_EQ(log(), "Not saved: \"" + too_long + "\" has no room for \".ir\" within 255 characters\r\n");
}

TEST_F(RemoteFile, LoadsWhatTheFileSaysAndNothingElse) {
  window.set_text(control::kPrefix, "old prefix");
  window.set_text(control::kSuffix, "old suffix");
  window.set_text(control::kDeviceClass, "kept class");
  window.set_text(control::kModel, "kept model");
  add_button("old", "1");
  write_file("edge.ir",
             "Filler=1\r\n"  // before the first section
             "[General]\r\n"
             "filler=99\r\n"
             "Filler = 38000 \r\n"
             "Class=in the wrong section\r\n"
             "[Other]\r\n"
             "DataClock=1000\r\n"  // an unknown section line leaves [General] current
             "\r\n"
             "[Device]\r\n"
             "Comment=  read back \r\n"
             "[Buttons]\r\n"
             "   Power  = 01 = 10 \r\n"
             "a=b=c\r\n"
             "no separator\r\n"
             "Last=0110");  // no line end
  load_remote_file("edge.ir", window);

  EXPECT_EQ(window.text(control::kFiller), "38000");
  EXPECT_EQ(window.text(control::kDataClock), "1000");
  EXPECT_EQ(window.text(control::kPrefix), "");
  EXPECT_EQ(window.text(control::kSuffix), "");  // no Suffix key: not the last remote's
  EXPECT_EQ(window.text(control::kDeviceClass), "kept class");
  EXPECT_EQ(window.text(control::kModel), "kept model");
  EXPECT_EQ(window.text(control::kComment), "read back");
  EXPECT_EQ(buttons(), (Buttons{{"Power", "01 = 10"}, {"a", "b=c"}, {"Last", "0110"}}));
  EXPECT_EQ(log(), "");
}

TEST_F(RemoteFile, ALineBreakInsideATextEndsItOnReading) {
  window.set_text(control::kPrefix, "1010\r\nab");
  add_button("B", "0101\r\nExtra=11");
  save("breaks.ir");
  const std::string text = read_file("breaks.ir");
  EXPECT_NE(text.find("\r\nPrefix=1010\r\nab\r\nSuffix=\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n              B=0101\r\nExtra=11\r\n"), std::string::npos) << text;

  load_remote_file("breaks.ir", window);
  EXPECT_EQ(window.text(control::kPrefix), "1010");
  EXPECT_EQ(buttons(), (Buttons{{"B", "0101"}, {"Extra", "11"}}));
}

TEST_F(RemoteFile, AWriteProtectedFileLoads) {
  write_file("locked.ir", "[Buttons]\r\nPower=1\r\n");
  ASSERT_EQ(chmod("locked.ir", 0444), 0);
  load_remote_file("locked.ir", window);
  EXPECT_EQ(buttons(), (Buttons{{"Power", "1"}}));
}

TEST_F(RemoteFile, AFileThatCannotBeOpenedChangesNothing) {
  fill_small_remote(window);
  const std::vector<std::string> before = fields();
  const Buttons table = buttons();
  std::filesystem::create_directory("a folder.ir");
  write_file("plain", "");
  const std::pair<std::string, std::string> cases[] = {
      {"missing.ir", "No such file or directory"},
      {"a folder.ir", "Is a directory"},
      {"plain/remote.ir", "Not a directory"},
  };
  for (const auto& [path, reason] : cases) {
    window.set_text(control::kLog, "");
    load_remote_file(path.c_str(), window);
    EXPECT_EQ(fields(), before) << path;
    EXPECT_EQ(buttons(), table) << path;
    EXPECT_EQ(log(), "Cannot load \"" + path + "\": " + reason + "\r\n");
  }
}

TEST_F(RemoteFile, AFailedSaveKeepsTheOldFileAndLogsOneLine) {
  fill_small_remote(window);
  write_file("remote.ir", "old remote");
  const auto before = storage_test::folder_entries(folder);
  {
    FileSizeLimit limit(100);  // the write stops a third of the way in
    save("remote.ir");
  }
  EXPECT_EQ(read_file("remote.ir"), "old remote");
  EXPECT_EQ(storage_test::folder_entries(folder), before);  // no temporary file left
  EXPECT_EQ(log(), "Cannot save \"remote.ir\": File too large\r\n");

  window.set_text(control::kLog, "");
  save("no such folder/remote.ir");
  EXPECT_EQ(log(), "Cannot save \"no such folder/remote.ir\": No such file or directory\r\n");
}

TEST_F(RemoteFile, AFullTableOfLongCodesAndRussianNamesComesBackWhole) {
  const std::string russian = "Кнопка громкости и каналов телевизора в большой комнате"_cp1251;
  for (int i = 0; i < kButtonCapacity; ++i) {
    std::string name = russian + " " + std::to_string(i);
    name.resize(63, 'z');
    std::string code(1023, '0');
    for (std::size_t k = 0; k < code.size(); ++k) code[k] = "01ab=R5:"[(k + static_cast<std::size_t>(i)) % 8];
    add_button(name.c_str(), code.c_str());
  }
  ASSERT_EQ(button_count(), kButtonCapacity);
  const Buttons table = buttons();
  fill_small_remote(window);
  window.set_text(control::kModel, std::string(300, 'm').c_str());  // written cut to 255
  std::vector<std::string> expected = fields();
  expected[8].resize(255);

  save("full.ir");
  for (int id : kHeaderIds) window.set_text(id, "");
  clear_buttons();
  load_remote_file("full.ir", window);
  EXPECT_EQ(fields(), expected);
  EXPECT_EQ(buttons(), table);
}

// The remote as a value, with more than the window holds: the file keeps what
// the window would (256 buttons, names of 63 and codes of 1023 characters,
// header texts cut to their room) and reads back as that.
TEST_F(RemoteFile, ARemoteValueIsWrittenAndReadAsTheWindowHoldsIt) {
  Remote remote;
  remote.filler = "38000";
  remote.prefix = std::string(1100, '1');
  remote.model = std::string(300, 'm');
  for (int i = 0; i < kButtonCapacity + 1; ++i)
    remote.buttons.push_back({std::string(70, 'n') + std::to_string(i), std::string(1100, 'a')});
  // One button more than a remote holds is refused rather than left out.
  const Status too_many = write_remote_file("value.ir", remote);
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.message(), "value.ir: not saved: 257 buttons, more than the 256 a remote can have");
  EXPECT_FALSE(vantrel_test::file_exists("value.ir"));
  remote.buttons.pop_back();
  ASSERT_TRUE(write_remote_file("value.ir", remote).ok());

  const Result<RemoteRead> read = read_remote_file("value.ir");
  ASSERT_TRUE(read.ok());
  const Remote& back = read->remote;
  EXPECT_EQ(back.filler, "38000");
  EXPECT_EQ(back.prefix, std::string(1023, '1'));
  EXPECT_EQ(back.model, std::string(255, 'm'));
  ASSERT_EQ(back.buttons.size(), static_cast<std::size_t>(kButtonCapacity));
  EXPECT_EQ(back.buttons.front().name, std::string(63, 'n'));
  EXPECT_EQ(back.buttons.back().code, std::string(1023, 'a'));
  for (bool present : read->present) EXPECT_TRUE(present);  // every key is written, empty or not

  write_file("sparse.ir", "[Device]\r\nModel=RC 5\r\n");
  const Result<RemoteRead> sparse = read_remote_file("sparse.ir");
  ASSERT_TRUE(sparse.ok());
  for (int i = 0; i < kRemoteFieldCount; ++i) EXPECT_EQ(sparse->present[i], i == kFieldModel) << kRemoteFields[i].key;

  const Result<RemoteRead> missing = read_remote_file("missing.ir");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "missing.ir: cannot read: No such file or directory");
}

TEST_F(RemoteFile, AFailedWriteOfAValueIsAnErrorAndKeepsTheOldFile) {
  write_file("kept.ir", "[General]\r\n");
  Remote remote;
  remote.buttons.assign(40, {"Power", std::string(1000, '1')});
  Status written;
  {
    FileSizeLimit limit(100);
    written = write_remote_file("kept.ir", remote);
  }
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.message(), "kept.ir: cannot be written: File too large");
  EXPECT_EQ(read_file("kept.ir"), "[General]\r\n");
}
