#include "platform/keys/key_decoder.h"

#include "core/cp437.h"

namespace kl {
namespace {

constexpr std::uint8_t kEsc = 27;

Key character(std::uint8_t code) {
  return Key{code, 0};
}
Key extended(std::uint8_t scanCode) {
  return Key{0, scanCode};
}

bool isParameterOrIntermediate(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}
bool isFinal(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// Numeric parameters of a sequence; empty ones read as 0. Nothing when the
// body holds anything else (private markers, sub-parameters, intermediates):
// no key this decoder knows is sent that way.
std::optional<std::vector<int>> parameters(std::string_view body) {
  std::vector<int> values;
  if (body.empty()) return values;
  values.push_back(0);
  for (char c : body) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& value = values.back();
      if (value < 1000) value = value * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return values;
}

// xterm-style modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
bool hasCtrl(int modifier) {
  return modifier >= 2 && ((modifier - 1) & 4) != 0;
}

std::optional<Key> letterKey(char letter, bool ctrl) {
  switch (letter) {
    case 'A':
    case 'a':  // rxvt: modified arrows come in lower case
      return extended(scan::kUp);
    case 'B':
    case 'b':
      return extended(scan::kDown);
    case 'C':
    case 'c':
      return extended(scan::kRight);
    case 'D':
    case 'd':
      return extended(scan::kLeft);
    case 'H':
      return extended(scan::kHome);
    case 'F':
      return extended(ctrl ? scan::kCtrlEnd : scan::kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return extended(static_cast<std::uint8_t>(scan::kF1 + (letter - 'P')));
    default:
      return std::nullopt;
  }
}

// The numbered keys: CSI n ~ (and rxvt's ^ $ @ finals).
std::optional<Key> numberedKey(int number, bool ctrl) {
  switch (number) {
    case 1:
    case 7:
      return extended(scan::kHome);
    case 2:
      return extended(scan::kInsert);
    case 3:
      return extended(scan::kDelete);
    case 4:
    case 8:
      return extended(ctrl ? scan::kCtrlEnd : scan::kEnd);
    case 5:
      return extended(scan::kPgUp);
    case 6:
      return extended(scan::kPgDn);
    default:
      break;
  }
  if (number >= 11 && number <= 15)
    return extended(static_cast<std::uint8_t>(scan::kF1 + number - 11));
  if (number >= 17 && number <= 21) {
    return extended(static_cast<std::uint8_t>(scan::kF1 + 5 + number - 17));
  }
  return std::nullopt;
}

// A complete sequence: ESC, `introducer` ('[' or 'O'), `body`, `final`.
std::optional<Key> resolve(char introducer, std::string_view body, char final) {
  const auto params = parameters(body);
  if (!params) return std::nullopt;
  const std::vector<int>& p = *params;

  if (introducer == '[' && (final == '~' || final == '^' || final == '$' || final == '@')) {
    if (p.empty() || p.size() > 2) return std::nullopt;
    if (final != '~' && p.size() != 1) return std::nullopt;
    bool ctrl = false;
    if (final == '~') ctrl = p.size() == 2 && hasCtrl(p[1]);
    if (final == '^' || final == '@') ctrl = true;  // rxvt: ^ ctrl, @ ctrl+shift, $ shift
    return numberedKey(p[0], ctrl);
  }

  // Letter finals: no parameters, a lone modifier, or "1;modifier".
  int modifier = 1;
  if (p.size() == 1) {
    modifier = p[0];
  } else if (p.size() == 2) {
    if (p[0] > 1) return std::nullopt;
    modifier = p[1];
  } else if (p.size() > 2) {
    return std::nullopt;
  }
  if (auto key = letterKey(final, hasCtrl(modifier))) return key;
  if (introducer == 'O') {
    // Keypad in application mode.
    if (final == 'M') return character(13);
    if (final == 'X') return character('=');
    if (final >= 'j' && final <= 'y') {
      return character(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
    }
  }
  return std::nullopt;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now, std::vector<Key>& out) {
  // Whatever timed out before these bytes came is settled first.
  tick(now, out);
  for (char c : bytes) feedByte(static_cast<std::uint8_t>(c), out);
  // Every byte either joins, completes or abandons what is pending, so what
  // is still pending now holds the last of these bytes.
  if (!bytes.empty() && !pending_.empty()) pendingSince_ = now;
}

void KeyDecoder::tick(Clock::time_point now, std::vector<Key>& out) {
  if (!pending_.empty() && now >= pendingSince_ + kEscapeTimeout) flushPending(out);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pendingSince_ + kEscapeTimeout;
}

void KeyDecoder::feedByte(std::uint8_t byte, std::vector<Key>& out) {
  if (pending_.empty()) {
    feedFresh(byte, out);
  } else if (static_cast<std::uint8_t>(pending_[0]) == kEsc) {
    feedEscape(byte, out);
  } else {
    feedUtf8(byte, out);
  }
}

void KeyDecoder::feedFresh(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == kEsc || (byte >= 0xC2 && byte <= 0xF4)) {
    // An escape sequence or a UTF-8 character starts.
    pending_.assign(1, static_cast<char>(byte));
  } else if (byte == 127 || byte == 8) {
    out.push_back(character(8));
  } else if (byte >= 1 && byte <= 126) {
    // Enter, Tab, Ctrl+J and the other control codes pass as their own codes.
    out.push_back(character(byte));
  }
  // Byte 0, stray continuation bytes and impossible lead bytes are ignored.
}

void KeyDecoder::feedEscape(std::uint8_t byte, std::vector<Key>& out) {
  const std::size_t size = pending_.size();
  if (size == 1) {
    if (byte == '[' || byte == 'O') {
      pending_.push_back(static_cast<char>(byte));
    } else {
      // Escape alone, or Alt with a key: Escape, then the key.
      flushPending(out);
      feedFresh(byte, out);
    }
    return;
  }

  const char introducer = pending_[1];
  if (introducer == '[' && size >= 3 && pending_[2] == 'M') {
    // X10 mouse report: three raw bytes follow.
    pending_.push_back(static_cast<char>(byte));
    if (pending_.size() == 6) clearPending();
    return;
  }
  if (introducer == '[' && size == 2 && byte == '[') {
    pending_.push_back('[');  // linux console function keys: ESC [ [ A..E
    return;
  }
  if (introducer == '[' && size == 3 && pending_[2] == '[') {
    if (isFinal(byte)) {
      clearPending();
      if (byte >= 'A' && byte <= 'E') {
        out.push_back(extended(static_cast<std::uint8_t>(scan::kF1 + (byte - 'A'))));
      }
    } else {
      clearPending();
      feedFresh(byte, out);
    }
    return;
  }

  // rxvt ends shifted keys with '$', which is otherwise an intermediate byte.
  const bool rxvtShift = introducer == '[' && byte == '$' && size > 2 &&
                         pending_.find_first_not_of("0123456789", 2) == std::string::npos;
  if (isParameterOrIntermediate(byte) && !rxvtShift) {
    if (size < kMaxPending) {
      pending_.push_back(static_cast<char>(byte));
    } else {
      overflow_ = true;
    }
    return;
  }
  if (isFinal(byte) || rxvtShift) {
    if (introducer == '[' && size == 2 && byte == 'M') {
      pending_.push_back('M');
      return;
    }
    std::optional<Key> key;
    if (!overflow_) {
      key = resolve(introducer, std::string_view(pending_).substr(2), static_cast<char>(byte));
    }
    clearPending();
    if (key) out.push_back(*key);
    return;
  }
  // A control or non-ASCII byte cannot be part of a sequence: the sequence is
  // broken off and the byte stands on its own.
  flushPending(out);
  feedFresh(byte, out);
}

void KeyDecoder::feedUtf8(std::uint8_t byte, std::vector<Key>& out) {
  const auto lead = static_cast<std::uint8_t>(pending_[0]);
  // The second byte's range also rules out overlong forms, surrogates and
  // code points past U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (pending_.size() == 1) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (byte < low || byte > high) {
    clearPending();
    feedFresh(byte, out);
    return;
  }
  pending_.push_back(static_cast<char>(byte));
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (pending_.size() < length) return;

  char32_t codePoint = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3F);
  }
  clearPending();
  const auto code = unicodeToCp437(codePoint);
  if (code && *code != 0) out.push_back(character(*code));
}

void KeyDecoder::flushPending(std::vector<Key>& out) {
  if (!pending_.empty() && static_cast<std::uint8_t>(pending_[0]) == kEsc && !overflow_) {
    if (pending_.size() <= 2) out.push_back(character(kEsc));
    if (pending_.size() == 2) out.push_back(character(static_cast<std::uint8_t>(pending_[1])));
  }
  clearPending();
}

void KeyDecoder::clearPending() {
  pending_.clear();
  overflow_ = false;
}

}  // namespace kl
