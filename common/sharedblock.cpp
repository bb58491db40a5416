/*
 * Converts the settings block to its 26 bytes and back. encode() pairs the fixed bytes with the
 * drive text, which travels beside them, and with a readable description; decode() reads the same
 * offsets, so a change to one needs the same change in the other. Values are split and joined by
 * shifts, which keeps the layout independent of the host's byte order. Writers fill a fixed array
 * and trust their offsets, while readers go through byteAt because a received block may have any
 * length.
 */
#include "common/sharedblock.h"

#include <algorithm>
#include <cstring>

#include "machine/number.h"
#include "machine/trace.h"

namespace quirk {
namespace {

// Copies the bit pattern instead of converting the number: 1.0 is 3F800000h and goes out as 00 00
// 80 3F.
void putReal(std::array<std::uint8_t, SharedBlock::kSize>& bytes, std::size_t at, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void putInt16(std::array<std::uint8_t, SharedBlock::kSize>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Lets decode() skip length checks: in a block cut to 20 bytes, metric reads as 0 and extraFlag
// gets just its two low bytes.
std::uint8_t byteAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return at < bytes.size() ? bytes[at] : 0;
}

float getReal(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byteAt(bytes, at + i)) << (8 * i);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint16_t getInt16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8));
}

}  // namespace

std::array<std::uint8_t, SharedBlock::kSize> SharedBlock::encodeBytes() const {
  std::array<std::uint8_t, kSize> bytes{};
  putReal(bytes, 0, lastChoice);
  putReal(bytes, 4, monitor);
  putReal(bytes, 8, sound);
  // Negative values survive the unsigned trip: -1 is stored as FF FF, and the cast in decode()
  // makes it -1 again.
  putInt16(bytes, 12, static_cast<std::uint16_t>(highlightColor));
  // The length field has 16 bits, so a longer text is capped here; encode() cuts the text at the
  // same limit to keep the two in agreement.
  putInt16(bytes, 14, static_cast<std::uint16_t>(std::min<std::size_t>(driveSpec.size(), 0xFFFF)));
  putInt16(bytes, 16, 0);  // the text is the first of the carried strings
  putReal(bytes, 18, extraFlag);
  putReal(bytes, 22, metric);
  return bytes;
}

ChainData SharedBlock::encode() const {
  const auto bytes = encodeBytes();
  return ChainData{{bytes.begin(), bytes.end()}, driveSpec.substr(0, 0xFFFF), describe()};
}

SharedBlock SharedBlock::decode(const ChainData& data) {
  SharedBlock block;
  block.lastChoice = getReal(data.bytes, 0);
  block.monitor = getReal(data.bytes, 4);
  block.sound = getReal(data.bytes, 8);
  block.highlightColor = static_cast<std::int16_t>(getInt16(data.bytes, 12));
  const std::size_t length = getInt16(data.bytes, 14);
  const std::size_t location = getInt16(data.bytes, 16);
  // substr throws when its start lies past the end, hence the test; a length that is too large is
  // simply cut, so length 5 over the text "A:" gives "A:".
  if (location < data.strings.size()) block.driveSpec = data.strings.substr(location, length);
  block.extraFlag = getReal(data.bytes, 18);
  block.metric = getReal(data.bytes, 22);
  return block;
}

std::string SharedBlock::describe() const {
  return "lastChoice=" + formatNumber(lastChoice) + " monitor=" + formatNumber(monitor) +
         " sound=" + formatNumber(sound) + " highlightColor=" + std::to_string(highlightColor) + " driveSpec=\"" +
         traceValue(driveSpec) + "\" extraFlag=" + formatNumber(extraFlag) + " metric=" + formatNumber(metric);
}

}  // namespace quirk
