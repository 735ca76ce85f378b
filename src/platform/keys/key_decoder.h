#pragma once
// Terminal input bytes to PC keys: a pure state machine. Bytes and the time
// they arrived go in; keys come out. A lone Escape is told from the start of
// an escape sequence by a short timeout.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace kl {

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an Escape waits for the rest of a sequence.
  static constexpr std::chrono::milliseconds kEscapeTimeout{40};

  // Feeds bytes read at `now`; decoded keys are appended to `out`.
  void feed(std::string_view bytes, Clock::time_point now, std::vector<Key>& out);
  // Emits what a timeout completes (a lone Escape) once `now` is past the deadline.
  void tick(Clock::time_point now, std::vector<Key>& out);
  // When tick next has something to do, if anything is pending.
  std::optional<Clock::time_point> deadline() const;

 private:
  friend struct KeyDecoderProbe;  // lets tests check the pending bound

  // No key sequence comes near this; longer ones are swallowed, not stored.
  static constexpr std::size_t kMaxPending = 32;

  void feedByte(std::uint8_t byte, std::vector<Key>& out);
  void feedFresh(std::uint8_t byte, std::vector<Key>& out);
  void feedEscape(std::uint8_t byte, std::vector<Key>& out);
  void feedUtf8(std::uint8_t byte, std::vector<Key>& out);
  // Gives up on what is pending: an Escape alone, or with one byte after it,
  // was typed as such; anything longer is dropped.
  void flushPending(std::vector<Key>& out);
  void clearPending();

  std::string pending_;               // an escape sequence or UTF-8 character under way
  bool overflow_ = false;             // the sequence outgrew kMaxPending; swallow to its end
  Clock::time_point pendingSince_{};  // when its latest byte arrived
};

}  // namespace kl
