// The one save path on what a user's path may name: a file of another owner,
// a link, a device node, a FIFO, and a disk that fails at each step. The old
// file is whole after every failure, a node is never replaced by a file, and
// the reason is named. Device nodes are private ones made here (as root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/atomic_file.h"
#include "formats/format_codec.h"
#include "signal/mode2.h"
#include "model/dump_file.h"
#include "storage/remote_file.h"
#include "support/test_env.h"

using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;
namespace fs = std::filesystem;

namespace {

constexpr char kOld[] = "[Buttons]\r\nold=1\r\n";

Remote new_remote() {
  Remote remote;
  remote.filler = "38000";
  remote.buttons.push_back({"new", "0101"});
  return remote;
}

std::string folder_for(const std::string& name) {
  const std::string folder = scratch_dir() + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

bool holds_new_remote(const std::string& path) { return read_file(path).find("new=0101") != std::string::npos; }

// The failing step's call, counted down: the nth call of that kind fails with ENOSPC.
int calls_left = 0;
bool next_fails() { return --calls_left == 0; }
int failing_open(const char* path, int flags, mode_t mode) {
  if (next_fails()) return errno = ENOSPC, -1;
  return kLinuxFileSystemCalls.open(path, flags, mode);
}
ssize_t failing_write(int fd, const void* bytes, std::size_t count) {
  if (next_fails()) return errno = ENOSPC, -1;
  return kLinuxFileSystemCalls.write(fd, bytes, count);
}
ssize_t short_write(int fd, const void* bytes, std::size_t count) {
  if (next_fails()) return 0;
  return kLinuxFileSystemCalls.write(fd, bytes, count);
}
int failing_fsync(int fd) { return next_fails() ? (errno = EIO, -1) : kLinuxFileSystemCalls.fsync(fd); }
int failing_close(int fd) {
  if (!next_fails()) return kLinuxFileSystemCalls.close(fd);
  kLinuxFileSystemCalls.close(fd);
  return errno = EIO, -1;
}
int failing_rename(const char* from, const char* to) {
  return next_fails() ? (errno = EXDEV, -1) : kLinuxFileSystemCalls.rename(from, to);
}
int failing_fchmod(int fd, mode_t mode) { return next_fails() ? (errno = EPERM, -1) : kLinuxFileSystemCalls.fchmod(fd, mode); }

class SavePathTest : public testing::Test {
 protected:
  void TearDown() override { file_system_calls = kLinuxFileSystemCalls; }
};

}  // namespace

TEST_F(SavePathTest, EachStepThatFailsLeavesTheOldFileWholeAndNamesTheReason) {
  struct Step {
    const char* what;
    std::function<void()> install;
    const char* reason;
  } steps[] = {
      {"creating the temporary file", [] { file_system_calls.open = failing_open; }, "No space left on device"},
      {"the first write", [] { file_system_calls.write = failing_write; }, "No space left on device"},
      {"a write that writes nothing", [] { file_system_calls.write = short_write; }, "No space left on device"},
      {"the sync", [] { file_system_calls.fsync = failing_fsync; }, "Input/output error"},
      {"the close", [] { file_system_calls.close = failing_close; }, "Input/output error"},
      {"the rename", [] { file_system_calls.rename = failing_rename; }, "Invalid cross-device link"},
      {"keeping the mode", [] { file_system_calls.fchmod = failing_fchmod; }, "Operation not permitted"},
  };
  Remote big = new_remote();
  for (int i = 0; i < 200; ++i) big.buttons.push_back({"key" + std::to_string(i), std::string(300, '1')});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string folder = folder_for("fault");
    const std::string path = folder + "/remote.ir";
    write_file(path, kOld);
    file_system_calls = kLinuxFileSystemCalls;
    step.install();
    calls_left = 1;
    const Status saved = write_remote_file(path.c_str(), big);
    file_system_calls = kLinuxFileSystemCalls;
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.message().find(path), std::string::npos) << saved.message();
    EXPECT_NE(saved.message().find(step.reason), std::string::npos) << saved.message();
    EXPECT_EQ(read_file(path), kOld);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a temporary file is left";
  }
  // A write that fails later, after several buffers went out.
  for (int nth : {2, 5, 40}) {
    SCOPED_TRACE("write number " + std::to_string(nth));
    const std::string path = folder_for("later") + "/remote.ir";
    write_file(path, kOld);
    file_system_calls.write = failing_write;
    calls_left = nth;
    EXPECT_FALSE(write_remote_file(path.c_str(), big));
    file_system_calls = kLinuxFileSystemCalls;
    EXPECT_EQ(read_file(path), kOld);
  }
}

TEST_F(SavePathTest, ALinkIsWrittenThroughAndAFileKeepsItsOwnerGroupAndMode) {
  const std::string folder = folder_for("kinds");
  write_file(folder + "/target.ir", kOld);
  fs::create_symlink("target.ir", folder + "/link.ir");
  ASSERT_TRUE(write_remote_file((folder + "/link.ir").c_str(), new_remote()));
  EXPECT_TRUE(fs::is_symlink(folder + "/link.ir"));
  EXPECT_TRUE(holds_new_remote(folder + "/target.ir"));

  write_file(folder + "/mode.ir", kOld);
  chmod((folder + "/mode.ir").c_str(), 0640);
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0 && nobody != nullptr;
  if (root) {
    ASSERT_EQ(chown((folder + "/mode.ir").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  ASSERT_TRUE(write_remote_file((folder + "/mode.ir").c_str(), new_remote()));
  struct stat after {};
  ASSERT_EQ(stat((folder + "/mode.ir").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(after.st_uid, nobody->pw_uid);
    EXPECT_EQ(after.st_gid, nobody->pw_gid);
  }
  EXPECT_TRUE(holds_new_remote(folder + "/mode.ir"));
}

TEST_F(SavePathTest, ADeviceOrFifoIsWrittenInPlaceOrRefusedAndNeverReplaced) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "private device nodes need root";
  }
  const std::string folder = folder_for("nodes");
  const std::string null_node = folder + "/null";
  const std::string block_node = folder + "/block";
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mknod(null_node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(mknod(block_node.c_str(), S_IFBLK | 0600, makedev(7, 200)), 0) << std::strerror(errno);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_TRUE(write_remote_file(null_node.c_str(), new_remote()));
  const Status block = write_remote_file(block_node.c_str(), new_remote());
  EXPECT_FALSE(block);
  EXPECT_NE(block.message().find("not replaced"), std::string::npos) << block.message();
  // Nobody reads the FIFO: refused at once, not waited on.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(write_remote_file(fifo.c_str(), new_remote()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // With a reader it takes the remote.
  std::string got;
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(fd);
  });
  Status to_reader = fail(ErrorKind::Io, "not tried");
  for (int attempt = 0; attempt < 500 && !to_reader; ++attempt) {
    to_reader = write_remote_file(fifo.c_str(), new_remote());
    if (!to_reader) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_TRUE(to_reader) << to_reader.message();
  EXPECT_NE(got.find("new=0101"), std::string::npos);

  struct stat info {};
  ASSERT_EQ(stat(null_node.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(stat(block_node.c_str(), &info), 0);
  EXPECT_TRUE(S_ISBLK(info.st_mode));
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST_F(SavePathTest, ADumpNeverFollowsALinkPlantedUnderItsNameNorWritesIntoAFifo) {
  const std::string folder = folder_for("dumps");
  write_file(folder + "/victim", "precious");
  fs::create_symlink(folder + "/victim", folder + "/ir_data.raw");
  ASSERT_EQ(mkfifo((folder + "/ir_data.ft.raw").c_str(), 0600), 0);
  write_dump((folder + "/ir_data.raw").c_str(), "dump", 4);
  write_dump((folder + "/ir_data.ft.raw").c_str(), "dump", 4);
  DumpFile pieces = create_dump((folder + "/ir_data.raw").c_str());
  append_dump(pieces, "more", 4);
  close_dump(pieces);

  EXPECT_EQ(read_file(folder + "/victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(folder + "/ir_data.raw"));
  EXPECT_EQ(read_file(folder + "/ir_data.raw"), "more");
  EXPECT_TRUE(fs::is_fifo(folder + "/ir_data.ft.raw"));
}

TEST_F(SavePathTest, EveryWriterLeavesTheOldFileWholeWhenTheDiskFillsMidway) {
  TimingSequence sequence;
  for (int i = 0; i < 2000; ++i) timing_append(sequence, i % 2 == 0, 560);
  const std::string dump(100000, 'd');
  const struct {
    const char* what;
    std::function<bool(const std::string& path)> write;
  } writers[] = {
      {"mode2 output", [&](const std::string& path) { return save_mode2(path, sequence).ok(); }},
      {"an export", [&](const std::string& path) { return write_whole_file(path.c_str(), dump).ok(); }},
      {"a dump", [&](const std::string& path) {
         write_dump(path.c_str(), dump.data(), dump.size());
         return read_file(path) == dump;
       }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.what);
    const std::string path = folder_for("writers") + "/out";
    write_file(path, kOld);
    file_system_calls.write = failing_write;
    calls_left = 3;
    EXPECT_FALSE(writer.write(path));
    file_system_calls = kLinuxFileSystemCalls;
    EXPECT_EQ(read_file(path), kOld);
    EXPECT_TRUE(writer.write(path));
  }
}
