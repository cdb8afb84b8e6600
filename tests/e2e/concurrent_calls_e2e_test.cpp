// A server host calls from several threads at once. Each thread connects,
// exchanges with and disconnects its own boards while the others do the
// same: no call may see another's half-done work (the open-connection list
// reallocated or shifted under an exchange, two exchanges on one link), and
// every answer stays the one a lone caller would get.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/board_lock.h"
#include "board_process.h"
#include "bounded_call.h"
#include "e2e_fixture.h"
#include "fmwrapper_control.h"
#include "functions/handlers.h"
#include "shell/results.h"

namespace pinwright {
namespace {

constexpr int kThreads = 4;
constexpr int kPortsPerThread = 6;
constexpr int kRounds = 25;

// Long enough that the ids live on the heap: a list shifted under a reader
// then frees what it reads.
std::string PortName(int thread, int port) {
  return "concurrent-board-port-" + std::to_string(thread) + "-" + std::to_string(port);
}

std::string Call(HostFunctionHandler handler, const fmwrapper::Env& env,
                 const std::vector<std::string>& parameters) {
  const fmwrapper::Params params(parameters);
  fmwrapper::Result result;
  const testing::BoundedCall bounded(testing::Written("a handler", parameters));
  handler(0, env.get(), params.get(), result.get());
  return result.Text();
}

std::string LastError(const fmwrapper::Env& env) {
  fmwrapper::Result result;
  GetLastErrorCode(env.get(), result.get());
  return result.Text();
}

// Whether a thread (another one) holds the board-work lock now.
bool BoardWorkIsHeld() {
  if (!BoardWorkMutex().try_lock()) return true;
  BoardWorkMutex().unlock();
  return false;
}

class ConcurrentCalls : public testing::BoardLinkTest<> {
 protected:
  // The exchanges still cross real ptys; only the protocol's waits are
  // skipped.
  void SetUp() override { UseClock(zeroClock_); }
};

// What the virtual board answers to each thread's own question: a reply
// taken by another thread's exchange gives another answer.
const std::pair<const char*, const char*> kQuestions[kThreads] = {{"firmwareVersion", "1.0.0.16"},
                                                                  {"lanType", "none"},
                                                                  {"ethernet", "192.168.1.177"},
                                                                  {"stepperMode", "step"}};

TEST_F(ConcurrentCalls, ConnectExchangeAndDisconnectFromSeveralThreads) {
  // One board that every thread asks over the same link.
  vboard::testing::BoardProcess shared({"--tcp", "127.0.3.40"});
  const std::string sharedId = shared.tcpAddress();
  {
    const fmwrapper::Env env(0xC0C0);
    ASSERT_EQ(Call(Arduino_Connect, env, {sharedId}), "0");
  }
  // And boards of each thread's own, which it connects and disconnects.
  std::vector<std::unique_ptr<test::Pty>> boards;
  for (int t = 0; t < kThreads; ++t) {
    for (int p = 0; p < kPortsPerThread; ++p) {
      boards.push_back(std::make_unique<test::Pty>(ports_ / PortName(t, p)));
    }
  }

  // What went wrong, per thread; gtest's assertions are kept to this thread.
  std::vector<std::vector<std::string>> faults(kThreads);
  const auto work = [&](int t) {
    const fmwrapper::Env env(0xC0C0 + static_cast<uint64_t>(t));
    const auto expect = [&](const std::string& what, const std::string& got,
                            const std::string& wanted) {
      if (got != wanted) faults[t].push_back(what + ": " + got + " instead of " + wanted);
    };
    for (int round = 0; round < kRounds; ++round) {
      for (int p = 0; p < kPortsPerThread; ++p) {
        expect("connect", Call(Arduino_Connect, env, {PortName(t, p)}), "0");
      }
      // No board answers on these ports: the exchange runs its full course
      // of polls and the resend, all through the record it looked up.
      expect("reboot", Call(Arduino_Reboot, env, {PortName(t, round % kPortsPerThread)}), "?");
      expect("its error", LastError(env), "-8");
      expect(kQuestions[t].first, Call(Arduino_Get, env, {kQuestions[t].first, sharedId}),
             kQuestions[t].second);
      const std::string open = Call(Arduino_Get, env, {"connectedDevices"});
      for (int p = 0; p < kPortsPerThread; ++p) {
        if (open.find(PortName(t, p)) == std::string::npos) {
          faults[t].push_back("not listed as open: " + PortName(t, p));
        }
      }
      for (int p = 0; p < kPortsPerThread; ++p) {
        expect("disconnect", Call(Arduino_Disconnect, env, {PortName(t, p)}), "0");
      }
    }
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(faults[t], std::vector<std::string>{}) << "thread " << t;
  }
  EXPECT_EQ(DeviceManager::Instance().ConnectedDeviceIds(), sharedId);
  const fmwrapper::Env env(0xC0C0);
  EXPECT_EQ(Call(Arduino_Disconnect, env, {sharedId}), "0");
}

// A board that stops reading holds a write for the write's bound only: the
// call then fails and lets go of the board lock, and another thread's call
// on another board goes on.
TEST_F(ConcurrentCalls, AWriteThatAStalledBoardNeverTakesGivesUpWithinASecond) {
  vboard::testing::BoardProcess answering({"--tcp", "127.0.3.57"});
  test::Pty stalled(ports_ / "stalled");
  const fmwrapper::Env env(0xC0D0);
  const fmwrapper::Env otherEnv(0xC0D1);
  ASSERT_EQ(Call(Arduino_Connect, env, {"stalled"}), "0");
  ASSERT_EQ(Call(Arduino_Connect, otherEnv, {answering.tcpAddress()}), "0");
  stalled.StopReading();

  std::atomic<bool> writeEnded{false};
  // Made while the write holds the board lock.
  auto otherCall = std::async(std::launch::async, [&] {
    while (!writeEnded && !BoardWorkIsHeld()) std::this_thread::yield();
    return Call(Arduino_Get, otherEnv, {"firmwareVersion", answering.tcpAddress()});
  });
  std::chrono::milliseconds::rep tookMs = 0;
  const std::string answer = test::EndsWithin(std::chrono::seconds(10), stalled, [&] {
    const auto start = std::chrono::steady_clock::now();
    const std::string written = Call(Arduino_Write, env, {"stalled", "outputstate", "13", "1"});
    tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
    writeEnded = true;
    return written + " " + LastError(env);
  });
  EXPECT_EQ(answer, "? -9");
  EXPECT_GE(tookMs, 900) << "the port had its second";
  EXPECT_LT(tookMs, 3000);
  EXPECT_EQ(otherCall.get(), "1.0.0.16");
}

}  // namespace
}  // namespace pinwright
