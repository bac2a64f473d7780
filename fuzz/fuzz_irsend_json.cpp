// Any bytes as an MQTT IRsend payload: a request within its bounds, which the
// protocol engine then renders or refuses with a message, or one line of error.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "irp/protocol_engine.h"
#include "service/irsend_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const Result<IrSendRequest> request = read_irsend_json(payload);
  if (!request) {
    FUZZ_CHECK(!request.message().empty());
    return 0;
  }
  FUZZ_CHECK(request->repeats >= 0 && request->repeats <= kMaxIrSendRepeats);
  switch (request->kind) {
    case IrSendKind::Raw:
      FUZZ_CHECK(!request->raw_us.empty() && request->raw_us.size() <= kMaxRawDurations);
      for (std::uint32_t duration : request->raw_us) FUZZ_CHECK(duration > 0);
      FUZZ_CHECK(request->carrier_hz >= 0 && request->carrier_hz <= 1000000);
      break;
    case IrSendKind::Button:
      break;
    case IrSendKind::Protocol: {
      FUZZ_CHECK(request->parameters.count >= 0 && request->parameters.count <= kMaxProtocolParameters);
      static Signal signal;
      if (const Status encoded = encode_protocol(request->protocol, request->parameters, signal); encoded) {
        // What is sent decodes back to a protocol, and its Tasmota form reads again.
        ProtocolDecoding decoded{};
        if (decode_signal(signal, decoded)) {
          const std::string record = irreceived_json(decoded, 0, nullptr, nullptr, 0);
          FUZZ_CHECK(record.starts_with("{\"IrReceived\":{"));
        }
      } else {
        FUZZ_CHECK(!encoded.message().empty());
      }
      break;
    }
  }
  return 0;
}
