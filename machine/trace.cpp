#include "machine/trace.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace quirk {

Trace::Trace(const std::string& path) {
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) throw std::runtime_error("cannot write the trace file " + path);
}

Trace::~Trace() {
  if (file_ != nullptr) std::fclose(file_);
}

void Trace::event(double ticks, std::string_view text) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%.2f %.*s\n", ticks, static_cast<int>(text.size()), text.data());
  std::fflush(file_);
}

std::string formatNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  if (value == 0) return "0";
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
  if (ec != std::errc{}) return "0";
  return std::string(buffer, end);
}

}  // namespace quirk
