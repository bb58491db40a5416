#include "common/sharedblock.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/harness.h"

namespace quirk {
namespace {

TEST(SharedBlock, EncodesTheFixedLayout) {
  const SharedBlock block{3, 2, 1, 14, "A:", 1, 0};
  const auto bytes = block.encodeBytes();
  const std::array<std::uint8_t, 26> want = {
      0x00, 0x00, 0x40, 0x40,  // lastChoice 3.0
      0x00, 0x00, 0x00, 0x40,  // monitor 2.0
      0x00, 0x00, 0x80, 0x3F,  // sound 1.0
      0x0E, 0x00,              // highlightColor 14
      0x02, 0x00, 0x00, 0x00,  // driveSpec: length 2 at 0
      0x00, 0x00, 0x80, 0x3F,  // extraFlag 1.0
      0x00, 0x00, 0x00, 0x00,  // metric 0.0
  };
  EXPECT_EQ(bytes, want);
  EXPECT_EQ(SharedBlock::decode(block.encode()), block);
}

TEST(SharedBlock, DescribesItselfForTheTrace) {
  const SharedBlock block{3, 2, 1, 14, "A:", 1, 0};
  EXPECT_EQ(block.describe(), "lastChoice=3 monitor=2 sound=1 highlightColor=14 driveSpec=\"A:\" extraFlag=1 metric=0");
}

// The block points at its text: a length and a location in the texts carried with it.
TEST(SharedBlock, TextAtAnyLocationOfTheCarriedTexts) {
  const SharedBlock written{3, 2, 1, 14, "A:", 1, 0};
  ChainData data = written.encode();
  data.strings = "PICKER7B:\\DATA";
  data.bytes[16] = 7;  // "B:" starts at 7
  SharedBlock read = SharedBlock::decode(data);
  EXPECT_EQ(read.driveSpec, "B:");
  read.driveSpec = "A:";
  EXPECT_EQ(read, written);

  data.bytes[14] = 10;  // longer than what is carried from there
  EXPECT_EQ(SharedBlock::decode(data).driveSpec, "B:\\DATA");
  data.bytes[16] = 15;  // just past the end
  EXPECT_EQ(SharedBlock::decode(data).driveSpec, "");
}

TEST(SharedBlock, AnyBytesDecodeWithoutHarm) {
  ChainData junk;
  junk.bytes = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0x80, 0x7F};  // NaN, infinity, then short
  junk.bytes.resize(18, 0);
  junk.bytes[14] = 0xFF;  // a long text that is not there
  junk.bytes[15] = 0xFF;
  junk.strings = "B:";
  const SharedBlock block = SharedBlock::decode(junk);
  EXPECT_TRUE(std::isnan(block.lastChoice));
  EXPECT_EQ(block.driveSpec, "B:");
  EXPECT_EQ(block.metric, 0);
  EXPECT_FALSE(block.describe().empty());
}

}  // namespace
}  // namespace quirk
