#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "service/service_adapter.h"
#include "signal/mode2.h"

namespace {

// Entries delivered in one call, so that the owner gets back to its clients.
constexpr int kEntriesPerReceive = 256;
// How often a paced receiver looks at its clock while a press is on, and while idle.
constexpr int kPacedWakeupMs = 2;
// The pause written after every signal the LED sends.
constexpr std::uint32_t kLedPauseUs = 100000;

std::uint64_t monotonic_us() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

class SimulatedAdapter final : public ServiceAdapter {
 public:
  SimulatedAdapter(std::FILE* input, std::string input_path, std::string output_path, bool paced,
                   std::unique_ptr<std::string> text = nullptr)
      : input_(input), input_path_(std::move(input_path)), output_path_(std::move(output_path)), paced_(paced),
        started_us_(monotonic_us()), text_(std::move(text)) {}
  ~SimulatedAdapter() override {
    if (input_ != nullptr) std::fclose(input_);
  }

  int wakeup_ms() const override { return paced_ ? kPacedWakeupMs : 0; }

  Result<ReceiveState> receive(EntrySink& sink) override {
    const std::uint64_t now = paced_ ? monotonic_us() - started_us_ : UINT64_MAX;
    for (int delivered = 0; delivered < kEntriesPerReceive; ++delivered) {
      if (!has_pending_) {
        Result<bool> next = read_next();
        if (!next) return next.error();
        if (!*next) break;
      }
      if (paced_ && stream_us_ + pending_us_ > now) break;
      stream_us_ += pending_us_;
      has_pending_ = false;
      sink.entry(pending_mark_, pending_us_);
    }
    const bool ended = input_ == nullptr && !has_pending_;
    std::uint32_t silent = 0;
    if (paced_ && now > stream_us_) silent = static_cast<std::uint32_t>(std::min<std::uint64_t>(now - stream_us_, UINT32_MAX));
    return ReceiveState{silent, ended};
  }

  Result<std::uint64_t> send(const Signal& signal, int repeats, bool held) override {
    std::string text;
    std::uint32_t index = 0;
    char line[kMode2LineSize];
    const std::uint64_t total = for_each_sent_entry(signal, repeats, [&](bool, std::uint32_t us) {
      format_mode2_line(index++, us, line);
      text += line;
      text += '\n';
    });
    if (!held) {
      if (index % 2 == 0 && index > 0) text.erase(text.rfind("space"));  // the pause stands for the last gap
      format_mode2_line(1, kLedPauseUs, line);
      text += line;
      text += '\n';
    }
    if (!output_path_.empty()) {
      std::FILE* out = std::fopen(output_path_.c_str(), "a");
      if (out == nullptr) return fail(ErrorKind::Io, output_path_ + ": cannot open: " + std::strerror(errno));
      const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
      if (std::fclose(out) != 0 || !written)
        return fail(ErrorKind::Io, output_path_ + ": cannot write: " + std::strerror(errno));
    }
    return total;
  }

  std::string describe() const override { return "the simulated adapter"; }

 private:
  // The next entry of the input into pending; false at its end.
  Result<bool> read_next() {
    char line[256];
    while (input_ != nullptr) {
      ++line_number_;
      if (std::fgets(line, sizeof line, input_) == nullptr) {
        std::fclose(input_);
        input_ = nullptr;
        return false;
      }
      const Mode2Line parsed = parse_mode2_line(line);
      if (parsed.kind == Mode2LineKind::Malformed)
        return fail(ErrorKind::BadInput,
                    input_path_ + " line " + std::to_string(line_number_) + ": " + parsed.problem);
      if (parsed.kind != Mode2LineKind::Pulse && parsed.kind != Mode2LineKind::Space) continue;
      if (parsed.duration_us == 0) continue;
      pending_mark_ = parsed.kind == Mode2LineKind::Pulse;
      pending_us_ = parsed.duration_us;
      has_pending_ = true;
      return true;
    }
    return false;
  }

  std::FILE* input_;
  std::string input_path_;
  std::string output_path_;
  bool paced_;
  std::uint64_t started_us_;
  std::uint64_t stream_us_ = 0;
  std::uint64_t line_number_ = 0;
  bool has_pending_ = false;
  bool pending_mark_ = false;
  std::uint32_t pending_us_ = 0;
  std::unique_ptr<std::string> text_;  // the input read from memory, when it is given as text
};

}  // namespace

Result<std::unique_ptr<ServiceAdapter>> open_simulated_adapter(const std::string& input_path,
                                                               const std::string& output_path, bool paced) {
  std::FILE* input = nullptr;
  if (!input_path.empty()) {
    input = std::fopen(input_path.c_str(), "r");
    if (input == nullptr) return fail(ErrorKind::NotFound, input_path + ": cannot open: " + std::strerror(errno));
  }
  return std::unique_ptr<ServiceAdapter>(new SimulatedAdapter(input, input_path, output_path, paced));
}

Result<std::unique_ptr<ServiceAdapter>> open_simulated_adapter_text(std::string input, std::string input_name,
                                                                    const std::string& output_path, bool paced) {
  auto text = std::make_unique<std::string>(std::move(input));
  std::FILE* stream = text->empty() ? nullptr : fmemopen(text->data(), text->size(), "r");
  if (!text->empty() && stream == nullptr) return fail(ErrorKind::Io, input_name + ": " + std::strerror(errno));
  return std::unique_ptr<ServiceAdapter>(
      new SimulatedAdapter(stream, std::move(input_name), output_path, paced, std::move(text)));
}
