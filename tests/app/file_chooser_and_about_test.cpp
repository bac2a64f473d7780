// The file chooser around the platform's file dialogs, and the About box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/dialog_templates.h"
#include "app/file_chooser.h"
#include "app/program_icon.h"
#include "app/main_window_controls.h"
#include "support/test_env.h"
#include "text/cp1251.h"
#include "windowing/headless/headless.h"

using vantrel_test::scratch_dir;

namespace {

std::string current_directory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The entries of a converted filter, up to the empty one that ends them.
std::vector<std::string> entries_of(const char* converted) {
  std::vector<std::string> entries;
  for (const char* entry = converted; *entry != '\0'; entry += std::string(entry).size() + 1)
    entries.emplace_back(entry);
  return entries;
}

class FileChooserTest : public testing::Test {
 protected:
  void SetUp() override {
    main_window = nullptr;  // nothing to log into
    std::filesystem::create_directories(scratch_dir() + "/remotes");
    ASSERT_EQ(chdir(scratch_dir().c_str()), 0);
  }

  HeadlessSystem system_;
  AboutBoxHandler owner_handler_;
  HeadlessDialog& owner_ = system_.open(kAboutTemplate, owner_handler_);
  FileChooser chooser_;
};

}  // namespace

TEST(FilterConversion, SplitsAtTheFiltersLastCharacter) {
  struct Case {
    const char* filter;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"Все файлы (*.*)|*.*|"_cp1251, {"Все файлы (*.*)"_cp1251, "*.*"}},
      {"Файлы описания ИК-пультов (*.ir)|*.ir|"_cp1251,
       {"Файлы описания ИК-пультов (*.ir)"_cp1251, "*.ir"}},
      {"Remotes;*.ir;Timings|mode2;*.mode2;", {"Remotes", "*.ir", "Timings|mode2", "*.mode2"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    char converted[256];
    convert_filter(c.filter, converted, sizeof converted);
    EXPECT_EQ(entries_of(converted), c.entries);
  }
}

TEST(FilterConversion, ALongFilterIsCutAndStillEndsWithAnEmptyEntry) {
  const std::string filter = std::string(300, 'a') + "|";
  char converted[256];
  converted[255] = 'x';
  convert_filter(filter.c_str(), converted, sizeof converted);
  // The cut copy ends in 'a', which becomes the separator: every entry is empty.
  EXPECT_TRUE(entries_of(converted).empty());
  EXPECT_EQ(converted[255], '\0');
}

TEST_F(FileChooserTest, StartsWithAllFilesAndNoPath) {
  EXPECT_STREQ(chooser_.filter, "Все файлы (*.*)|*.*|"_cp1251);
  EXPECT_STREQ(chooser_.path, "");
}

TEST_F(FileChooserTest, OpenProposesThePathAndMovesToTheChosenFolder) {
  std::snprintf(chooser_.path, sizeof chooser_.path, "%s", "./file.ir");
  const std::string chosen = scratch_dir() + "/remotes/tv.ir";
  system_.answer_next_file_dialog(chosen);
  EXPECT_EQ(chooser_.choose_open(owner_), 0);
  ASSERT_EQ(system_.file_dialogs().size(), 1u);
  const RecordedFileDialog& seen = system_.file_dialogs()[0];
  EXPECT_EQ(seen.kind, FileDialogKind::Open);
  EXPECT_TRUE(seen.file_must_exist);
  EXPECT_EQ(seen.proposed_name, "./file.ir");
  EXPECT_EQ(seen.initial_directory, scratch_dir());
  EXPECT_EQ(seen.filter, (std::vector<std::string>{"Все файлы (*.*)"_cp1251, "*.*"}));
  EXPECT_EQ(std::string(chooser_.path), chosen);
  EXPECT_EQ(current_directory(), scratch_dir() + "/remotes");
}

TEST_F(FileChooserTest, SaveNeedsNoExistingFile) {
  system_.answer_next_file_dialog(scratch_dir() + "/remotes/new.ir");
  chooser_.choose_save(owner_);
  EXPECT_EQ(system_.file_dialogs().at(0).kind, FileDialogKind::Save);
  EXPECT_FALSE(system_.file_dialogs().at(0).file_must_exist);
  EXPECT_EQ(current_directory(), scratch_dir() + "/remotes");
}

TEST_F(FileChooserTest, CancelLeavesThePathEmptyAndTheFolderAlone) {
  std::snprintf(chooser_.path, sizeof chooser_.path, "%s", "proposed.ir");
  system_.cancel_next_file_dialog();
  chooser_.choose_open(owner_);
  EXPECT_STREQ(chooser_.path, "");
  EXPECT_EQ(current_directory(), scratch_dir());
}

TEST_F(FileChooserTest, APathTooLongToHoldIsNotTaken) {
  system_.answer_next_file_dialog(scratch_dir() + "/remotes/" + std::string(260, 'n') + ".ir");
  chooser_.choose_save(owner_);
  EXPECT_STREQ(chooser_.path, "");
  EXPECT_EQ(current_directory(), scratch_dir());
}

TEST(AboutBox, OkAndCloseEndItWithTheirId) {
  for (int id : {1, 2}) {
    HeadlessSystem system;
    AboutBoxHandler handler;
    HeadlessDialog& about = system.open(kAboutTemplate, handler);
    handler.on_command(about, 1234, Notification::Clicked);
    EXPECT_TRUE(about.is_open());
    handler.on_command(about, id, Notification::Clicked);
    EXPECT_FALSE(about.is_open());
    EXPECT_EQ(about.result(), id);
  }
}

TEST(AboutBox, ItsIconIsRegisteredInBothSizes) {
  register_program_icon();
  const IconResource* icon = find_icon(kProgramIconId);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->image_count, 2);
  for (int i = 0; i < icon->image_count; ++i) {
    const IconImage& image = icon->images[i];
    EXPECT_EQ(image.width, i == 0 ? 32 : 16);
    EXPECT_EQ(image.height, image.width);
    int opaque = 0;
    for (int p = 0; p < image.width * image.height; ++p) {
      ASSERT_LT(image.pixels[p], 16);
      if ((image.palette[image.pixels[p]] >> 24) != 0) ++opaque;
    }
    EXPECT_GT(opaque, image.width * image.height / 4);  // something is drawn
  }
}
