/*
 * Tracks restarts caused by the client setting the pty's line: LineSet starts one and counts the
 * noise it sends, and StaleNoiseUnread compares that count, once per restart, with the client's
 * unread bytes.
 */
#include "start_up.h"

namespace pinwright::vboard {

const std::vector<uint8_t>& StartUp::Noise() {
  static const std::vector<uint8_t> noise = {0x00, 0xF8, 0xFF, 0x80, 0xFE, 0x00, 0xE0, 0x7F};
  return noise;
}

void StartUp::PortCreated(const std::string& line) {
  line_ = line;
  startedAt_ = Clock::time_point{};
  noiseSinceLineSet_ = 0;
  checkAnswer_ = false;
}

bool StartUp::LineSet(const std::string& line, Clock::time_point now) {
  if (line == line_) return false;
  line_ = line;
  startedAt_ = now;
  // Accumulates across restarts; only PortCreated sets it back to zero.
  noiseSinceLineSet_ += Noise().size();
  checkAnswer_ = true;
  return true;
}

bool StartUp::StaleNoiseUnread(size_t unreadByClient) {
  if (!checkAnswer_) return false;
  checkAnswer_ = false;
  return unreadByClient > noiseSinceLineSet_;
}

}  // namespace pinwright::vboard
