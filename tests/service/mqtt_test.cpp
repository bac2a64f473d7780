// serve's MQTT door against a real mosquitto broker on the loopback address,
// driven by mosquitto_pub and watched by mosquitto_sub.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service_fixture.h"
#include "support/lirc_tools.h"
#include "support/test_env.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;

#define SKIP_WITHOUT(program) \
  if (!installed(program)) GTEST_SKIP() << program << " is not installed (Debian package lirc)"
#define SKIP_WITHOUT_MOSQUITTO()                                                              \
  if (!installed("mosquitto") || !installed("mosquitto_pub") || !installed("mosquitto_sub")) \
  GTEST_SKIP() << "mosquitto and its clients are not installed (Debian packages mosquitto, mosquitto-clients)"

bool port_open(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return open;
}

// A broker on 127.0.0.1:port with the given listener lines added.
Child start_broker(int port, const std::string& extra = "allow_anonymous true\n") {
  // Started as root, mosquitto would become user mosquitto, who cannot read the scratch folder.
  const std::string user = geteuid() == 0 ? "user root\n" : "";
  vantrel_test::write_file("broker.conf",
                           "listener " + std::to_string(port) + " 127.0.0.1\npersistence false\n" + user + extra);
  Child broker("mosquitto", {"-c", "broker.conf"}, "broker.out", "broker.err");
  for (int i = 0; i < 500 && !port_open(port); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(port_open(port)) << vantrel_test::read_file("broker.err");
  return broker;
}

std::vector<std::string> broker_options(int port, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> options{"-h", "127.0.0.1", "-p", std::to_string(port)};
  options.insert(options.end(), extra.begin(), extra.end());
  return options;
}

Child start_watch(int port, const std::string& path, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments = broker_options(port, extra);
  arguments.insert(arguments.end(), {"-v", "-t", "stat/ir/#", "-t", "tele/ir/#", "-t", "homeassistant/#"});
  Child watch("mosquitto_sub", arguments, path);
  std::this_thread::sleep_for(200ms);  // subscribed
  return watch;
}

void command(int port, const std::string& payload, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments = broker_options(port, extra);
  arguments.insert(arguments.end(), {"-q", "1", "-t", "cmnd/ir/IRsend", "-m", payload});
  EXPECT_EQ(run_program("/usr/bin/mosquitto_pub", arguments).exit_code, 0);
}

Child start_serve(int port, std::vector<std::string> mqtt, const std::string& input = "") {
  vantrel_test::write_file("nec.conf", vantrel_test::read_file(data_path("formats/nec.conf")));
  std::remove("led.mode2");
  std::vector<std::string> arguments{"--simulate", "--sim-output", "led.mode2"};
  if (!input.empty()) arguments.insert(arguments.end(), {"--sim-input", input});
  arguments.insert(arguments.end(), {"serve", "--socket", vantrel_test::scratch_dir() + "/ir.socket", "--mqtt",
                                     "127.0.0.1:" + std::to_string(port), "--topic", "ir"});
  arguments.insert(arguments.end(), mqtt.begin(), mqtt.end());
  arguments.push_back("nec.conf");
  return Child(cli_program(), arguments, "serve.out", "serve.err");
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
  return found;
}

// Waits until text holds what at least count times; the text.
std::string wait_for(const std::string& path, const std::string& what, std::size_t count = 1,
                     std::chrono::milliseconds timeout = 8000ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string text = vantrel_test::file_exists(path) ? vantrel_test::read_file(path) : "";
    if (count_of(text, what) >= count || std::chrono::steady_clock::now() >= deadline) return text;
    std::this_thread::sleep_for(20ms);
  }
}

TEST(Mqtt, CommandsAreSentAndAnsweredAndPressesPublished) {
  SKIP_WITHOUT_MOSQUITTO();
  SKIP_WITHOUT("irsimsend");
  const int port = free_port();
  Child broker = start_broker(port);
  Child watch = start_watch(port, "watch.out");
  vantrel_test::write_file("nec.conf", vantrel_test::read_file(data_path("formats/nec.conf")));
  std::ostringstream presses;
  presses << "space 1500000\n";
  const std::vector<unsigned> mute = vantrel_test::irsimsend("nec.conf", "KEY_MUTE", 1);
  for (std::size_t i = 0; i < mute.size(); ++i) presses << (i % 2 == 0 ? "pulse " : "space ") << mute[i] << "\n";
  presses << "space 300000\n";
  vantrel_test::write_file("presses.mode2", presses.str());
  Child serve = start_serve(port, {"--discovery"}, "presses.mode2");
  EXPECT_NE(wait_for("watch.out", "tele/ir/LWT Online").find("tele/ir/LWT Online"), std::string::npos)
      << vantrel_test::read_file("serve.err");

  // The press first: while the LED sends, the receiver hears nothing.
  const std::string received = wait_for("watch.out", "tele/ir/RESULT {\"IrReceived");
  EXPECT_NE(received.find(R"(tele/ir/RESULT {"IrReceived":{"Bits":32,"Button":"KEY_MUTE","Data":"0x20DF906F",)"
                          R"("Decoded":"NEC1 D=4 F=9","Protocol":"NEC","Remote":"tv_nec","Repeat":0}})"),
            std::string::npos)
      << received;
  command(port, R"({"Protocol":"NEC","Bits":32,"Data":"0x20DF10EF"})");
  command(port, R"({"Protocol":)");
  command(port, R"({"Remote":"tv_nec","Button":"KEY_VOLUMEUP","Repeat":1})");
  command(port, R"({"Remote":"tv_nec","Button":"NOPE"})");
  const std::string seen = wait_for("watch.out", "stat/ir/RESULT", 4);
  EXPECT_EQ(count_of(seen, R"(stat/ir/RESULT {"IRSend":"Done"})"), 2u) << seen;
  EXPECT_EQ(count_of(seen, R"(stat/ir/RESULT {"IRSend":"Error","Reason":"not JSON"})"), 1u) << seen;
  EXPECT_EQ(count_of(seen, R"(stat/ir/RESULT {"IRSend":"Error","Reason":"Button: tv_nec has no button \"NOPE\""})"), 1u)
      << seen;
  EXPECT_NE(received.find("homeassistant/button/vantrel_ir/button_0/config"), std::string::npos);
  EXPECT_NE(received.find("homeassistant/sensor/vantrel_ir/received/config"), std::string::npos);
  EXPECT_EQ(serve.stop(SIGTERM), 0);
  EXPECT_NE(wait_for("watch.out", "tele/ir/LWT Offline").find("tele/ir/LWT Offline"), std::string::npos);
  EXPECT_EQ(vantrel_test::irsimreceive("nec.conf", "led.mode2"),
            (std::vector<std::string>{"KEY_POWER", "KEY_VOLUMEUP", "KEY_VOLUMEUP"}));
}

TEST(Mqtt, ABrokerThatAsksForAPasswordTakesTheRightOneAndRefusesAWrongOne) {
  SKIP_WITHOUT_MOSQUITTO();
  ASSERT_EQ(vantrel_test::run_shell("mosquitto_passwd -b -c passwords ir-bridge s3cret").ok, true);
  const int port = free_port();
  Child broker = start_broker(port, "allow_anonymous false\npassword_file " + vantrel_test::scratch_dir() + "/passwords\n");
  Child watch = start_watch(port, "watch.out", {"-u", "ir-bridge", "-P", "s3cret"});
  vantrel_test::write_file("right", "s3cret\n");
  vantrel_test::write_file("wrong", "guess\n");
  {
    Child refused = start_serve(port, {"--mqtt-user", "ir-bridge", "--mqtt-password-file", "wrong"});
    const std::string log = wait_for("serve.err", "refused");
    EXPECT_NE(log.find("the broker refused the connection"), std::string::npos) << log;
    EXPECT_EQ(refused.stop(SIGTERM), 0);
  }
  EXPECT_EQ(count_of(vantrel_test::read_file("watch.out"), "Online"), 0u);
  Child accepted = start_serve(port, {"--mqtt-user", "ir-bridge", "--mqtt-password-file", "right"});
  EXPECT_NE(wait_for("watch.out", "tele/ir/LWT Online").find("Online"), std::string::npos)
      << vantrel_test::read_file("serve.err");
  command(port, R"({"Remote":"tv_nec","Button":"KEY_POWER"})", {"-u", "ir-bridge", "-P", "s3cret"});
  EXPECT_EQ(count_of(wait_for("watch.out", "Done"), R"({"IRSend":"Done"})"), 1u);
}

TEST(Mqtt, ABrokerOverTlsIsReachedWithItsCertificate) {
  SKIP_WITHOUT_MOSQUITTO();
  // A certificate authority and the broker's certificate for 127.0.0.1.
  const auto made = vantrel_test::run_shell(
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test-ca -keyout ca.key -out ca.crt && "
      "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout broker.key -out broker.csr && "
      "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext && "
      "openssl x509 -req -in broker.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext "
      "-out broker.crt && "
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other-ca -keyout other.key -out other.crt");
  ASSERT_TRUE(made.ok) << made.text;
  const std::string dir = vantrel_test::scratch_dir();
  const int port = free_port();
  Child broker = start_broker(port, "allow_anonymous true\ncafile " + dir + "/ca.crt\ncertfile " + dir +
                                        "/broker.crt\nkeyfile " + dir + "/broker.key\n");
  Child watch = start_watch(port, "watch.out", {"--cafile", "ca.crt"});
  {
    Child distrusted = start_serve(port, {"--mqtt-cafile", "other.crt"});
    const std::string log = wait_for("serve.err", "certificate verify failed");
    EXPECT_NE(log.find("mqtt: OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"),
              std::string::npos)
        << log;
    EXPECT_EQ(distrusted.stop(SIGTERM), 0);
  }
  EXPECT_EQ(count_of(vantrel_test::read_file("watch.out"), "Online"), 0u);
  Child trusted = start_serve(port, {"--mqtt-cafile", "ca.crt"});
  EXPECT_NE(wait_for("watch.out", "tele/ir/LWT Online").find("Online"), std::string::npos)
      << vantrel_test::read_file("serve.err");
}

TEST(Mqtt, ABrokerRestartedMidRunLosesNoAnsweredCommand) {
  SKIP_WITHOUT_MOSQUITTO();
  const int port = free_port();
  Child broker = start_broker(port);
  Child serve = start_serve(port, {});
  {
    Child watch = start_watch(port, "before.out");
    EXPECT_NE(wait_for("before.out", "Online").find("Online"), std::string::npos);
    command(port, R"({"Remote":"tv_nec","Button":"KEY_POWER"})");
    EXPECT_EQ(count_of(wait_for("before.out", "Done"), "Done"), 1u);
  }
  broker.stop(SIGTERM);
  EXPECT_NE(wait_for("serve.err", "connection to the broker lost").find("lost"), std::string::npos)
      << vantrel_test::read_file("serve.err");
  broker = start_broker(port);
  Child watch = start_watch(port, "after.out");
  EXPECT_NE(wait_for("after.out", "Online", 1, 15000ms).find("Online"), std::string::npos)
      << vantrel_test::read_file("serve.err");
  command(port, R"({"Remote":"tv_nec","Button":"KEY_MUTE"})");
  EXPECT_EQ(count_of(wait_for("after.out", "Done"), "Done"), 1u);
  EXPECT_EQ(serve.stop(SIGTERM), 0);
  // Every command answered Done was sent, each with its repeat frame.
  EXPECT_EQ(vantrel_test::irsimreceive("nec.conf", "led.mode2"),
            (std::vector<std::string>{"KEY_POWER", "KEY_POWER", "KEY_MUTE", "KEY_MUTE"}));
}

}  // namespace
