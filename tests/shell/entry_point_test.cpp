// The entry point's messages: Init's version window and answers, which idle
// types poll for script events, and the messages it leaves alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell_test_host.h"

namespace pinwright::testing {
namespace {

class EntryPoint : public ShellTest {};

TEST_F(EntryPoint, InitAcceptsHostVersionsFrom50To255) {
  const struct {
    int16_t sdkVersion;
    int64_t answer;
  } cases[] = {{49, -1}, {50, 57}, {57, 57}, {255, 57}, {256, -1}, {-1, -1}, {-32768, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdkVersion);
    fmwrapper::Reset();
    EXPECT_EQ(Init(c.sdkVersion), c.answer);
    // A rejected version registers nothing at all.
    if (c.answer == -1) {
      EXPECT_TRUE(fmwrapper::RegistryEvents().empty());
    } else {
      EXPECT_FALSE(fmwrapper::Registered().empty());
    }
    Shutdown();
  }
}

TEST_F(EntryPoint, IdlePollsOnlyForTypes0And1AfterASuccessfulInit) {
  const auto idleAll = [] {
    for (uint8_t type = 0; type <= 5; ++type) Send(kHostMessageIdle, type);
  };
  EXPECT_EQ(CountPolls(idleAll), 0) << "before Init";
  EXPECT_EQ(Init(49), -1);
  EXPECT_EQ(CountPolls(idleAll), 0) << "after a rejected Init";
  ASSERT_EQ(Init(57), 57);
  EXPECT_EQ(CountPolls([] { Send(kHostMessageIdle, 0); }), 1);
  EXPECT_EQ(CountPolls([] { Send(kHostMessageIdle, 1); }), 1);
  EXPECT_EQ(CountPolls([] {
              for (uint8_t type : {2, 3, 4, 5, 255}) Send(kHostMessageIdle, type);
            }),
            0);
  Shutdown();
  EXPECT_EQ(CountPolls(idleAll), 0) << "after Shutdown";
}

bool pollSawTheLockHeld = false;
std::string answerFromInsideThePoll;

TEST_F(EntryPoint, TheIdlePollHoldsTheBoardLockAndTheHostMayCallBackIn) {
  ASSERT_EQ(Init(57), 57);
  pollSawTheLockHeld = false;
  answerFromInsideThePoll.clear();
  const IdlePoll real = ReplaceIdlePoll([] {
    pollSawTheLockHeld = !BoardWorkIsFree();
    // A host that runs a calculation from inside the poll's callback, on
    // the same thread: the lock must let it through.
    const fmwrapper::Env env(1);
    const fmwrapper::Params params(std::vector<std::string>{"long"});
    fmwrapper::Result result;
    HandlerOf("Arduino_Version")(1, env.get(), params.get(), result.get());
    answerFromInsideThePoll = result.Text();
  });
  Send(kHostMessageIdle, 0);
  ReplaceIdlePoll(real);
  EXPECT_TRUE(pollSawTheLockHeld);
  EXPECT_EQ(answerFromInsideThePoll, "Pinwright 1.0");
  EXPECT_TRUE(BoardWorkIsFree()) << "released after the poll";
}

TEST_F(EntryPoint, OtherMessagesLeaveResultSlotAndRegistrationsAlone) {
  ASSERT_EQ(Init(57), 57);
  const size_t events = fmwrapper::RegistryEvents().size();
  for (uint8_t message : {2, 3, 5, 6, 8, 200}) {
    TestRecord().resultSlot = 0x1234;
    Send(message, 128);
    EXPECT_EQ(TestRecord().resultSlot, 0x1234u) << int{message};
  }
  EXPECT_EQ(fmwrapper::RegistryEvents().size(), events);
}

// A host passes a fresh record with every message and frees the old one:
// what the plug-in reads later must come from the latest record.
TEST_F(EntryPoint, EveryMessageIsReadFromItsOwnRecord) {
  auto init = std::make_unique<HostCallRecord>();
  init->sdkVersion = 57;
  init->messageNumber = kHostMessageInit;
  FMExternCallProc(init.get());
  EXPECT_EQ(init->resultSlot, 57u);
  init.reset();

  // An old host's record: its line breaks are LF alone.
  std::u16string description(1024, u'#');
  auto getString = std::make_unique<HostCallRecord>();
  getString->sdkVersion = 54;
  getString->messageNumber = kHostMessageGetString;
  getString->messageParameter = 129;
  getString->resultSlot = reinterpret_cast<uintptr_t>(description.data());
  getString->outputSize = description.size();
  FMExternCallProc(getString.get());
  EXPECT_EQ(description.find(u'\r'), std::u16string::npos);
  EXPECT_NE(description.find(u'\n'), std::u16string::npos);
  getString.reset();
  SetCurrentCallRecord(&TestRecord());
}

TEST_F(EntryPoint, ANullRecordIsIgnored) {
  ASSERT_EQ(Init(57), 57);
  const size_t events = fmwrapper::RegistryEvents().size();
  const uint64_t calls = fmwrapper::CallCount();
  FMExternCallProc(nullptr);
  EXPECT_EQ(fmwrapper::CallCount(), calls) << "no host call";
  EXPECT_EQ(fmwrapper::RegistryEvents().size(), events);
  EXPECT_EQ(CurrentCallRecord(), &TestRecord()) << "the last record stays the current one";
  EXPECT_TRUE(IsInitialised());
}

}  // namespace
}  // namespace pinwright::testing
