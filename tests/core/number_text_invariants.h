#pragma once
// Invariants of number text under arbitrary values and typed text, shared by
// the randomized test and the fuzz target. Each check returns what broke, or
// the empty text.
#include <cmath>
#include <string>
#include <string_view>

#include "core/number_text.h"

namespace kl::number_text_invariants {

// The pictures the game prints numbers with.
inline constexpr std::string_view kPictures[] = {"######", "#####", "$######.##", "$##########",
                                                 "HOLD:#####"};

// A plain text reads back as itself; a picture never comes out shorter.
inline std::string checkValue(float value) {
  if (!std::isfinite(value)) return {};
  std::string text = numberToText(value);
  if (text.empty()) return "empty text";
  if (text.front() == ' ') text.erase(0, 1);
  const ScanResult read = scanNumber(text);
  if (!read.rest.empty()) return text + " leaves a rest";
  if (read.overflow) return text + " overflows";
  if (numberToText(read.number) != numberToText(value)) return text + " reads back differently";
  for (const std::string_view picture : kPictures) {
    if (pictureText(picture, value).size() < picture.size()) return text + " in a short picture";
  }
  return {};
}

// The rest of a scan is a tail of the text, overflow is exactly infinity,
// nothing is NaN, and textValue agrees with the scan.
inline std::string checkText(std::string_view text) {
  const ScanResult read = scanNumber(text);
  if (!text.ends_with(read.rest)) return "the rest is not a tail";
  if (!read.rest.empty() && read.rest.data() != text.data() + (text.size() - read.rest.size())) {
    return "the rest lies outside the text";
  }
  if (read.overflow != std::isinf(read.number)) return "overflow and infinity disagree";
  if (std::isnan(read.number)) return "NaN";
  const float value = textValue(text);
  if (!(value == read.number)) return "textValue differs from the scan";
  return {};
}

}  // namespace kl::number_text_invariants
