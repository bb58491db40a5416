#include "machine/trace.h"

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

}  // namespace quirk
