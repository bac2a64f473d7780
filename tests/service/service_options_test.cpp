// The command lines of listen and serve, as scripts write them.
#include "service/service_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Result<ServiceOptions> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "vantrel-cli");
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return parse_service_options(static_cast<int>(argv.size()), argv.data());
}

TEST(ServiceOptions, TheCommandLinesOfTheIssueAreRead) {
  Result<ServiceOptions> serve = parse({"--simulate", "--sim-output", "led.mode2", "serve", "--socket", "/run/x",
                                        "--listen", "0.0.0.0:8765", "--mqtt", "broker:8883", "--topic", "ir",
                                        "--discovery", "--mqtt-user", "me", "--mqtt-password-file", "pw",
                                        "--mqtt-cafile", "ca.crt", "tv.ir", "amp.conf"});
  ASSERT_TRUE(serve.ok()) << serve.message();
  EXPECT_EQ(serve->command, ServiceCommand::Serve);
  EXPECT_EQ(serve->socket_path, "/run/x");
  EXPECT_EQ(serve->socket_mode, 0660u);
  EXPECT_EQ(serve->tcp_address, "0.0.0.0");
  EXPECT_EQ(serve->tcp_port, 8765);
  EXPECT_EQ(serve->mqtt.host, "broker");
  EXPECT_EQ(serve->mqtt.port, 8883);
  EXPECT_TRUE(serve->mqtt.discovery);
  EXPECT_EQ(serve->remotes, (std::vector<std::string>{"tv.ir", "amp.conf"}));
  Result<ServiceOptions> listen = parse({"listen", "--simulate", "--sim-input", "in.mode2"});
  ASSERT_TRUE(listen.ok()) << listen.message();
  EXPECT_EQ(listen->command, ServiceCommand::Listen);
  EXPECT_TRUE(listen->remotes.empty());
  EXPECT_EQ(parse({"--simulate", "serve", "--socket", "s", "--listen", "8765", "--mqtt", "broker", "--topic", "t",
                   "r.ir"})
                ->mqtt.port,
            1883);
  EXPECT_EQ(parse({"--simulate", "serve", "--socket", "s", "--listen", "8765", "r.ir"})->tcp_address, "");
  EXPECT_EQ(parse({"--simulate", "serve", "--socket", "s", "--socket-mode", "0666", "r.ir"})->socket_mode, 0666u);
  Result<ServiceOptions> web = parse({"--simulate", "serve", "--socket", "s", "--http", "8080", "r.ir"});
  ASSERT_TRUE(web.ok()) << web.message();
  EXPECT_EQ(web->http.address, "127.0.0.1");
  EXPECT_EQ(web->http.port, 8080);
  Result<ServiceOptions> open = parse({"--simulate", "serve", "--socket", "s", "--http", "0.0.0.0:80", "--http-token",
                                       "/etc/vantrel/token", "r.ir"});
  ASSERT_TRUE(open.ok()) << open.message();
  EXPECT_EQ(open->http.address, "0.0.0.0");
  EXPECT_EQ(open->http.token_file, "/etc/vantrel/token");
}

TEST(ServiceOptions, WrongUsageIsOneLineNamingTheProblem) {
  const struct {
    std::vector<std::string> words;
    const char* names;
  } cases[] = {
      {{"--simulate", "serve", "r.ir"}, "--socket PATH"},
      {{"--simulate", "serve", "--socket", "s"}, "REMOTE"},
      {{"--simulate", "serve", "--socket", "s", "--mqtt", "h", "r.ir"}, "--topic"},
      {{"--simulate", "serve", "--socket", "s", "--topic", "t", "r.ir"}, "--mqtt"},
      {{"--simulate", "serve", "--socket", "s", "--mqtt", "h", "--topic", "t", "--mqtt-user", "u", "r.ir"},
       "--mqtt-password-file"},
      {{"--simulate", "serve", "--socket", "s", "--mqtt", "h", "--topic", "t", "--mqtt-cert", "c", "--mqtt-key", "k",
        "r.ir"},
       "--mqtt-cafile"},
      {{"--simulate", "serve", "--socket", "s", "--listen", "70000", "r.ir"}, "port"},
      {{"--simulate", "serve", "--socket", "s", "--listen", ":80", "r.ir"}, "address"},
      {{"--simulate", "serve", "--socket", "s", "--socket-mode", "999", "r.ir"}, "octal"},
      {{"--simulate", "serve", "--socket"}, "needs a value"},
      {{"--simulate", "serve", "--socket", "s", "--http", "0.0.0.0:8080", "r.ir"}, "--http-token"},
      {{"--simulate", "serve", "--socket", "s", "--http", "192.168.1.5:8080", "r.ir"}, "--http-token"},
      {{"--simulate", "serve", "--socket", "s", "--http-token", "t", "r.ir"}, "--http [ADDRESS:]PORT"},
      {{"--simulate", "serve", "--socket", "s", "--http", "80800", "r.ir"}, "port"},
      {{"--simulate", "listen", "--socket", "s"}, "not an option of listen"},
      {{"--sim-input", "x", "listen"}, "need --simulate"},
      {{"--simulate", "--sim-input", "x", "--sim-remote", "y", "listen"}, "one or the other"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& word : c.words) shown += word + " ";
    SCOPED_TRACE(shown);
    const Result<ServiceOptions> options = parse(c.words);
    ASSERT_FALSE(options.ok());
    EXPECT_EQ(options.error().kind, ErrorKind::Usage);
    EXPECT_NE(options.message().find(c.names), std::string::npos) << options.message();
  }
}

TEST(ServiceOptions, TheCommandWordIsFoundAfterTheOptionsAndTheirValues) {
  const struct {
    std::vector<const char*> argv;
    const char* word;
  } cases[] = {
      {{"vantrel-cli", "--simulate", "--sim-input", "listen", "serve"}, "serve"},  // a file called listen
      {{"vantrel-cli", "--device", "/dev/lirc0", "listen"}, "listen"},
      {{"vantrel-cli", "learn", "listen"}, nullptr},
      {{"vantrel-cli", "--help"}, nullptr},
  };
  for (const auto& c : cases) {
    const char* found = service_command_word(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_STREQ(found, c.word);
  }
}

}  // namespace
