// Results and the last error of each host session.
#include "shell/results.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "shell/error_codes.h"
#include "shell/last_errors.h"
#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

// The table outlives every test: each test takes session ids of its own.
uint64_t NewSession() {
  // Ids only ever grow, so no two tests or sessions share one, even though the last-error table
  // keeps entries across tests.
  static std::atomic<uint64_t> next{0x5E550000};
  return next++;
}

// A session's last error as the host reads it back: the code as decimal text, and the message.
struct LastError {
  std::string code;
  std::string message;
};

LastError LastErrorOf(uint64_t session) {
  // The Env carries the session id, which is how the last-error functions find that session's
  // entry.
  const fmwrapper::Env env(session);
  fmwrapper::Result code;
  fmwrapper::Result message;
  GetLastErrorCode(env.get(), code.get());
  GetLastErrorMessage(env.get(), message.get());
  EXPECT_EQ(code.DataType(), kHostDataText);
  return {code.Text(), message.Text()};
}

class Results : public ShellTest {};

// Known codes have their messages and 0 has an empty one. Any other code, including the positive
// 1, the unlisted -2 and the int16 minimum, falls back to the -23 message.
TEST_F(Results, EveryMessageOfTheErrorTable) {
  const std::pair<int16_t, const char*> table[] = {
      {0, ""},
      {-1, "Lost connection with Arduino."},
      {-4, "Not Implemented"},
      {-8, "Serial port couldn't be opened"},
      {-9, "Could not get option from serial port"},
      {-10, "Could not set option from serial port"},
      {-11, "Could not set input stream baud rate for serial port"},
      {-12, "Could not set output stream baud rate for serial port"},
      {-13, "Could not set mode for serial port"},
      {-20, "Device is not connected"},
      {-21, "Device is already connected"},
      {-22, "Invalid response from Arduino"},
      {-23, "Error code has no Error Message"},
      {-24, "You have to enable stepper to get access to this value"},
      {-25, "You have to disenable stepper to get access to this value"},
      {-26, "You have to enable LCD to get access to this value"},
      {-27, "You have to disenable LCD to get access to this value"},
      {-28, "Pin you are trying to use is already used by other Arduino part"},
      {-50, "Wrong Parameter"},
      {1, "Error code has no Error Message"},
      {-2, "Error code has no Error Message"},
      {-32768, "Error code has no Error Message"},
  };
  for (const auto& [code, message] : table) EXPECT_EQ(ErrorMessageForCode(code), message) << code;
}

// A non-zero code makes the result "?" whatever the message. An empty message takes the table text
// for the code. A recorded success reads back as "No error", not the empty text for 0. The
// five-unit message stops at its NUL, giving "ab". With recordSuccess false on success, no entry
// is added, and the read still gives "0" and "No error".
TEST_F(Results, SetFunctionResultSetsTextAndRecordsTheOutcome) {
  const struct {
    int16_t code;
    std::string message;
    bool recordSuccess;
    std::string result;
    LastError lastError;
  } cases[] = {
      {0, "5", true, "5", {"0", "No error"}},
      {0, "", true, "", {"0", "No error"}},
      {0, "5", false, "5", {"0", "No error"}},  // a fresh session: still no entry
      {-50, "Invalid parameter count", true, "?", {"-50", "Invalid parameter count"}},
      {-20, "", true, "?", {"-20", "Device is not connected"}},
      {-23, "", false, "?", {"-23", "Error code has no Error Message"}},
      {0, std::string("ab\0cd", 5), true, "ab", {"0", "No error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " " + std::to_string(c.code));
    // A fresh session in each case, so the entry count before and after reflects this case alone.
    const uint64_t session = NewSession();
    const size_t sessions = LastErrorSessionCount();
    const fmwrapper::Env env(session);
    fmwrapper::Result result;
    SetFunctionResult(c.code, c.message, result.get(), env.get(), c.recordSuccess);
    EXPECT_EQ(result.Text(), c.result);
    EXPECT_EQ(result.DataType(), kHostDataText);
    const LastError last = LastErrorOf(session);
    EXPECT_EQ(last.code, c.lastError.code);
    EXPECT_EQ(last.message, c.lastError.message);
    // An entry is added for any error, and for a success only when recordSuccess is true.
    const bool recorded = c.code != 0 || c.recordSuccess;
    EXPECT_EQ(LastErrorSessionCount(), sessions + (recorded ? 1 : 0));
  }
}

TEST_F(Results, SuccessWithoutRecordingKeepsTheEarlierError) {
  const uint64_t session = NewSession();
  const fmwrapper::Env env(session);
  fmwrapper::Result result;
  // Leaving recordSuccess out records the outcome, as the call at the end shows for a success.
  SetFunctionResult(kNotConnected, "", result.get(), env.get());
  // A success with recordSuccess false changes the result text but keeps the session's last error
  // at -20.
  SetFunctionResult(kNoError, "1", result.get(), env.get(), false);
  EXPECT_EQ(result.Text(), "1");
  EXPECT_EQ(LastErrorOf(session).code, "-20");
  SetFunctionResult(kNoError, "1", result.get(), env.get());
  EXPECT_EQ(LastErrorOf(session).message, "No error");
}

TEST_F(Results, SessionsKeepTheirOwnLastErrors) {
  const uint64_t first = NewSession();
  const uint64_t second = NewSession();
  const fmwrapper::Env firstEnv(first);
  const fmwrapper::Env secondEnv(second);
  fmwrapper::Result result;
  SetFunctionResult(kWrongParameter, "pinNumber has to be number", result.get(), firstEnv.get());
  SetFunctionResult(kLcdNotEnabled, "", result.get(), secondEnv.get());
  SetFunctionResult(kNoError, "0", result.get(), secondEnv.get());
  EXPECT_EQ(LastErrorOf(first).message, "pinNumber has to be number");
  // The second session's error is replaced by its later success, while the first session's own
  // message is untouched.
  EXPECT_EQ(LastErrorOf(second).code, "0");
  // Reading a session that never had an outcome adds no entry.
  const size_t sessions = LastErrorSessionCount();
  // A session that was never written reads as "0" and "No error".
  const LastError unknown = LastErrorOf(NewSession());
  EXPECT_EQ(unknown.code, "0");
  EXPECT_EQ(unknown.message, "No error");
  EXPECT_EQ(LastErrorSessionCount(), sessions);
}

// Both int32 extremes come out in full; INT_MIN gives "-2147483648".
TEST_F(Results, IntegersGoToTheHostAsDecimalText) {
  for (const auto& [value, text] :
       std::vector<std::pair<int32_t, std::string>>{{0, "0"},
                                                    {7, "7"},
                                                    {-1, "-1"},
                                                    {1000, "1000"},
                                                    {INT_MAX, "2147483647"},
                                                    {INT_MIN, "-2147483648"}}) {
    fmwrapper::Result result;
    SetResultIntAsText(value, result.get());
    EXPECT_EQ(result.Text(), text);
    EXPECT_EQ(result.DataType(), kHostDataText);
  }
}

// Eight threads each write their own session 200 times with a distinct code, -100 - i. Afterwards
// every session must hold exactly its thread's code and message, so concurrent writes must never
// land in another session.
TEST_F(Results, ConcurrentSessionsDoNotDisturbEachOther) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<uint64_t> sessions;
  // Sessions are made before any thread starts, so each thread's id is fixed in advance.
  for (int i = 0; i < kThreads; ++i) sessions.push_back(NewSession());
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // session and i are captured by value because the loop variables change as more threads are
    // started.
    threads.emplace_back([session = sessions[i], i] {
      const fmwrapper::Env env(session);
      fmwrapper::Result result;
      for (int round = 0; round < kRounds; ++round) {
        SetFunctionResult(static_cast<int16_t>(-100 - i), "thread " + std::to_string(i),
                          result.get(), env.get());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    const LastError last = LastErrorOf(sessions[i]);
    EXPECT_EQ(last.code, std::to_string(-100 - i));
    EXPECT_EQ(last.message, "thread " + std::to_string(i));
  }
}

}  // namespace
}  // namespace pinwright::testing
