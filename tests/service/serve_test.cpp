// serve as LIRC's own clients meet it: irsend and irw against the service on
// the simulated adapter, answered as lircd (its file driver, the same
// lircd.conf) answers, and clients that misbehave.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "service_fixture.h"
#include "support/lirc_tools.h"
#include "support/test_env.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;

const std::string kConf = "nec.conf";  // remote tv_nec: KEY_POWER, KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE

#define SKIP_WITHOUT(program) \
  if (!installed(program)) GTEST_SKIP() << program << " is not installed (Debian package lirc or mosquitto)"

void copy_conf() { vantrel_test::write_file(kConf, vantrel_test::read_file(data_path("formats/nec.conf"))); }

// vantrel-cli serve on the simulated adapter, its socket at socket_path.
Child start_serve(const std::string& socket_path, std::vector<std::string> extra = {},
                  const std::string& input = "", const std::string& output = "led.mode2") {
  std::remove(output.c_str());
  std::vector<std::string> arguments{"--simulate"};
  if (!input.empty()) arguments.insert(arguments.end(), {"--sim-input", input});
  if (!output.empty()) arguments.insert(arguments.end(), {"--sim-output", output});
  arguments.insert(arguments.end(), {"serve", "--socket", socket_path});
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back(kConf);
  Child child(cli_program(), arguments, "serve.out", "serve.err");
  EXPECT_TRUE(wait_for_path(socket_path)) << vantrel_test::read_file("serve.err");
  return child;
}

Child start_lircd(const std::string& socket_path, const std::string& output) {
  Child child("/usr/sbin/lircd",
              {"--nodaemon", "--driver=file", "--device=" + vantrel_test::scratch_dir() + "/" + output,
               "--output=" + socket_path, "--pidfile=" + vantrel_test::scratch_dir() + "/lircd.pid",
               "--logfile=" + vantrel_test::scratch_dir() + "/lircd.log", kConf},
              "lircd.out", "lircd.err");
  EXPECT_TRUE(wait_for_path(socket_path)) << vantrel_test::read_file("lircd.err");
  return child;
}

// A mode2 text of presses of conf's buttons rendered by irsimsend, each
// held for its count of frames, with silence_us before the first and after each.
std::string presses(const std::vector<std::pair<std::string, int>>& held, unsigned silence_us) {
  std::ostringstream text;
  text << "space " << silence_us << "\n";
  for (const auto& [button, count] : held) {
    const std::vector<unsigned> durations = vantrel_test::irsimsend(kConf, button, count);
    for (std::size_t i = 0; i < durations.size(); ++i) text << (i % 2 == 0 ? "pulse " : "space ") << durations[i] << "\n";
    text << "space " << silence_us << "\n";
  }
  return text.str();
}

TEST(ServeWithLircClients, IrsendIsAnsweredAsLircdAnswersIt) {
  SKIP_WITHOUT("lircd");
  SKIP_WITHOUT("irsend");
  copy_conf();
  const std::string ours = vantrel_test::scratch_dir() + "/vantrel.socket";
  const std::string theirs = vantrel_test::scratch_dir() + "/lircd.socket";
  Child serve = start_serve(ours);
  Child lircd = start_lircd(theirs, "lircd-led.mode2");
  const std::vector<std::vector<std::string>> commands = {
      {"LIST", "", ""},
      {"LIST", "tv_nec", ""},
      {"LIST", "tv_nec", "KEY_MUTE"},
      {"LIST", "TV_NEC", ""},
      {"LIST", "nope", ""},
      {"LIST", "tv_nec", "NOPE"},
      {"SEND_ONCE", "tv_nec", "KEY_POWER"},
      {"--count=2", "SEND_ONCE", "tv_nec", "KEY_MUTE"},
      {"SEND_ONCE", "tv_nec", "KEY_VOLUMEUP", "KEY_VOLUMEDOWN"},
      {"SEND_ONCE", "tv_nec", "key_power"},
      {"SEND_ONCE", "tv_nec", "NOPE"},
      {"SEND_ONCE", "nope", "KEY_POWER"},
      {"SEND_START", "tv_nec", "KEY_POWER"},
      {"SEND_START", "tv_nec", "KEY_MUTE"},
      {"SEND_STOP", "tv_nec", "KEY_POWER"},
      {"SET_TRANSMITTERS", "1"},
      {"SIMULATE", "0000000000000001 00 KEY_POWER tv_nec"},
      {"VERSION"},
  };
  for (const auto& command : commands) {
    std::string shown;
    for (const std::string& word : command) shown += "'" + word + "' ";
    SCOPED_TRACE(shown);
    std::vector<std::string> to_ours{"-d", ours}, to_theirs{"-d", theirs};
    to_ours.insert(to_ours.end(), command.begin(), command.end());
    to_theirs.insert(to_theirs.end(), command.begin(), command.end());
    const Finished lircd_answer = run_program("/usr/bin/irsend", to_theirs);
    const Finished our_answer = run_program("/usr/bin/irsend", to_ours);
    EXPECT_EQ(our_answer.exit_code, lircd_answer.exit_code);
    EXPECT_EQ(our_answer.out, lircd_answer.out);
  }
  EXPECT_EQ(serve.stop(SIGTERM), 0);
  lircd.stop(SIGTERM);
  // What each LED sent decodes, by LIRC's own decoder, as the same buttons:
  // the sends frame for frame, then the button held for as long as it took
  // irsend to stop it, a number of frames that depends on the timing.
  std::vector<std::string> ours_sent = vantrel_test::irsimreceive(kConf, "led.mode2");
  std::vector<std::string> theirs_sent = vantrel_test::irsimreceive(kConf, "lircd-led.mode2");
  auto held = [](std::vector<std::string>& sent) {
    std::size_t frames = 0;
    for (; !sent.empty() && sent.back() == "KEY_POWER" && sent.size() > 11; ++frames) sent.pop_back();
    return frames;
  };
  EXPECT_GE(held(ours_sent), 1u);
  EXPECT_GE(held(theirs_sent), 1u);
  EXPECT_EQ(ours_sent, theirs_sent);
  EXPECT_EQ(ours_sent.size(), 11u);
}

TEST(ServeWithLircClients, IrwAndIrexecSeeEveryPressWithItsRepeatCount) {
  SKIP_WITHOUT("irw");
  SKIP_WITHOUT("irexec");
  SKIP_WITHOUT("irsimsend");
  copy_conf();
  vantrel_test::write_file("presses.mode2", presses({{"KEY_POWER", 3}, {"KEY_MUTE", 1}, {"KEY_POWER", 2}}, 700000));
  const std::string ran = vantrel_test::scratch_dir() + "/irexec.ran";
  vantrel_test::write_file("lircrc", "begin\n prog = irexec\n remote = tv_nec\n button = KEY_POWER\n repeat = 1\n"
                                     " config = echo power >> " + ran + "\nend\n"
                                     "begin\n prog = irexec\n button = KEY_MUTE\n config = echo mute >> " + ran +
                                     "\nend\n");
  const std::string socket_path = vantrel_test::scratch_dir() + "/vantrel.socket";
  Child serve = start_serve(socket_path, {}, "presses.mode2");
  Child irw("/usr/bin/irw", {socket_path}, "irw.out");
  // irexec, as every program built on LIRC's client library, finds the socket by this variable.
  setenv("LIRC_SOCKET_PATH", socket_path.c_str(), 1);
  Child irexec("/usr/bin/irexec", {"lircrc"}, "irexec.out");
  unsetenv("LIRC_SOCKET_PATH");
  const std::string seen = wait_for_lines("irw.out", 6, 8000ms);
  EXPECT_EQ(seen,
            "00000000000010ef 00 KEY_POWER tv_nec\n"
            "00000000000010ef 01 KEY_POWER tv_nec\n"
            "00000000000010ef 02 KEY_POWER tv_nec\n"
            "000000000000906f 00 KEY_MUTE tv_nec\n"
            "00000000000010ef 00 KEY_POWER tv_nec\n"
            "00000000000010ef 01 KEY_POWER tv_nec\n");
  EXPECT_EQ(wait_for_lines(ran, 6, 3000ms), "power\npower\npower\nmute\npower\npower\n");
  EXPECT_EQ(serve.stop(SIGINT), 0) << "the service keeps running after its input and ends cleanly";
  EXPECT_FALSE(vantrel_test::file_exists(socket_path)) << "the socket is removed at the end";
}

TEST(Serve, ClientsThatMisbehaveLeaveTheServiceAndTheOthersAsTheyWere) {
  copy_conf();
  const std::string socket_path = vantrel_test::scratch_dir() + "/vantrel.socket";
  Child serve = start_serve(socket_path);
  SocketClient watcher(socket_path);
  ASSERT_TRUE(watcher.connected());

  SocketClient garbage(socket_path);
  garbage.send(std::string("\x01\xff\xfe garbage\n", 12));
  EXPECT_EQ(garbage.read_replies(1), std::string("BEGIN\n\x01\xff\xfe garbage\nERROR\nDATA\n1\nunknown directive: \"\x01\xff\xfe\"\nEND\n"));
  garbage.send("VERSION\n");
  EXPECT_EQ(garbage.read_replies(1), "BEGIN\nVERSION\nSUCCESS\nDATA\n1\n0.10.1\nEND\n") << "still connected";

  SocketClient flood(socket_path);
  flood.send(std::string(5000, 'A'));
  EXPECT_TRUE(flood.closed_by_server()) << "a line beyond any command is refused and the client dropped";

  {
    SocketClient half(socket_path);
    half.send("SEND_ONCE tv_nec KEY_PO");  // and gone before the line ends
  }
  {
    SocketClient gone(socket_path);
    gone.send("SEND_ONCE tv_nec KEY_MUTE\n");  // gone before the answer
  }
  SocketClient last(socket_path);
  last.send("SEND_ONCE tv_nec KEY_POWER\nLIST\nSEND_STOP\n");
  EXPECT_EQ(last.read_replies(3, 5000ms),
            "BEGIN\nSEND_ONCE tv_nec KEY_POWER\nSUCCESS\nEND\nBEGIN\nLIST\nSUCCESS\nDATA\n1\ntv_nec\nEND\n"
            "BEGIN\nSEND_STOP\nERROR\nDATA\n1\nnot repeating\nEND\n")
      << "replies in the order of the commands, a send's once it has been sent";
  EXPECT_EQ(serve.stop(SIGTERM), 0);
  // The command whose client left was still carried out, the half one was
  // not; each with the repeat frame that the remote's min_repeat asks for.
  EXPECT_EQ(vantrel_test::irsimreceive(kConf, "led.mode2"),
            (std::vector<std::string>{"KEY_MUTE", "KEY_MUTE", "KEY_POWER", "KEY_POWER"}));
}

TEST(Serve, TheSocketIsForItsGroupUnlessAskedOtherwise) {
  copy_conf();
  const std::string socket_path = vantrel_test::scratch_dir() + "/vantrel.socket";
  struct stat info{};
  {
    Child serve = start_serve(socket_path);
    ASSERT_EQ(stat(socket_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0660u);
  }
  const group* other = getgrnam("daemon");
  ASSERT_NE(other, nullptr);
  {
    Child serve = start_serve(socket_path, {"--group", "daemon", "--socket-mode", "0666"});
    ASSERT_EQ(stat(socket_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);
    EXPECT_EQ(info.st_gid, other->gr_gid);
  }
  // A file that is not a socket is never replaced.
  vantrel_test::write_file("not-a-socket", "data");
  Child serve(cli_program(), {"--simulate", "serve", "--socket", "not-a-socket", kConf}, "serve.out", "serve.err");
  EXPECT_EQ(serve.wait(5000ms), 1);
  EXPECT_EQ(vantrel_test::read_file("not-a-socket"), "data");
  EXPECT_NE(vantrel_test::read_file("serve.err").find("not a socket"), std::string::npos);
}

TEST(Serve, AnswersOnTcpWhenAsked) {
  copy_conf();
  const int port = free_port();
  const std::string socket_path = vantrel_test::scratch_dir() + "/vantrel.socket";
  Child serve = start_serve(socket_path, {"--listen", std::to_string(port)});
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const timeval bound{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  const std::string command = "LIST\n";
  ASSERT_EQ(write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
  std::string reply;
  char buffer[256];
  for (ssize_t got; reply.find("END\n") == std::string::npos && (got = read(fd, buffer, sizeof buffer)) > 0;)
    reply.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  EXPECT_EQ(reply, "BEGIN\nLIST\nSUCCESS\nDATA\n1\ntv_nec\nEND\n");
}

TEST(Listen, PrintsEveryPressWithItsButtonAndRepeatsThenEnds) {
  SKIP_WITHOUT("irsimsend");
  copy_conf();
  vantrel_test::write_file("presses.mode2", presses({{"KEY_POWER", 3}, {"KEY_VOLUMEUP", 1}}, 300000));
  const Finished run = run_program(cli_program(), {"--simulate", "--sim-input", "presses.mode2", "listen", kConf});
  EXPECT_EQ(run.exit_code, 0);
  std::istringstream lines(run.out);
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);) found.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(found, (std::vector<std::string>{"NEC1 D=4 F=8 = tv_nec KEY_POWER",
                                             "NEC1 D=4 F=8 = tv_nec KEY_POWER (repeat 1)",
                                             "NEC1 D=4 F=8 = tv_nec KEY_POWER (repeat 2)",
                                             "NEC1 D=4 F=2 = tv_nec KEY_VOLUMEUP"}))
      << run.out;
}

TEST(Listen, APressNoProtocolExplainsIsToldByTheGenericLine) {
  // A lead of 5 ms and 2.5 ms, 16 bits by the length of their spaces: no row of the table.
  std::string stream = "pulse 5000\nspace 2500\n";
  for (int bit : {1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1})
    stream += "pulse 500\nspace " + std::string(bit ? "1500" : "500") + "\n";
  vantrel_test::write_file("odd.mode2", stream + "pulse 500\nspace 60000\n");
  const Finished run = run_program(cli_program(), {"--simulate", "--sim-input", "odd.mode2", "listen"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "0.032 unknown: pulse distance, 16 bits, lsb 4D 8E\n");
}

TEST(Listen, ADeviceThatIsNeitherKindIsRefused) {
  copy_conf();
  vantrel_test::write_file("plain.txt", "");
  const Finished run = run_program(cli_program(), {"--device", "plain.txt", "listen", kConf});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("plain.txt: not a LIRC device (LIRC_GET_FEATURES: Inappropriate ioctl for device), and its "
                         "modem lines cannot be read as a serial port's"),
            std::string::npos)
      << run.out;
}

TEST(Listen, TheVirtualRemotePressesTheLoadedButtonsAsItsScriptSays) {
  copy_conf();
  vantrel_test::write_file("script", "# at, held for, remote, button\n100 0 tv_nec KEY_POWER\n"
                                     "600 250 tv_nec KEY_MUTE\n\n1200 0 TV_NEC key_volumeup\n");
  const Finished run = run_program(cli_program(), {"--simulate", "--sim-remote", "script", "listen", kConf});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  std::istringstream lines(run.out);
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);) found.push_back(line);
  EXPECT_EQ(found, (std::vector<std::string>{"0.168 NEC1 D=4 F=8 = tv_nec KEY_POWER",
                                             "0.668 NEC1 D=4 F=9 = tv_nec KEY_MUTE",
                                             "0.720 NEC1 D=4 F=9 = tv_nec KEY_MUTE (repeat 1)",
                                             "0.828 NEC1 D=4 F=9 = tv_nec KEY_MUTE (repeat 2)",
                                             "1.268 NEC1 D=4 F=2 = tv_nec KEY_VOLUMEUP"}));
  const struct {
    const char* script;
    const char* error;
  } wrong[] = {
      {"100 0 tv_nec KEY_NONE\n", "script line 1: tv_nec has no button \"KEY_NONE\""},
      {"\n100 0 tv KEY_POWER\n", "script line 2: no remote \"tv\" is loaded"},
      {"100 500 tv_nec KEY_POWER\n300 0 tv_nec KEY_MUTE\n", "script line 2: begins before the press before it"},
      {"soon tv_nec KEY_POWER\n", "script line 1: not AT_MS HOLD_MS REMOTE BUTTON"},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.script);
    vantrel_test::write_file("script", c.script);
    const Finished failed = run_program(cli_program(), {"--simulate", "--sim-remote", "script", "listen", kConf});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_NE(failed.out.find(c.error), std::string::npos) << failed.out;
  }
}

}  // namespace
