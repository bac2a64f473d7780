// The rule by which sending and receiving share the adapter: a send waits for
// the press being received to end, and what comes in while the LED sends is
// not taken for a press.
#include "service/service_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// An adapter whose receiver gives what the test puts in, and whose LED records.
class ScriptedAdapter final : public ServiceAdapter {
 public:
  std::deque<std::pair<bool, std::uint32_t>>* incoming;
  std::vector<std::uint32_t>* sent_first_marks;
  std::uint64_t send_us = 2000;

  int wakeup_ms() const override { return 1; }
  Result<ReceiveState> receive(EntrySink& sink) override {
    while (!incoming->empty()) {
      sink.entry(incoming->front().first, incoming->front().second);
      incoming->pop_front();
    }
    return ReceiveState{0, false};
  }
  Result<std::uint64_t> send(const Signal& signal, int, bool) override {
    sent_first_marks->push_back(signal.intro.durations_us[0]);
    return send_us;
  }
  std::string describe() const override { return "scripted"; }
};

struct Rig {
  std::deque<std::pair<bool, std::uint32_t>> incoming;
  std::vector<std::uint32_t> sent;
  int presses = 0;
  std::unique_ptr<ServiceCore> core;
  std::unique_ptr<Signal> signal = std::make_unique<Signal>();

  Rig() {
    auto adapter = std::make_unique<ScriptedAdapter>();
    adapter->incoming = &incoming;
    adapter->sent_first_marks = &sent;
    core = std::make_unique<ServiceCore>(std::vector<ServiceRemote>{}, std::move(adapter),
                                         [this](const Press&, const PressReport&) { ++presses; });
    signal_clear(*signal);
    timing_append(signal->intro, true, 777);
    timing_append(signal->intro, false, 1000);
  }
  void steps(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(core->step().ok());
  }
  // Steps until done or timeout; whether it came.
  bool step_until(const bool& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      EXPECT_TRUE(core->step().ok());
      std::this_thread::sleep_for(200us);
    }
    return done;
  }
};

TEST(SharedAdapter, ASendWaitsForThePressBeingReceivedToEnd) {
  Rig rig;
  rig.incoming = {{true, 9000}, {false, 4500}, {true, 560}};  // a press has begun
  rig.steps(1);
  ASSERT_TRUE(rig.core->receiving());
  bool done = false;
  rig.core->send(*rig.signal, 0, [&](const Status& status) { done = status.ok(); });
  rig.steps(20);
  EXPECT_TRUE(rig.sent.empty()) << "sent while a press was being received";
  rig.incoming = {{false, kPressSilenceUs}};  // ... and ends
  ASSERT_TRUE(rig.step_until(done, 1000ms));
  EXPECT_EQ(rig.presses, 1);
  EXPECT_EQ(rig.sent, std::vector<std::uint32_t>{777});
}

TEST(SharedAdapter, APressThatNeverEndsHoldsASendOnlySoLong) {
  Rig rig;
  rig.incoming = {{true, 9000}};
  rig.steps(1);
  bool done = false;
  const auto start = std::chrono::steady_clock::now();
  rig.core->send(*rig.signal, 0, [&](const Status&) { done = true; });
  ASSERT_TRUE(rig.step_until(done, 3000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(kMaxSendWaitUs));
}

TEST(SharedAdapter, WhatComesInWhileTheLedSendsIsNoPress) {
  Rig rig;
  bool done = false;
  rig.core->send(*rig.signal, 0, [&](const Status&) { done = true; });
  rig.steps(1);
  ASSERT_EQ(rig.sent.size(), 1u);
  EXPECT_TRUE(done) << "answered once the LED has the signal";
  rig.incoming = {{true, 9000}, {false, 4500}, {true, 560}, {false, kPressSilenceUs}};  // the LED's own light
  rig.steps(1);
  std::this_thread::sleep_for(std::chrono::microseconds(2 * 2000));  // the LED is busy for 2000 us
  rig.steps(1);
  EXPECT_EQ(rig.presses, 0);
  rig.incoming = {{true, 9000}, {false, 4500}, {true, 560}, {false, kPressSilenceUs}};
  rig.steps(1);
  EXPECT_EQ(rig.presses, 1) << "and after it, presses are received again";
}

TEST(SharedAdapter, SendsGoOutOneAfterAnotherInTheirOrder) {
  Rig rig;
  std::vector<int> finished;
  auto second = std::make_unique<Signal>(*rig.signal);
  second->intro.durations_us[0] = 888;
  rig.core->send(*rig.signal, 0, [&](const Status&) { finished.push_back(1); });
  rig.core->send_owned(std::move(second), 0, [&](const Status&) { finished.push_back(2); });
  const auto deadline = std::chrono::steady_clock::now() + 1000ms;
  while (finished.size() < 2 && std::chrono::steady_clock::now() < deadline) rig.steps(1);
  EXPECT_EQ(finished, (std::vector<int>{1, 2}));
  EXPECT_EQ(rig.sent, (std::vector<std::uint32_t>{777, 888}));
}

}  // namespace
