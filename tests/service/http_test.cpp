// serve's web interface over loopback, against the service on the simulated
// adapter: every call and its refusals, sends judged by decoding what the
// virtual LED sent, a learn of a press given by --sim-input, the event stream.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ac/ac_engine.h"
#include "irp/protocol_engine.h"
#include "service_fixture.h"
#include "signal/signal.h"
#include "support/test_env.h"

namespace {

using namespace service_test;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kJson = "application/json";

// The marks and spaces of one NEC1 frame, as mode2 lines, after a silence of lead_us.
std::string nec_press(int device, int function, unsigned lead_us) {
  std::ostringstream text;
  text << "space " << lead_us << "\npulse 9000\nspace 4500\n";
  for (int value : {device, device ^ 0xFF, function, function ^ 0xFF})
    for (int bit = 0; bit < 8; ++bit) text << "pulse 560\nspace " << ((value >> bit) & 1 ? 1690 : 560) << "\n";
  text << "pulse 560\nspace 200000\n";
  return text.str();
}

// What the virtual LED sent, one protocol line a signal ("?" where none
// decodes); NEC1 and NEC2 as "NEC", as one frame does not tell them apart.
std::vector<std::string> sent_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream led(path);
  std::string kind;
  unsigned duration = 0;
  Signal signal;
  signal_clear(signal);
  auto finish = [&] {
    if (signal.intro.count() == 0) return;
    signal.carrier_hz = 38000;
    ProtocolDecoding decoding;
    char text[256] = "?";
    if (decode_signal(signal, decoding) && decoding.protocol != nullptr) format_decoding(decoding, text, sizeof text);
    std::string line = text;
    if (line.rfind("NEC1 ", 0) == 0 || line.rfind("NEC2 ", 0) == 0) line.erase(3, 1);
    lines.push_back(line);
    signal_clear(signal);
  };
  while (led >> kind >> duration) {
    if (kind == "space" && duration == 100000) {
      finish();
      continue;
    }
    signal.intro.durations_us.push_back(duration);
  }
  finish();
  return lines;
}

// serve with the web door on a free port of address; stopped when it goes out of scope.
struct Served {
  Child child;
  std::string address;
  int port = 0;

  httplib::Client client() const {
    httplib::Client c(address, port);
    c.set_read_timeout(30, 0);
    return c;
  }
};

Served start_serve(const std::vector<std::string>& remotes, const std::vector<std::string>& extra = {},
                   const std::string& input = "", const std::string& address = "127.0.0.1") {
  Served served;
  served.address = address;
  served.port = free_port();
  std::remove("led.mode2");
  std::vector<std::string> arguments{"--simulate", "--sim-output", "led.mode2"};
  if (!input.empty()) arguments.insert(arguments.end(), {"--sim-input", input});
  arguments.insert(arguments.end(), {"serve", "--socket", vantrel_test::scratch_dir() + "/ir.socket", "--http",
                                     address + ":" + std::to_string(served.port)});
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), remotes.begin(), remotes.end());
  served.child = Child(cli_program(), arguments, "serve.out", "serve.err");
  httplib::Client probe(address, served.port);
  for (int i = 0; i < 500; ++i) {
    if (probe.Get("/")) break;
    std::this_thread::sleep_for(10ms);
  }
  return served;
}

// The tv remote as a remote file, made by the import from the NEC lircd.conf.
void make_tv_remote() {
  vantrel_test::write_file("nec.conf", vantrel_test::read_file(data_path("formats/nec.conf")));
  ASSERT_EQ(run_program(cli_program(), {"import", "nec.conf", "tv.ir"}).exit_code, 0);
}

// The same remote as another tool's file, called tv_conf.
void make_conf_remote() {
  std::string conf = vantrel_test::read_file(data_path("formats/nec.conf"));
  conf.replace(conf.find("tv_nec"), 6, "tv_conf");
  vantrel_test::write_file("lirc.conf", conf);
}

json body_of(const httplib::Result& result) {
  if (!result) return json();
  return json::parse(result->body, nullptr, false);
}

// The status and the one-line error of a refusal.
void expect_refused(const httplib::Result& result, int status, const std::string& part, const std::string& what) {
  ASSERT_TRUE(result) << what;
  EXPECT_EQ(result->status, status) << what << ": " << result->body;
  const json body = body_of(result);
  ASSERT_TRUE(body.is_object() && body.contains("error")) << what << ": " << result->body;
  const std::string message = body["error"].get<std::string>();
  EXPECT_NE(message.find(part), std::string::npos) << what << ": " << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << what;
}

TEST(HttpInterface, ReadsTheServedRemotesTheirButtonsPlotsAndExports) {
  make_tv_remote();
  make_conf_remote();
  Served serve = start_serve({"tv.ir", "lirc.conf"});
  httplib::Client client = serve.client();

  const json service = body_of(client.Get("/api/service"));
  EXPECT_TRUE(service["language"] == "en" || service["language"] == "ru") << service.dump();
  EXPECT_FALSE(service["version"].get<std::string>().empty());

  const json remotes = body_of(client.Get("/api/remotes"));
  ASSERT_EQ(remotes.size(), 2u) << remotes.dump();
  EXPECT_EQ(remotes[0]["name"], "tv_nec");
  EXPECT_EQ(remotes[0]["file"], "tv.ir");
  EXPECT_EQ(remotes[0]["buttons"], json({"KEY_POWER", "KEY_VOLUMEUP", "KEY_VOLUMEDOWN", "KEY_MUTE"}));
  EXPECT_EQ(remotes[1]["file"], "lirc.conf");

  const json tv = body_of(client.Get("/api/remotes/tv_nec"));
  EXPECT_EQ(tv["fields"]["Filler"], "38000.00");
  ASSERT_EQ(tv["buttons"].size(), 4u);
  EXPECT_EQ(tv["buttons"][0]["name"], "KEY_POWER");
  EXPECT_EQ(tv["buttons"][0]["line"], "NEC1 D=4 F=8");
  EXPECT_EQ(tv["buttons"][0]["origin"], "learned");
  EXPECT_FALSE(tv["buttons"][0]["code"].get<std::string>().empty());
  // Another tool's file, its name in any case: no header fields, its buttons' timings.
  const json conf = body_of(client.Get("/api/remotes/TV_CONF"));
  EXPECT_EQ(conf["name"], "tv_conf");
  EXPECT_TRUE(conf["fields"].empty());
  EXPECT_EQ(conf["buttons"][3]["line"], "NEC1 D=4 F=9");
  EXPECT_EQ(conf["buttons"][3]["origin"], "imported");
  EXPECT_EQ(conf["buttons"][3]["code"].get<std::string>().rfind("9000 4500 ", 0), 0u);

  httplib::Result plot = client.Get("/api/remotes/tv_nec/buttons/KEY_MUTE/plot.svg");
  ASSERT_TRUE(plot);
  EXPECT_EQ(plot->status, 200);
  EXPECT_EQ(plot->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_NE(plot->body.find("<svg"), std::string::npos);
  EXPECT_NE(plot->body.find("KEY_MUTE"), std::string::npos);

  httplib::Result lirc = client.Get("/api/remotes/tv_nec/export?format=lirc");
  ASSERT_TRUE(lirc);
  EXPECT_EQ(lirc->status, 200);
  EXPECT_NE(lirc->body.find("begin remote"), std::string::npos);
  EXPECT_NE(lirc->body.find("KEY_VOLUMEDOWN"), std::string::npos);

  const json ac = body_of(client.Get("/api/ac"));
  ASSERT_TRUE(ac.is_array() && !ac.empty());
  EXPECT_FALSE(ac[0]["fields"].empty());

  httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);

  struct Case {
    const char* path;
    int status;
    const char* part;
  };
  for (const Case& c : std::vector<Case>{
           {"/api/remotes/radio", 404, "radio"},
           {"/api/remotes/tv_nec/buttons/KEY_NONE/plot.svg", 404, "KEY_NONE"},
           {"/api/remotes/radio/buttons/KEY_POWER/plot.svg", 404, "radio"},
           {"/api/remotes/tv_nec/export?format=word", 400, "word"},
           {"/api/remotes/..%2F..%2Fetc%2Fpasswd", 404, "no such"},
           {"/api/remotes/%2E%2E", 404, ""},
           {"/api/nothing", 404, "no such"},
           {"/nothing.js", 404, "no such"},
       })
    expect_refused(client.Get(c.path), c.status, c.part, c.path);
}

TEST(HttpInterface, ThePageSpeaksTheLanguageOfTheSettings) {
  make_tv_remote();
  for (const char* language : {"ru", "en"}) {
    vantrel_test::write_file("vantrel.ini", std::string("[Options]\r\nLanguage=") + language + "\r\n");
    Served serve = start_serve({"tv.ir"});
    EXPECT_EQ(body_of(serve.client().Get("/api/service"))["language"], language);
  }
}

TEST(HttpInterface, SendsOfAButtonAndOfCodesReachTheLedAndBadRequestsAreRefused) {
  make_tv_remote();
  Served serve = start_serve({"tv.ir"});
  httplib::Client client = serve.client();
  for (const char* body : {R"({"Remote":"tv_nec","Button":"KEY_MUTE"})",
                           R"({"Protocol":"NEC","Bits":32,"Data":"0x20DF40BF"})",
                           R"({"Protocol":"NEC1","D":7,"F":99})"}) {
    httplib::Result sent = client.Post("/api/send", body, kJson);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200) << body << ": " << sent->body;
    EXPECT_EQ(body_of(sent)["IRSend"], "Done");
  }
  // Answered once the LED has it: the file holds each send's first frame then.
  const std::vector<std::string> sent = sent_lines("led.mode2");
  std::vector<std::string> firsts;
  for (const std::string& line : sent)
    if (line.rfind("NEC", 0) == 0) firsts.push_back(line);
  EXPECT_EQ(firsts, std::vector<std::string>({"NEC D=4 F=9", "NEC D=4 F=2", "NEC D=7 F=99"}));

  const std::string big(70 * 1024, ' ');
  struct Case {
    std::string body;
    std::string type;
    httplib::Headers headers;
    int status;
    const char* part;
  };
  const std::vector<Case> cases = {
      {"{bad", kJson, {}, 400, "JSON"},
      {"[1,2]", kJson, {}, 400, "object"},
      {R"({"Remote":"radio","Button":"KEY_POWER"})", kJson, {}, 404, "radio"},
      {R"({"Remote":"tv_nec","Button":"KEY_NONE"})", kJson, {}, 404, "KEY_NONE"},
      {R"({"Protocol":"NEC1","D":4,"F":8,"Count":0})", kJson, {}, 400, "Count"},
      {"{\"Remote\":\"tv_nec\",\"Button\":\"KEY_POWER\"}" + big, kJson, {}, 413, "64 KiB"},
      {R"({"Remote":"tv_nec","Button":"KEY_POWER"})", "text/plain", {}, 415, "application/json"},
      {R"({"Remote":"tv_nec","Button":"KEY_POWER"})", kJson, {{"Origin", "http://elsewhere.example"}}, 403, "Origin"},
      {R"({"Remote":"tv_nec","Button":"KEY_POWER"})", kJson, {{"Origin", "null"}}, 403, "Origin"},
  };
  for (const Case& c : cases) {
    httplib::Client each = serve.client();
    expect_refused(each.Post("/api/send", c.headers, c.body, c.type.c_str()), c.status, c.part, c.body.substr(0, 60));
  }
  // A body without its length (chunked) is measured once read.
  httplib::Client chunked = serve.client();
  std::string big_chunked = "{\"Remote\":\"tv_nec\",\"Button\":\"KEY_POWER\"}" + big;
  expect_refused(chunked.Post("/api/send",
                              [&](std::size_t offset, httplib::DataSink& sink) {
                                if (offset >= big_chunked.size()) {
                                  sink.done();
                                  return true;
                                }
                                return sink.write(big_chunked.data() + offset,
                                                  std::min<std::size_t>(big_chunked.size() - offset, 4096));
                              },
                              kJson),
                 413, "64 KiB", "chunked");
  // The page's own origin may change things.
  const std::string own = "http://127.0.0.1:" + std::to_string(serve.port);
  httplib::Result same = client.Post("/api/send", {{"Origin", own}}, R"({"Remote":"tv_nec","Button":"KEY_POWER"})", kJson);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200) << same->body;
  // None of the refused ones reached the LED.
  EXPECT_EQ(sent_lines("led.mode2").size(), sent.size() + 1);
}

TEST(HttpInterface, AnotherAddressThanLoopbackNeedsTheToken) {
  make_tv_remote();
  // Refused at the start without a token.
  const Finished refused = run_program(cli_program(), {"--simulate", "serve", "--socket", "s", "--http", "0.0.0.0:8080", "tv.ir"});
  EXPECT_EQ(refused.exit_code, 2);
  vantrel_test::write_file("token", "s3cret-token\n");
  Served serve = start_serve({"tv.ir"}, {"--http-token", "token"}, "", "127.0.0.2");
  httplib::Client client = serve.client();
  expect_refused(client.Get("/api/remotes"), 401, "token", "no token");
  expect_refused(client.Get("/api/remotes", {{"Authorization", "Bearer s3cret-tokeN"}}), 401, "wrong", "wrong token");
  expect_refused(client.Get("/api/remotes", {{"Authorization", "Bearer s3cret-token-and-more"}}), 401, "wrong", "longer");
  expect_refused(client.Post("/api/send", R"({"Remote":"tv_nec","Button":"KEY_POWER"})", kJson), 401, "token", "send");
  expect_refused(client.Get("/api/remotes?token=s3cret-token"), 401, "token", "query token outside the events");
  httplib::Result listed = client.Get("/api/remotes", {{"Authorization", "Bearer s3cret-token"}});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  httplib::Result sent =
      client.Post("/api/send", {{"Authorization", "Bearer s3cret-token"}}, R"({"Remote":"tv_nec","Button":"KEY_POWER"})", kJson);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200) << sent->body;
  // The page itself carries no secret; it takes the token from its address.
  httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // EventSource sets no header: the event stream takes it in the query.
  std::string events;
  httplib::Client stream(serve.address, serve.port);
  stream.set_read_timeout(1, 0);
  stream.Get("/api/events?token=s3cret-token", [&](const char* data, std::size_t size) {
    events.append(data, size);
    return events.find("retry") == std::string::npos;
  });
  EXPECT_NE(events.find("retry"), std::string::npos);
}

// A second service on a port in use must fail at its start, not share the port's calls with the first.
TEST(HttpInterface, APortInUseIsRefusedAtTheStartAndTheFirstServiceKeepsIt) {
  make_tv_remote();
  Served first = start_serve({"tv.ir"});
  Child second(cli_program(),
               {"--simulate", "serve", "--socket", vantrel_test::scratch_dir() + "/second.socket", "--http",
                "127.0.0.1:" + std::to_string(first.port), "tv.ir"},
               "second.out", "second.err");
  EXPECT_EQ(second.wait(5000ms), 1);
  EXPECT_NE(vantrel_test::read_file("second.err").find("cannot listen"), std::string::npos)
      << vantrel_test::read_file("second.err");
  for (int call = 0; call < 8; ++call) {
    httplib::Result service = first.client().Get("/api/service");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->status, 200);
  }
}

TEST(HttpInterface, LearnSavesThePressAndTheButtonThenSendsAsIt) {
  make_tv_remote();
  vantrel_test::write_file("press.mode2", nec_press(4, 77, 1500000));
  make_conf_remote();
  Served serve = start_serve({"tv.ir", "lirc.conf"}, {}, "press.mode2");
  httplib::Client client = serve.client();
  // Refused before the press: a name taken, a file that is not a remote file.
  expect_refused(client.Post("/api/learn", R"({"Remote":"tv_conf","Button":"KEY_NEW"})", kJson), 409, "lirc.conf", "conf");
  expect_refused(client.Post("/api/learn", R"({"Remote":"tv_nec","Button":"KEY_MUTE"})", kJson), 409, "KEY_MUTE", "taken");
  expect_refused(client.Post("/api/learn", R"({"Remote":"radio","Button":"KEY_NEW"})", kJson), 404, "radio", "no remote");
  expect_refused(client.Post("/api/learn", R"({"Remote":"tv_nec"})", kJson), 400, "Button", "no button");
  expect_refused(client.Post("/api/learn", R"({"Remote":"tv_nec","Button":"A=B"})", kJson), 409, "=", "name");

  httplib::Result learned = client.Post("/api/learn", R"({"Remote":"tv_nec","Button":"KEY_NEW","Replace":false})", kJson);
  ASSERT_TRUE(learned);
  ASSERT_EQ(learned->status, 200) << learned->body;
  const json answer = body_of(learned);
  EXPECT_EQ(answer["Button"], "KEY_NEW");
  EXPECT_NE(answer["Line"].get<std::string>().find("D=4 F=77"), std::string::npos) << answer.dump();
  EXPECT_EQ(answer["Check"]["Verdict"], "ok");
  EXPECT_LT(answer["Check"]["WorstDeviation"].get<double>(), 0.25);
  EXPECT_FALSE(answer["Code"].get<std::string>().empty());

  // The file holds it, beside the buttons it had; the service serves it.
  const std::string file = vantrel_test::read_file("tv.ir");
  EXPECT_NE(file.find("KEY_NEW=" + answer["Code"].get<std::string>()), std::string::npos) << file;
  EXPECT_NE(file.find("KEY_POWER="), std::string::npos);
  const json tv = body_of(client.Get("/api/remotes/tv_nec"));
  ASSERT_EQ(tv["buttons"].size(), 5u);
  EXPECT_EQ(tv["buttons"][4]["name"], "KEY_NEW");
  EXPECT_NE(tv["buttons"][4]["line"].get<std::string>().find("D=4 F=77"), std::string::npos) << tv.dump();
  httplib::Result plot = client.Get(answer["Plot"].get<std::string>());
  ASSERT_TRUE(plot);
  EXPECT_EQ(plot->status, 200);

  httplib::Result sent = client.Post("/api/send", R"({"Remote":"tv_nec","Button":"KEY_NEW"})", kJson);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200) << sent->body;
  const std::vector<std::string> lines = sent_lines("led.mode2");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("D=4 F=77"), std::string::npos) << lines[0];
  // The buttons that were there before still send as they did.
  ASSERT_TRUE(client.Post("/api/send", R"({"Remote":"tv_nec","Button":"KEY_VOLUMEUP"})", kJson));
  EXPECT_EQ(sent_lines("led.mode2").at(lines.size()), "NEC D=4 F=2");
}

// The signals the virtual LED sent, each whole.
std::vector<Signal> sent_signals(const std::string& path) {
  std::vector<Signal> signals(1);
  signal_clear(signals.back());
  std::ifstream led(path);
  std::string kind;
  unsigned duration = 0;
  while (led >> kind >> duration) {
    if (kind == "space" && duration == 100000) {
      signals.emplace_back();
      signal_clear(signals.back());
      continue;
    }
    signals.back().intro.durations_us.push_back(duration);
  }
  if (signals.back().intro.count() == 0) signals.pop_back();
  return signals;
}

TEST(HttpInterface, AnAirConditionersStateIsSentAndSavedAsAButton) {
  make_tv_remote();
  Served serve = start_serve({"tv.ir"});
  httplib::Client client = serve.client();
  const json table = body_of(client.Get("/api/ac"));
  ASSERT_TRUE(table.is_array() && !table.empty());
  json daikin;
  for (const json& row : table)
    if (row["protocol"] == "Daikin") daikin = row;
  ASSERT_TRUE(daikin.is_object()) << "the table has Daikin";
  ASSERT_EQ(daikin["fields"][0]["name"], "power");
  // Every row's fields sent back as the table lists them (the page's form at its defaults) make a press.
  for (const json& row : table) {
    json settings = json::object();
    for (const json& field : row["fields"]) settings[field["name"].get<std::string>()] = field["default"];
    const json request{{"Protocol", row["protocol"]}, {"Settings", settings}};
    httplib::Result made = client.Post("/api/ac/send", request.dump(), kJson);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 200) << request.dump() << ": " << made->body;
  }
  const std::size_t before = sent_signals("led.mode2").size();
  const std::string state = R"({"Protocol":"Daikin","Settings":{"power":"on","mode":"cool","temp":23}})";
  httplib::Result sent = client.Post("/api/ac/send", state, kJson);
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->status, 200) << sent->body;
  const std::vector<Signal> signals = sent_signals("led.mode2");
  ASSERT_EQ(signals.size(), before + 1);
  Result<ac::Reading> reading = ac::read_press(signals.back());
  ASSERT_TRUE(reading) << reading.message();
  const std::string line = ac::ac_line(*reading);
  EXPECT_NE(line.find("Daikin"), std::string::npos) << line;
  EXPECT_NE(line.find("temp=23"), std::string::npos) << line;

  for (const auto& [body, part] : std::vector<std::pair<std::string, std::string>>{
           {R"({"Protocol":"NoSuchAc"})", "NoSuchAc"},
           {R"({"Protocol":"Daikin","Settings":{"temp":99}})", "temp"},
           {R"({"Protocol":"Daikin","Settings":{"wind":"north"}})", "wind"},
           {R"({"Protocol":"Daikin","Settings":[1]})", "Settings"},
       }) {
    httplib::Client each = serve.client();
    expect_refused(each.Post("/api/ac/send", body, kJson), 400, part, body);
  }
  EXPECT_EQ(sent_signals("led.mode2").size(), before + 1) << "nothing refused was sent";

  httplib::Result saved = client.Post("/api/remotes/tv_nec/buttons/AC_23/ac", state, kJson);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  EXPECT_NE(vantrel_test::read_file("tv.ir").find("AC_23="), std::string::npos);
  const json tv = body_of(client.Get("/api/remotes/tv_nec"));
  ASSERT_EQ(tv["buttons"].size(), 5u);
  EXPECT_EQ(tv["buttons"][4]["origin"], "built");
  EXPECT_NE(tv["buttons"][4]["line"].get<std::string>().find("temp=23"), std::string::npos) << tv.dump();
  // Taken: replaced only when asked.
  expect_refused(client.Post("/api/remotes/tv_nec/buttons/AC_23/ac", state, kJson), 409, "AC_23", "taken");
  httplib::Result replaced = client.Post("/api/remotes/tv_nec/buttons/AC_23/ac",
                                         R"({"Protocol":"Daikin","Settings":{"temp":25},"Replace":true})", kJson);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->status, 200) << replaced->body;
  // What the button sends is the state saved.
  ASSERT_TRUE(client.Post("/api/send", R"({"Remote":"tv_nec","Button":"AC_23"})", kJson));
  const std::vector<Signal> after = sent_signals("led.mode2");
  ASSERT_EQ(after.size(), before + 2);
  Result<ac::Reading> again = ac::read_press(after.back());
  ASSERT_TRUE(again) << again.message();
  EXPECT_NE(ac::ac_line(*again).find("temp=25"), std::string::npos) << ac::ac_line(*again);
}

TEST(HttpInterface, RenameDeleteAndImportChangeTheFilesThroughTheServedNames) {
  make_tv_remote();
  make_conf_remote();
  Served serve = start_serve({"tv.ir", "lirc.conf"});
  httplib::Client client = serve.client();
  httplib::Result renamed = client.Post("/api/remotes/tv_nec/buttons/KEY_MUTE/rename", R"({"To":"Тишина"})", kJson);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->status, 200) << renamed->body;
  httplib::Result deleted = client.Delete("/api/remotes/tv_nec/buttons/KEY_VOLUMEDOWN");
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->status, 200) << deleted->body;
  EXPECT_EQ(body_of(client.Get("/api/remotes"))[0]["buttons"], json({"KEY_POWER", "KEY_VOLUMEUP", "Тишина"}));
  const std::string file = vantrel_test::read_file("tv.ir");
  EXPECT_EQ(file.find("KEY_VOLUMEDOWN"), std::string::npos);
  EXPECT_EQ(file.find("KEY_MUTE"), std::string::npos);

  struct Case {
    std::string method, path, body;
    int status;
    const char* part;
  };
  const std::vector<Case> refused = {
      {"POST", "/api/remotes/tv_nec/buttons/KEY_POWER/rename", R"({"To":"KEY_VOLUMEUP"})", 409, "KEY_VOLUMEUP"},
      {"POST", "/api/remotes/tv_nec/buttons/KEY_NONE/rename", R"({"To":"X"})", 404, "KEY_NONE"},
      {"POST", "/api/remotes/tv_nec/buttons/KEY_POWER/rename", R"({"To":""})", 400, "To"},
      {"POST", "/api/remotes/tv_nec/buttons/KEY_POWER/rename", R"({"To":"汉字"})", 409, "code page"},
      {"POST", "/api/remotes/radio/buttons/KEY_POWER/rename", R"({"To":"X"})", 404, "radio"},
      {"DELETE", "/api/remotes/tv_nec/buttons/KEY_NONE", "", 404, "KEY_NONE"},
      // Another tool's file is served, not changed.
      {"DELETE", "/api/remotes/tv_conf/buttons/KEY_POWER", "", 409, "lirc.conf"},
      {"POST", "/api/import?name=..%2Fescape", "begin remote", 400, "name"},
      {"POST", "/api/import?name=.hidden", "begin remote", 400, "name"},
      {"POST", "/api/import", "begin remote", 400, "name"},
      {"POST", "/api/import?name=junk", "this is no remote of any kind", 400, "neither"},
      {"POST", "/api/import?name=tv", vantrel_test::read_file("nec.conf"), 409, "tv.ir"},
      {"POST", "/api/import?name=tv_conf", vantrel_test::read_file("nec.conf"), 409, "tv_conf"},
  };
  for (const Case& c : refused) {
    httplib::Client each = serve.client();
    httplib::Result result = c.method == "DELETE" ? each.Delete(c.path.c_str())
                                                  : each.Post(c.path.c_str(), c.body, kJson);
    expect_refused(result, c.status, c.part, c.method + " " + c.path);
  }
  const std::string conf_before = vantrel_test::read_file("lirc.conf");

  httplib::Result imported = client.Post("/api/import?name=amp", vantrel_test::read_file("nec.conf"), "text/plain");
  ASSERT_TRUE(imported);
  ASSERT_EQ(imported->status, 200) << imported->body;
  EXPECT_NE(vantrel_test::read_file("amp.ir").find("KEY_MUTE="), std::string::npos);
  const json remotes = body_of(client.Get("/api/remotes"));
  ASSERT_EQ(remotes.size(), 3u);
  EXPECT_EQ(remotes[2]["name"], "amp");
  EXPECT_EQ(body_of(client.Get("/api/remotes/amp"))["buttons"][0]["origin"], "imported");
  httplib::Result sent = client.Post("/api/send", R"({"Remote":"amp","Button":"KEY_MUTE"})", kJson);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200);
  EXPECT_EQ(vantrel_test::read_file("lirc.conf"), conf_before);
}

TEST(HttpInterface, EveryAnswerIsValidJsonWhateverTheButtonsAreCalled) {
  // Names with markup, quotes, backslashes and control characters; and bytes that are no UTF-8.
  const std::string names[] = {"<img src=x onerror=alert(1)>", "quote \" back \\ slash", "bell \x07 here",
                               "\xff\xfe bytes"};
  std::string flipper = "Filetype: IR signals file\nVersion: 1\n";
  for (int i = 0; i < 4; ++i)
    flipper += "#\nname: " + names[i] + "\ntype: parsed\nprotocol: NEC\naddress: 04 00 00 00\ncommand: 0" +
               std::to_string(i) + " 00 00 00\n";
  vantrel_test::write_file("odd.ir", flipper);
  Served serve = start_serve({"odd.ir"});
  httplib::Client client = serve.client();
  for (const char* path : {"/api/remotes", "/api/remotes/odd"}) {
    httplib::Result result = client.Get(path);
    ASSERT_TRUE(result) << path;
    const json body = json::parse(result->body, nullptr, false);
    ASSERT_FALSE(body.is_discarded()) << path << ": " << result->body;
  }
  const json list = body_of(client.Get("/api/remotes"));
  ASSERT_EQ(list[0]["buttons"].size(), 4u) << list.dump();
  const json odd = body_of(client.Get("/api/remotes/odd"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[0]["buttons"][i], names[i]);
    EXPECT_EQ(odd["buttons"][i]["name"], names[i]);
  }
  // The name as a send and a path carry it.
  httplib::Result sent = client.Post("/api/send", json{{"Remote", "odd"}, {"Button", names[0]}}.dump(), kJson);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200) << sent->body;
  httplib::Result plot = client.Get("/api/remotes/odd/buttons/%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E/plot.svg");
  ASSERT_TRUE(plot);
  EXPECT_EQ(plot->status, 200);
  EXPECT_EQ(plot->body.find("<img"), std::string::npos) << "escaped in the SVG";
  expect_refused(client.Get("/api/remotes/odd/buttons/%3Cimg%20src%3Dy%3E/plot.svg"), 404, "<img src=y>", "unknown");
}

// A connection to the service that writes bytes and reads nothing unless asked.
struct RawConnection {
  int fd = -1;
  RawConnection(int port, const std::string& bytes) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      ADD_FAILURE() << "cannot reach the service";
  }
  ~RawConnection() { close(fd); }
  // True when the service ends the connection within timeout (what it said before is read and dropped).
  bool ended_within(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, 100) > 0 && read(fd, buffer, sizeof buffer) <= 0) return true;
    }
    return false;
  }
};

TEST(HttpInterface, SlowAndStalledClientsHoldUpNoOneElse) {
  make_tv_remote();
  Served serve = start_serve({"tv.ir"});
  // Half a request, a body promised and not sent, and event streams nobody reads.
  std::vector<std::unique_ptr<RawConnection>> stalled;
  stalled.push_back(std::make_unique<RawConnection>(serve.port, "GET /api/remotes HTTP/1.1\r\nHost: 127"));
  stalled.push_back(std::make_unique<RawConnection>(
      serve.port, "POST /api/send HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{"));
  for (int i = 0; i < 10; ++i)
    stalled.push_back(std::make_unique<RawConnection>(serve.port, "GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n"));
  httplib::Client client = serve.client();
  for (int i = 0; i < 20; ++i) {
    httplib::Result sent = client.Post("/api/send", R"({"Remote":"tv_nec","Button":"KEY_MUTE"})", kJson);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
  }
  EXPECT_EQ(sent_lines("led.mode2").size(), 20u);
  // The stalled requests are given up after the read timeout; the streams stay.
  EXPECT_TRUE(stalled[0]->ended_within(15s));
  EXPECT_TRUE(stalled[1]->ended_within(15s));
  EXPECT_FALSE(stalled[2]->ended_within(200ms));
}

TEST(HttpInterface, TheEventStreamTellsPressesSendsAndChanges) {
  make_tv_remote();
  // Power, then Mute a second later: the stream is open by then.
  vantrel_test::write_file("presses.mode2", nec_press(4, 8, 1000000) + nec_press(4, 9, 1000000));
  Served serve = start_serve({"tv.ir"}, {}, "presses.mode2");
  std::string events;
  std::mutex mutex;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    httplib::Client stream(serve.address, serve.port);
    stream.set_read_timeout(10, 0);
    stream.Get("/api/events", [&](const char* data, std::size_t size) {
      std::lock_guard<std::mutex> lock(mutex);
      events.append(data, size);
      return !done;
    });
  });
  auto wait_for_text = [&](const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (events.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  };
  ASSERT_TRUE(wait_for_text("\"Button\":\"KEY_MUTE\"")) << events;
  httplib::Client client = serve.client();
  ASSERT_TRUE(client.Post("/api/send", R"({"Remote":"tv_nec","Button":"KEY_VOLUMEUP"})", kJson));
  ASSERT_TRUE(client.Delete("/api/remotes/tv_nec/buttons/KEY_VOLUMEDOWN"));
  EXPECT_TRUE(wait_for_text("event: changed\ndata: {\"Remote\":\"tv_nec\"}\n\n")) << events;
  done = true;
  // The stream ends at the next event; another send makes one.
  ASSERT_TRUE(client.Post("/api/send", R"({"Remote":"tv_nec","Button":"KEY_POWER"})", kJson));
  reader.join();
  std::lock_guard<std::mutex> lock(mutex);
  // Each event one JSON object, presses as MQTT tells them.
  std::vector<std::pair<std::string, json>> parsed;
  std::istringstream lines(events);
  std::string line, name;
  while (std::getline(lines, line)) {
    if (line.rfind("event: ", 0) == 0) name = line.substr(7);
    if (line.rfind("data: ", 0) == 0) parsed.emplace_back(name, json::parse(line.substr(6), nullptr, false));
  }
  ASSERT_GE(parsed.size(), 4u) << events;
  EXPECT_EQ(parsed[0].first, "press");
  EXPECT_EQ(parsed[0].second["IrReceived"]["Button"], "KEY_POWER");
  EXPECT_EQ(parsed[0].second["IrReceived"]["Remote"], "tv_nec");
  EXPECT_EQ(parsed[0].second["IrReceived"]["Line"], "NEC1 D=4 F=8");
  EXPECT_EQ(parsed[1].second["IrReceived"]["Button"], "KEY_MUTE");
  EXPECT_EQ(parsed[2].first, "sent");
  EXPECT_EQ(parsed[2].second["Button"], "KEY_VOLUMEUP");
  EXPECT_EQ(parsed[3].first, "changed");
  for (const auto& [event, data] : parsed) EXPECT_TRUE(data.is_object()) << event;
}

}  // namespace
