#include "service/service_core.h"

#include <chrono>

std::uint64_t service_clock_us() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

ServiceCore::ServiceCore(std::vector<ServiceRemote> remotes, std::unique_ptr<ServiceAdapter> adapter, OnPress on_press)
    : remotes_(std::move(remotes)), adapter_(std::move(adapter)), receiver_(remotes_, std::move(on_press)) {}

void ServiceCore::set_remote(std::size_t index, ServiceRemote remote) {
  if (index < remotes_.size()) {
    if (sending()) retired_.push_back(std::move(remotes_[index]));
    remotes_[index] = std::move(remote);
  } else {
    remotes_.push_back(std::move(remote));
  }
  // The hold counter names buttons by their place, which may have changed.
  receiver_.forget_hold();
}

void ServiceCore::send(const Signal& signal, int repeats, Done done) {
  if (jobs_.size() >= kMaxWaitingSends) {
    done(fail(ErrorKind::Capacity, std::to_string(kMaxWaitingSends) + " sends are waiting already"));
    return;
  }
  if (jobs_.empty()) waiting_since_us_ = service_clock_us();
  jobs_.push_back(Job{&signal, nullptr, repeats, std::move(done)});
}

void ServiceCore::send_owned(std::unique_ptr<Signal> signal, int repeats, Done done) {
  if (jobs_.size() >= kMaxWaitingSends) {
    done(fail(ErrorKind::Capacity, std::to_string(kMaxWaitingSends) + " sends are waiting already"));
    return;
  }
  if (jobs_.empty()) waiting_since_us_ = service_clock_us();
  std::shared_ptr<Signal> owned(std::move(signal));
  const Signal* raw = owned.get();
  jobs_.push_back(Job{raw, std::move(owned), repeats, std::move(done)});
}

Status ServiceCore::hold(const ServiceButton& button, int min_repeats) {
  if (held_ != nullptr && !releasing_) return fail(ErrorKind::Usage, "already repeating");
  held_ = &button;
  held_frames_ = 0;
  held_min_repeats_ = min_repeats;
  releasing_ = false;
  held_repeat_ = std::make_shared<Signal>(*button.signal);
  if (held_repeat_->repeat.count() > 0) held_repeat_->intro.clear();
  // The first frame goes out as a send of its own; the repeat frames follow.
  if (jobs_.empty()) waiting_since_us_ = service_clock_us();
  jobs_.push_back(Job{button.signal.get(), nullptr, 0, [](const Status&) {}, true});
  return {};
}

Status ServiceCore::release(const ServiceButton* button) {
  if (held_ == nullptr || releasing_ || (button != nullptr && button != held_))
    return fail(ErrorKind::Usage, "not repeating");
  releasing_ = true;
  if (held_frames_ >= held_min_repeats_) held_ = nullptr;
  return {};
}

Status ServiceCore::start_next(std::uint64_t now_us) {
  Job job;
  if (!jobs_.empty()) {
    job = std::move(jobs_.front());
    jobs_.pop_front();
    waiting_since_us_ = now_us;
  } else if (held_ != nullptr && held_frames_ < kMaxHeldFrames && !(releasing_ && held_frames_ >= held_min_repeats_)) {
    ++held_frames_;
    const bool more = !(releasing_ && held_frames_ >= held_min_repeats_) && held_frames_ < kMaxHeldFrames;
    job = Job{held_repeat_.get(), held_repeat_, 0, [](const Status&) {}, more};
  } else {
    held_ = nullptr;  // held too long, or let go and its repeats sent
    return {};
  }
  Result<std::uint64_t> sent = adapter_->send(*job.signal, job.repeats, job.held);
  if (!sent) {
    job.done(sent.error());
    return {};
  }
  busy_ = true;
  busy_until_us_ = now_us + *sent;
  receiver_.set_deaf(true);
  // Answered as lircd answers: once the LED has the signal. The next send
  // still waits until this one's last mark has gone out.
  job.done(Status{});
  return {};
}

Status ServiceCore::step() {
  Result<ReceiveState> received = adapter_->receive(receiver_);
  if (!received) return received.error();
  receiver_.idle(received->silent_us);
  const std::uint64_t now = service_clock_us();
  if (busy_ && now >= busy_until_us_) {
    busy_ = false;
    receiver_.set_deaf(false);
  }
  if (!retired_.empty() && !sending()) retired_.clear();
  if (!busy_ && (!jobs_.empty() || held_ != nullptr)) {
    const bool waited_enough = now - waiting_since_us_ >= kMaxSendWaitUs;
    if (!receiver_.receiving() || waited_enough) return start_next(now);
  }
  return {};
}

int ServiceCore::wakeup_ms() const {
  int wakeup = adapter_->wakeup_ms();
  if (busy_) {
    const std::uint64_t now = service_clock_us();
    const int left = now >= busy_until_us_ ? 0 : static_cast<int>((busy_until_us_ - now + 999) / 1000);
    if (wakeup < 0 || left < wakeup) wakeup = left;
  } else if (!jobs_.empty() || held_ != nullptr) {
    wakeup = wakeup < 0 ? 1 : std::min(wakeup, 1);
  }
  return wakeup;
}
