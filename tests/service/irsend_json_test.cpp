// The IRsend payloads of Tasmota's infrared bridges, as the service reads them.
#include "service/irsend_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

// Turns a request back into text, so a whole table row can be checked as one string. The decoding
// borrows the protocol name through c_str(), which holds because the request outlives the call and
// the text is copied into the returned string.
std::string described(const IrSendRequest& request) {
  ProtocolDecoding decoding{};
  decoding.protocol = request.protocol.c_str();
  decoding.parameters = request.parameters;
  char text[128];
  format_decoding(decoding, text, sizeof text);
  return text;
}

// Data holds the bits in the order they are sent, while NEC, Samsung and Sony send each field
// lowest bit first, so fields come out reversed. 0x20DF10EF gives 0x20 reversed = 4 for D and 0x10
// reversed = 8 for F; ending in 0xEE, the last byte reverses to 119 instead of the complement 247,
// hence the f16 row with E. Sony's 0xA90 splits into 1010100 = 21 and 10000 = 1. RC5 sends the
// highest bit first, so 0x80C reads directly as T=1, D=0, F=12.
TEST(IrSendJson, TasmotasProtocolsBecomeTheTablesRows) {
  const struct {
    const char* payload;
    const char* decoded;  // as format_decoding writes the request
  } cases[] = {
      {R"({"Protocol":"NEC","Bits":32,"Data":"0x20DF10EF"})", "NEC1 D=4 F=8"},
      {R"({"protocol":"nec","bits":32,"data":"20df10ef"})", "NEC1 D=4 F=8"},
      {R"({"Protocol":"NEC","Bits":32,"Data":551489775})", "NEC1 D=4 F=8"},
      {R"({"Protocol":"NEC","Bits":32,"Data":"0x20DF10EE"})", "NEC-f16 D=4 F=8 E=119"},
      {R"({"Protocol":"SAMSUNG","Bits":32,"Data":"0xE0E040BF"})", "NECx2 D=7 S=7 F=2"},
      {R"({"Protocol":"SONY","Bits":12,"Data":"0xA90"})", "Sony12 D=1 F=21"},
      {R"({"Protocol":"RC5","Bits":12,"Data":"0x80C"})", "RC5 D=0 F=12 T=1"},
      {R"({"Protocol":"RC6","D":4,"F":12})", "RC6 D=4 F=12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const Result<IrSendRequest> request = read_irsend_json(c.payload);
    // Stops the test here because the lines below read the value, which exists only on success.
    ASSERT_TRUE(request.ok()) << request.message();
    EXPECT_EQ(request->kind, IrSendKind::Protocol);
    EXPECT_EQ(described(*request), c.decoded);
  }
}

TEST(IrSendJson, RawFormsAndButtons) {
  Result<IrSendRequest> raw = read_irsend_json(R"({"Raw":[9000,4500,560],"Frequency":36000,"Repeat":2})");
  ASSERT_TRUE(raw.ok()) << raw.message();
  EXPECT_EQ(raw->kind, IrSendKind::Raw);
  EXPECT_EQ(raw->raw_us, (std::vector<std::uint32_t>{9000, 4500, 560}));
  EXPECT_EQ(raw->carrier_hz, 36000);
  EXPECT_EQ(raw->repeats, 2);
  // In the comma-separated form the first number is the carrier and the rest are durations, so 0
  // must not appear in raw_us. Blanks on either side of a comma are accepted.
  Result<IrSendRequest> text = read_irsend_json("0, 9000,4500 ,560");
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_EQ(text->raw_us, (std::vector<std::uint32_t>{9000, 4500, 560}));
  EXPECT_EQ(text->carrier_hz, 38000) << "Tasmota's frequency 0";
  Result<IrSendRequest> button = read_irsend_json(R"({"Remote":"tv","Button":"Power"})");
  ASSERT_TRUE(button.ok()) << button.message();
  EXPECT_EQ(button->kind, IrSendKind::Button);
  EXPECT_EQ(button->remote, "tv");
  EXPECT_EQ(button->button, "Power");
}

TEST(IrSendJson, WhatCannotBeSentIsAnErrorNamingTheField) {
  const struct {
    const char* payload;
    // Text the error message must contain, matched with case: the field at fault, or a phrase
    // where the payload as a whole or its raw text is refused. The nine-byte Data row is there
    // because 72 bits exceed a 64-bit value.
    const char* names;
  } cases[] = {
      {"{\"Protocol\":", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {"{}", "Protocol"},
      {R"({"Protocol":"NEC","Bits":16,"Data":"0x20DF"})", "Bits"},
      {R"({"Protocol":"NEC","Data":"0x20DF10EF"})", "Bits"},
      {R"({"Protocol":"NEC","Bits":32,"Data":"0xZZ"})", "Data"},
      {R"({"Protocol":"NEC","Bits":32,"Data":"0x112233445566778899"})", "Data"},
      {R"({"Protocol":"FOO","Bits":8,"Data":"0x1"})", "Protocol"},
      {R"({"Protocol":"NoSuch","D":1})", "Protocol"},
      {R"({"Protocol":"RC6","D":4,"Q":1})", "Q"},
      {R"({"Protocol":"RC6","D":"4"})", "D"},
      {R"({"Raw":[]})", "Raw"},
      {R"({"Raw":[9000,-1]})", "Raw"},
      {R"({"Raw":[9000],"Frequency":"x"})", "Frequency"},
      {R"({"Remote":"tv"})", "Button"},
      {R"({"Remote":"tv","Button":"Power","Repeat":100000})", "Repeat"},
      {"38000,9000,abc", "raw text"},
      {"38000", "raw text"},
      {"3500500,54,542", "frequency"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const Result<IrSendRequest> request = read_irsend_json(c.payload);
    ASSERT_FALSE(request.ok());
    EXPECT_NE(request.message().find(c.names), std::string::npos) << request.message();
  }
  // One character beyond the limit must be refused; the wording of that error is left open.
  EXPECT_FALSE(read_irsend_json(std::string(kMaxIrSendPayload + 1, ' ')).ok());
}

// Goes full circle: payload to parameters, parameters to signal, signal to decoding, decoding to
// record. Data is compared as a JSON string, so the 0x prefix and the capital hex digits have to
// come back exactly.
TEST(IrSendJson, ReceivedPressesSayWhatTasmotaWouldSend) {
  // What a bridge publishes for a press is what its IRsend takes back.
  for (const char* payload : {R"({"Protocol":"NEC","Bits":32,"Data":"0x20DF10EF"})",
                              R"({"Protocol":"SONY","Bits":12,"Data":"0xA90"})",
                              R"({"Protocol":"SAMSUNG","Bits":32,"Data":"0xE0E040BF"})"}) {
    SCOPED_TRACE(payload);
    const Result<IrSendRequest> request = read_irsend_json(payload);
    ASSERT_TRUE(request.ok()) << request.message();
    Signal* signal = new Signal;
    const Status encoded = encode_protocol(request->protocol, request->parameters, *signal);
    ASSERT_TRUE(encoded) << encoded.message();
    ProtocolDecoding decoded{};
    ASSERT_TRUE(decode_signal(*signal, decoded));
    delete signal;
    // Null remote and button stand for a press matched to no stored button. The 34 is the mark
    // count, which these comparisons do not look at.
    const std::string record = irreceived_json(decoded, 34, nullptr, nullptr, 0);
    const nlohmann::json expected = nlohmann::json::parse(payload);
    // Copies the inner object, since the parsed document is a temporary that ends with this
    // statement.
    const nlohmann::json got = nlohmann::json::parse(record)["IrReceived"];
    EXPECT_EQ(got["Protocol"], expected["Protocol"]) << record;
    EXPECT_EQ(got["Bits"], expected["Bits"]) << record;
    EXPECT_EQ(got["Data"], expected["Data"]) << record;
  }
  // Named variables, because irreceived_json takes their addresses.
  const std::string remote = "tv", button = "Power";
  ProtocolDecoding none{};
  // An empty decoding is reported as UNKNOWN, without Bits or Data. The whole string is compared,
  // so the alphabetical key order counts too.
  EXPECT_EQ(irreceived_json(none, 4, &remote, &button, 2),
            R"({"IrReceived":{"Button":"Power","Marks":4,"Protocol":"UNKNOWN","Remote":"tv","Repeat":2}})");
}

}  // namespace
