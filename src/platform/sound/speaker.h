#pragma once
// The speaker: square-wave tones on the sound device, fed by a thread of its
// own so that starting a tone never blocks the game. The caller keeps the
// pace (each tone is started when the previous one has ended by the clock);
// the speaker plays every tone at the moment it was started, a fixed short
// latency later, so sound and game stay locked together. Without a device, or
// in a build without sound, every tone is silent and nothing else changes.
#include <chrono>
#include <memory>
#include <string>

namespace kl {

class Speaker {
 public:
  // Samples per second of the stream.
  static constexpr int kRate = 48000;

  // The named device ("default" is the user's usual output), opened with
  // the first tone; an empty name, or a device that cannot be opened, gives
  // a silent speaker.
  explicit Speaker(const std::string& device);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Starts a tone now and returns at once.
  void start(float hertz, std::chrono::microseconds duration);

  // Whether the device opens: it is opened now if no tone has opened it.
  bool audible();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace kl
