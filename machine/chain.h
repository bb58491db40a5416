#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quirk {

// What a chain carries to the next program: the block of bytes that both programs
// declare, with the texts it refers to, and the block as the trace shows it.
struct ChainData {
  std::vector<std::uint8_t> bytes;
  std::string strings;  // string fields of the block point into this
  std::string traceText;
};

}  // namespace quirk
