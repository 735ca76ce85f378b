#pragma once
// Invariants of the key decoder under arbitrary input, shared by the
// randomized test and the fuzz target.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_decoder.h"

namespace kl {

struct KeyDecoderProbe {
  static std::size_t pending(const KeyDecoder& decoder) { return decoder.pending_.size(); }
  static constexpr std::size_t kCap = KeyDecoder::kMaxPending;
};

namespace key_decoder_invariants {

inline bool validKey(Key key) {
  if (key.code != 0) return key.scan == 0;
  switch (key.scan) {
    case scan::kUp:
    case scan::kDown:
    case scan::kLeft:
    case scan::kRight:
    case scan::kHome:
    case scan::kEnd:
    case scan::kPgUp:
    case scan::kPgDn:
    case scan::kInsert:
    case scan::kDelete:
    case scan::kCtrlEnd:
      return true;
    default:
      return key.scan >= scan::kF1 && key.scan <= scan::kF10;
  }
}

// Plays a script through two decoders, one fed in chunks and one fed the same
// bytes one at a time, and returns the first broken invariant ("" if none).
// Each step is a control byte: its low four bits are the chunk length (0 means
// a tick), its high four bits the time since the last step in 5 ms units.
inline std::string run(std::span<const std::uint8_t> script) {
  using namespace std::chrono_literals;
  KeyDecoder chunked;
  KeyDecoder bytewise;
  std::vector<Key> chunkedKeys;
  std::vector<Key> bytewiseKeys;
  auto now = KeyDecoder::Clock::time_point{} + 1h;
  std::size_t at = 0;
  while (at < script.size()) {
    const std::uint8_t control = script[at++];
    now += std::chrono::milliseconds{5 * (control >> 4)};
    const std::size_t length = std::min<std::size_t>(control & 15u, script.size() - at);
    const std::size_t before = chunkedKeys.size();
    if (length == 0) {
      chunked.tick(now, chunkedKeys);
      bytewise.tick(now, bytewiseKeys);
    } else {
      const std::string bytes(reinterpret_cast<const char*>(script.data() + at), length);
      at += length;
      chunked.feed(bytes, now, chunkedKeys);
      for (char c : bytes) bytewise.feed(std::string_view(&c, 1), now, bytewiseKeys);
    }
    if (chunkedKeys.size() - before > length + 2) return "too many keys from one step";
    for (std::size_t i = before; i < chunkedKeys.size(); ++i) {
      if (!validKey(chunkedKeys[i])) return "invalid key";
    }
    if (chunkedKeys.size() != bytewiseKeys.size() ||
        !std::equal(chunkedKeys.begin() + static_cast<std::ptrdiff_t>(before), chunkedKeys.end(),
                    bytewiseKeys.begin() + static_cast<std::ptrdiff_t>(before))) {
      return "chunked and bytewise feeding disagree";
    }
    if (chunked.deadline() != bytewise.deadline()) return "deadlines disagree";
    if (KeyDecoderProbe::pending(chunked) > KeyDecoderProbe::kCap ||
        KeyDecoderProbe::pending(bytewise) > KeyDecoderProbe::kCap) {
      return "pending exceeds its cap";
    }
    if (const auto deadline = chunked.deadline()) {
      if (*deadline <= now || *deadline > now + KeyDecoder::kEscapeTimeout) {
        return "deadline outside (now, now + timeout]";
      }
    }
  }
  if (const auto deadline = chunked.deadline()) chunked.tick(*deadline, chunkedKeys);
  if (chunked.deadline() || KeyDecoderProbe::pending(chunked) != 0) {
    return "still pending after its deadline";
  }
  return "";
}

}  // namespace key_decoder_invariants
}  // namespace kl
