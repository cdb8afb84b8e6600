// Commands come in pieces of any size, with texts and data that hold CR LF
// themselves and with a 00 after every query.
#include "frame_reader.h"

#include <gtest/gtest.h>

#include "board_process.h"
#include "hex_text.h"

namespace pinwright::vboard {
namespace {

using testing::Bytes;
using testing::FromHex;

std::vector<std::string> FramesOf(FrameReader& reader) {
  std::vector<std::string> frames;
  while (auto frame = reader.Next()) frames.push_back(HexBytes(*frame));
  return frames;
}

// One of each shape: the handshake, a query with its 00, a set with CR LF in
// its value, a set text, a display text, an EEPROM write, a read cut at its
// CR LF, write iic, a pin query whose pin is 0D, and the reboot.
const std::vector<std::string> kStream = {
    "04 01 0D 0A",
    "04 02 0D 0A",
    "05 04 0D 0A 0D 0A 0D 0A",
    "05 07 00 0D 0A 0D 0A 00 0D 0A",
    "03 04 02 0D 0A 00 0D 0A",
    "03 05 00 00 00 04 0D 0A 0D 0A 0D 0A",
    "02 03 00 0A 00 03 0D 0A",
    "03 06 48 01 FF 0D 0A",
    "04 0A 0D 0D 0A",
    "06 0D 0A",
};

Bytes StreamBytes() {
  Bytes bytes;
  for (const std::string& frame : kStream) {
    const Bytes part = FromHex(frame);
    bytes.insert(bytes.end(), part.begin(), part.end());
    if (part[0] == 0x04 && &frame != &kStream.front()) bytes.push_back(0x00);
  }
  return bytes;
}

TEST(FrameReader, EverySplitGivesTheSameCommands) {
  const Bytes stream = StreamBytes();
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameReader reader;
    reader.Feed(stream.data(), cut);
    std::vector<std::string> frames = FramesOf(reader);
    reader.Feed(stream.data() + cut, stream.size() - cut);
    const std::vector<std::string> rest = FramesOf(reader);
    frames.insert(frames.end(), rest.begin(), rest.end());
    EXPECT_EQ(frames, kStream) << "cut after byte " << cut;
  }
}

TEST(FrameReader, ByteByByteGivesTheSameCommands) {
  const Bytes stream = StreamBytes();
  FrameReader reader;
  std::vector<std::string> frames;
  for (const uint8_t byte : stream) {
    reader.Feed(&byte, 1);
    const std::vector<std::string> got = FramesOf(reader);
    frames.insert(frames.end(), got.begin(), got.end());
  }
  EXPECT_EQ(frames, kStream);
}

TEST(FrameReader, AShapeThatDoesNotFitEndsAtTheFirstLineEnd) {
  FrameReader reader;
  const Bytes bytes = FromHex("04 01 05 0D 0A 05 07 41 0D 0A 04 02 0D 0A 00");
  reader.Feed(bytes.data(), bytes.size());
  EXPECT_EQ(FramesOf(reader),
            (std::vector<std::string>{"04 01 05 0D 0A", "05 07 41 0D 0A", "04 02 0D 0A"}));
}

TEST(FrameReader, EndlessGarbageIsHandedOutRatherThanHoarded) {
  FrameReader reader;
  const Bytes garbage(FrameReader::kMaxPending + 1, 0x41);
  reader.Feed(garbage.data(), garbage.size());
  const auto frame = reader.Next();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->size(), garbage.size());
  const Bytes next = FromHex("04 01 0D 0A");
  reader.Feed(next.data(), next.size());
  EXPECT_EQ(FramesOf(reader), std::vector<std::string>{"04 01 0D 0A"});
}

}  // namespace
}  // namespace pinwright::vboard
