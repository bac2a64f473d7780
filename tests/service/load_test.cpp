// serve under load: many clients at once, each with many commands in flight,
// and listen over a long stream in bounded memory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service_fixture.h"
#include "support/test_env.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;

// Two raw buttons of a few milliseconds each, so that thousands of sends take seconds.
constexpr const char* kFastConf = R"(begin remote
  name  fast
  flags RAW_CODES
  eps   30
  aeps  100
  gap   3000
  begin raw_codes
    name A
      500 500 500
    name B
      1500 500 500
  end raw_codes
end remote
)";

constexpr int kClients = 100;
constexpr int kCommandsEach = 100;

// What client c sends as its command i, and the start of the reply it must get.
struct Command {
  std::string line;
  std::string reply;
  const char* sends;  // the button sent, or null
};

Command command_for(int c, int i) {
  switch ((c * 7 + i) % 10) {
    case 0: return {"SEND_ONCE fast A", "BEGIN\nSEND_ONCE fast A\nSUCCESS\nEND\n", "A"};
    case 1: return {"SEND_ONCE fast B", "BEGIN\nSEND_ONCE fast B\nSUCCESS\nEND\n", "B"};
    case 2: return {"VERSION", "BEGIN\nVERSION\nSUCCESS\nDATA\n1\n0.10.1\nEND\n", nullptr};
    case 3: return {"SEND_ONCE fast Z", "BEGIN\nSEND_ONCE fast Z\nERROR\nDATA\n1\nunknown command: \"Z\"\nEND\n", nullptr};
    case 4: return {"LIST fast", "BEGIN\nLIST fast\nSUCCESS\nDATA\n2\n0000000000000000 A\n0000000000000000 B\nEND\n", nullptr};
    case 5: return {"x" + std::to_string(i), "BEGIN\nx" + std::to_string(i) + "\nERROR\nDATA\n1\nunknown directive: \"x" +
                                             std::to_string(i) + "\"\nEND\n", nullptr};
    default: return {"LIST", "BEGIN\nLIST\nSUCCESS\nDATA\n1\nfast\nEND\n", nullptr};
  }
}

// How often each button went out, from the virtual LED's file: A and B told
// apart by their first mark, each send begun after the LED's 100 ms of dark.
std::map<std::string, int> sends_in_led_file() {
  std::ifstream led("led.mode2");
  std::map<std::string, int> sent;
  std::string kind;
  unsigned duration = 0;
  bool starts = true;
  while (led >> kind >> duration) {
    if (starts && kind == "pulse") ++sent[duration == 500 ? "A" : duration == 1500 ? "B" : "?"];
    starts = kind == "space" && duration == 100000;
  }
  return sent;
}

TEST(ServeUnderLoad, AHundredClientsAndTenThousandCommandsAreAllAnsweredOnceInOrder) {
  vantrel_test::write_file("fast.conf", kFastConf);
  const std::string socket_path = vantrel_test::scratch_dir() + "/load.socket";
  Child serve(cli_program(), {"--simulate", "--sim-output", "led.mode2", "serve", "--socket", socket_path, "fast.conf"},
              "serve.out", "serve.err");
  ASSERT_TRUE(wait_for_path(socket_path)) << vantrel_test::read_file("serve.err");
  std::vector<std::unique_ptr<SocketClient>> clients;
  std::map<std::string, int> expected_sends;
  std::vector<std::string> expected(kClients), got(kClients);
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(std::make_unique<SocketClient>(socket_path));
    ASSERT_TRUE(clients.back()->connected());
  }
  for (int c = 0; c < kClients; ++c) {
    std::string lines;
    for (int i = 0; i < kCommandsEach; ++i) {
      const Command command = command_for(c, i);
      lines += command.line + "\n";
      expected[c] += command.reply;
      if (command.sends != nullptr) ++expected_sends[command.sends];
    }
    ASSERT_TRUE(clients[c]->send(lines));
  }
  // Every reply read, within a bound far above what the sends take.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  std::size_t complete = 0;
  while (complete < static_cast<std::size_t>(kClients) && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    for (const auto& client : clients) fds.push_back({client->fd(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    complete = 0;
    for (int c = 0; c < kClients; ++c) {
      if (fds[c].revents & POLLIN) {
        char buffer[65536];
        const ssize_t n = read(fds[c].fd, buffer, sizeof buffer);
        if (n > 0) got[c].append(buffer, static_cast<std::size_t>(n));
      }
      if (got[c].size() >= expected[c].size()) ++complete;
    }
  }
  for (int c = 0; c < kClients; ++c) ASSERT_EQ(got[c], expected[c]) << "client " << c;
  EXPECT_EQ(serve.stop(SIGTERM), 0);
  EXPECT_EQ(sends_in_led_file(), expected_sends);
}

// Resident memory of a running process, in kB.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

TEST(HttpUnderLoad, FiftyEventStreamsAndTwoThousandSendsFromTwentyClientsAreEachAnsweredOnce) {
  constexpr int kStreams = 50, kSenders = 20, kRounds = 4, kSendsEachRound = 25;
  constexpr int kSends = kSenders * kRounds * kSendsEachRound;
  vantrel_test::write_file("fast.conf", kFastConf);
  const int port = free_port();
  // Under AddressSanitizer freed memory is held back for a while, which resident memory would count as growth.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved_asan = asan != nullptr ? asan : "";
  // (Each thread has a quarantine of its own as well: 96 connection threads.)
  setenv("ASAN_OPTIONS", (saved_asan + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
  // Each connection thread's first allocation would make malloc an arena of its own, which is no growth per call.
  setenv("MALLOC_ARENA_MAX", "2", 1);
  Child serve(cli_program(),
              {"--simulate", "--sim-output", "led.mode2", "serve", "--socket", vantrel_test::scratch_dir() + "/load.socket",
               "--http", std::to_string(port), "fast.conf"},
              "serve.out", "serve.err");
  setenv("ASAN_OPTIONS", saved_asan.c_str(), 1);
  unsetenv("MALLOC_ARENA_MAX");
  httplib::Client probe("127.0.0.1", port);
  for (int i = 0; i < 500 && !probe.Get("/api/service"); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(probe.Get("/api/service")) << vantrel_test::read_file("serve.err");

  // The pages: each counts the sends it is told of.
  std::vector<std::atomic<int>> told(kStreams);
  std::atomic<int> open_streams{0};
  std::vector<std::thread> pages;
  for (int p = 0; p < kStreams; ++p)
    pages.emplace_back([&, p] {
      httplib::Client stream("127.0.0.1", port);
      stream.set_read_timeout(60, 0);
      std::string pending;
      bool greeted = false;
      stream.Get("/api/events", [&](const char* data, std::size_t size) {
        pending.append(data, size);
        if (!greeted && pending.find("retry:") != std::string::npos) {
          greeted = true;
          ++open_streams;
        }
        for (std::size_t at; (at = pending.find("event: sent\n")) != std::string::npos;) {
          ++told[p];
          pending.erase(0, at + 12);
        }
        if (pending.size() > 4096) pending.erase(0, pending.size() - 64);
        return true;
      });
    });
  for (int i = 0; i < 3000 && open_streams < kStreams; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(open_streams, kStreams);

  std::map<std::string, int> expected_sends;
  std::atomic<int> answered{0}, refused{0};
  std::mutex refusal_mutex;
  std::string first_refusal;  // why, for the failure's message
  long after_half = 0;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> senders;
    for (int c = 0; c < kSenders; ++c) {
      for (int i = 0; i < kSendsEachRound; ++i) ++expected_sends[(c + i) % 3 == 0 ? "B" : "A"];
      senders.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        for (int i = 0; i < kSendsEachRound; ++i) {
          const std::string body = std::string(R"({"Remote":"fast","Button":")") + ((c + i) % 3 == 0 ? "B" : "A") + "\"}";
          httplib::Result result = client.Post("/api/send", body, "application/json");
          if (result && result->status == 200 && result->body == R"({"IRSend":"Done"})") {
            ++answered;
            continue;
          }
          ++refused;
          std::lock_guard<std::mutex> lock(refusal_mutex);
          if (first_refusal.empty())
            first_refusal = result ? std::to_string(result->status) + " " + result->body : httplib::to_string(result.error());
        }
      });
    }
    for (std::thread& sender : senders) sender.join();
    // The first half warms up what stays (every connection thread has run); the second must add nothing.
    if (round == kRounds / 2 - 1) after_half = resident_kb(serve.pid());
  }
  const long at_end = resident_kb(serve.pid());
  EXPECT_EQ(answered, kSends);
  EXPECT_EQ(refused, 0) << "the first: " << first_refusal;
  // Every page was told of every send.
  for (int p = 0; p < kStreams; ++p) {
    while (told[p] < kSends && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(told[p], kSends) << "page " << p;
  }
  EXPECT_LE(at_end, after_half + 2048)
      << "resident after " << kSends / 2 << " sends: " << after_half << " kB, after " << kSends << ": " << at_end;
  EXPECT_EQ(serve.stop(SIGTERM), 0);
  for (std::thread& page : pages) page.join();
  EXPECT_EQ(sends_in_led_file(), expected_sends);
  RecordProperty("resident_kb_half", std::to_string(after_half));
  RecordProperty("resident_kb_end", std::to_string(at_end));
}

// Peak memory of a listen over count presses of NEC, one every second of stream time.
long listen_peak_kb(int presses) {
  {
    std::ofstream stream("long.mode2");
    for (int p = 0; p < presses; ++p) {
      stream << "pulse 9000\nspace 4500\n";
      for (int bit = 0; bit < 32; ++bit) stream << "pulse 560\nspace " << ((p >> (bit % 8)) & 1 ? 1690 : 560) << "\n";
      stream << "pulse 560\nspace 932000\n";
    }
  }
  const pid_t child = fork();
  if (child == 0) {
    // Under AddressSanitizer freed memory is held back for a while, which a
    // peak of resident memory would count as growth.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int out = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    execl(cli_program().c_str(), "vantrel-cli", "--simulate", "--sim-input", "long.mode2", "listen", nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return usage.ru_maxrss;
}

// The simulated remote reads its whole mode2 file before it sends, so the
// hour's input itself (its text and its timings) is allowed for; what must
// not grow is what listen keeps per press.
TEST(ListenOverAnHour, MemoryStaysFlat) {
  const long minute = listen_peak_kb(60);
  const long minute_input_kb = static_cast<long>(std::filesystem::file_size("long.mode2") / 1024);
  const long hour = listen_peak_kb(3600);
  const long hour_input_kb = static_cast<long>(std::filesystem::file_size("long.mode2") / 1024);
  EXPECT_LE(hour, minute + 1024 + (hour_input_kb - minute_input_kb))
      << "a minute of stream: " << minute << " kB, an hour: " << hour << " kB; the hour's input is "
      << hour_input_kb - minute_input_kb << " kB larger";
  RecordProperty("peak_kb_minute", std::to_string(minute));
  RecordProperty("peak_kb_hour", std::to_string(hour));
}

}  // namespace
