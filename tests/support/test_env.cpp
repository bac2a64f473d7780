#include "support/test_env.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vantrel_test {
namespace {
std::string g_scratch;
}

void ScratchPerTest::OnTestStart(const testing::TestInfo&) {
  char pattern[] = "/tmp/vantrel-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  // Without its folder no test can run: say why and stop.
  if (made == nullptr || chdir(made) != 0) {
    std::fprintf(stderr, "cannot make or enter a scratch folder under /tmp: %s\n", std::strerror(errno));
    std::abort();
  }
  g_scratch = made;
  // A program that looks for the user's settings finds them here, never in the real home.
  setenv("XDG_CONFIG_HOME", (g_scratch + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (g_scratch + "/cache").c_str(), 1);  // and its dumps
}

void ScratchPerTest::OnTestEnd(const testing::TestInfo&) {
  if (g_scratch.empty()) return;
  if (chdir("/") != 0) return;
  std::error_code ignored;
  // Tests may have made files read-only; give the owner rights back before removing.
  for (auto& entry : std::filesystem::recursive_directory_iterator(g_scratch, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::permissions(g_scratch, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(g_scratch, ignored);
  g_scratch.clear();
}

const std::string& scratch_dir() { return g_scratch; }

std::string source_path(const std::string& relative) {
  return std::string(VANTREL_SOURCE_DIR) + "/" + relative;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

void as_unprivileged_user(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
  ASSERT_EQ(lchown(g_scratch.c_str(), uid, gid), 0) << std::strerror(errno);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(g_scratch))
    ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path() << ": " << std::strerror(errno);

  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_NE(child, -1) << std::strerror(errno);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
      std::fprintf(stderr, "cannot become user %u: %s\n", static_cast<unsigned>(uid), std::strerror(errno));
      _exit(2);
    }
    body();
    std::fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as user " << uid << " failed (its messages are above), status " << status;
}

ShellOutput run_shell(const std::string& command) {
  ShellOutput output{false, ""};
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output.text += buffer;
  output.ok = pclose(pipe) == 0;
  return output;
}

ShellOutput xml_problems(const std::string& path) { return run_shell("xmllint --noout '" + path + "'"); }

long xpath_count(const std::string& path, const std::string& expression) {
  const ShellOutput output = run_shell("xmllint --xpath 'count(" + expression + ")' '" + path + "'");
  return output.ok ? std::strtol(output.text.c_str(), nullptr, 10) : -1;
}

std::string svg_lane_marks(const std::string& lane) {
  return "//*[local-name()=\"g\"][@id=\"lane-" + lane + "\"]/*[local-name()=\"rect\"]";
}

}  // namespace vantrel_test
