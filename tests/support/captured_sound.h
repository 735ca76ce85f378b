#pragma once
// Sound as the tests hear it: ALSA's file plugin writes every sample played
// into a file and plays it nowhere, and the tones are measured from the file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kl::test {

// The rate of the samples written, in frames a second.
constexpr double kCapturedRate = 48000;

// An ALSA configuration defining the device `device` (e.g. "!default") that
// writes the raw samples to `file`, an ALSA value: a quoted path, or $FILE
// where `arguments` declares a FILE argument.
inline std::string captureAsoundrc(const std::string& device, const std::string& file,
                                   const std::string& arguments = "") {
  return "pcm." + device + " {\n" + arguments +
         "  type file\n"
         "  slave.pcm { type null }\n"
         "  file " +
         file +
         "\n"
         "  format raw\n"
         "}\n";
}

// The signed 16-bit samples written to `path` so far.
inline std::vector<std::int16_t> capturedSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::int16_t> samples;
  std::int16_t s = 0;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  return samples;
}

// A stretch of sound between silences: where it starts and how long it is.
struct Sound {
  std::size_t start = 0;
  std::size_t frames = 0;
};

inline std::vector<Sound> sounding(const std::vector<std::int16_t>& samples) {
  std::vector<Sound> runs;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (runs.empty() || runs.back().start + runs.back().frames != i) runs.push_back({i, 0});
    ++runs.back().frames;
  }
  return runs;
}

// The frequency of a square wave from its sign changes in [from, from + frames).
inline double frequency(const std::vector<std::int16_t>& samples, std::size_t from,
                        std::size_t frames) {
  std::vector<std::size_t> changes;
  for (std::size_t i = from + 1; i < from + frames && i < samples.size(); ++i) {
    if ((samples[i] < 0) != (samples[i - 1] < 0)) changes.push_back(i);
  }
  if (changes.size() < 2) return 0;
  const double halfPeriod = static_cast<double>(changes.back() - changes.front()) /
                            static_cast<double>(changes.size() - 1);
  return kCapturedRate / (2 * halfPeriod);
}

}  // namespace kl::test
