// The speaker on ALSA. The game thread only queues tones; a feeder thread
// writes them to a short ring that the device drains, and sleeps otherwise.
// The feeder starts with the first tone and opens the device itself, so that
// a game shows its first screen without waiting for the sound library's
// configuration, and holds none of it until it plays.
//
// Tones come in bursts (a siren, a cannonade, one key click). The feeder
// models the stream by the clock: frame 0 of a burst plays when its first
// tone was started, and every tone is placed a fixed lead after the moment it
// was started, with silence written for any gap. A tone that comes within a
// millisecond of the previous one's end follows it at once, so a run of
// tones is one unbroken sound. When no tone comes and the device is about to
// run dry, the burst ends: the rest is played out and the device waits
// stopped for the next one.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sound/speaker.h"

namespace kl {

namespace {

using Clock = std::chrono::steady_clock;
using Frames = long long;

constexpr Frames kRate = Speaker::kRate;
// From a tone's start by the game's clock to its first sample: room for the
// feeder to wake late without the device running dry.
constexpr Frames kLeadFrames = kRate * 30 / 1000;
// Less than this left to play and no tone waiting: the burst ends.
constexpr Frames kLowFrames = kRate * 5 / 1000;
// A tone started this soon after the previous one's end joins it without a
// pause: the caller's wake-up delay is not part of the tune.
constexpr Frames kJoinFrames = kRate / 1000;
// The device's ring: the lead and a one-tick beep fit in it.
constexpr unsigned kRingMicros = 120'000;
constexpr std::int16_t kHigh = 6000;
constexpr std::int16_t kLow = -6000;
constexpr Frames kChunkFrames = 1024;
// Tones waiting beyond this are dropped: the feeder has stalled.
constexpr std::size_t kMaxWaiting = 64;

struct Tone {
  Clock::time_point start;
  std::uint32_t step = 0;  // phase step per frame, a full cycle being 2^32; 0 is silence
  Frames frames = 0;
};

// ALSA reports problems through this; they must never reach the game's screen.
void discardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Keeps stderr off the terminal while the speaker lives: the sound library's
// plugins may write diagnostics there whatever ALSA's handler says.
class QuietStderr {
 public:
  QuietStderr() {
    if (!::isatty(STDERR_FILENO)) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
      if (null >= 0) ::close(null);
      if (saved_ >= 0) ::close(saved_);
      saved_ = -1;
      return;
    }
    ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Signals are the game thread's business: every thread started while this
// lives, ours and the sound library's, has them blocked.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

snd_pcm_t* openDevice(const std::string& name) {
  snd_lib_error_set_handler(discardAlsaMessage);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking open: a device held by another program fails at once.
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  snd_pcm_sw_params_t* sw = nullptr;
  const bool ready =
      snd_pcm_nonblock(pcm, 0) == 0 &&
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         kRingMicros) == 0 &&
      snd_pcm_sw_params_malloc(&sw) == 0 && snd_pcm_sw_params_current(pcm, sw) == 0 &&
      // Playing starts with the first frame written, so the clock model holds.
      snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) == 0 && snd_pcm_sw_params(pcm, sw) == 0;
  if (sw != nullptr) snd_pcm_sw_params_free(sw);
  if (!ready) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

}  // namespace

struct Speaker::Stream {
  explicit Stream(std::string name) : device(std::move(name)), samples(kChunkFrames) {}

  // Starts the feeder, which opens the device, unless it runs already.
  void begin();
  // The feeder's whole life: the device opened, then the tones fed.
  void run();
  void feed();
  void play(const Tone& tone);
  void endBurst();
  // Writes frames of the tone's square wave, or silence for a step of 0.
  bool write(std::uint32_t step, Frames frames);
  Clock::time_point timeOf(Frames frame) const {
    return origin + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::microseconds(frame * 1'000'000 / kRate));
  }
  Frames frameOf(Clock::time_point t) const {
    return std::chrono::duration_cast<std::chrono::microseconds>(t - origin).count() * kRate /
           1'000'000;
  }

  // Restored last, once the device is closed.
  QuietStderr quiet;
  std::string device;
  snd_pcm_t* pcm = nullptr;  // the feeder's once it has started
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Tone> waiting;  // guarded by mutex
  bool stopping = false;     // guarded by mutex
  bool opened = false;       // guarded by mutex: the feeder has tried the device
  bool silent = false;       // guarded by mutex: and it did not open
  std::thread feeder;        // the game thread's

  // The feeder's own.
  bool inBurst = false;
  Clock::time_point origin;  // when frame 0 of the burst plays
  Frames written = 0;        // frames of the burst written so far
  std::uint32_t phase = 0;
  std::vector<std::int16_t> samples;
};

void Speaker::Stream::begin() {
  if (feeder.joinable()) return;
  // The feeder, and every thread the sound library starts from it, leave
  // the signals to the game thread.
  const SignalsBlocked blocked;
  feeder = std::thread([this] { run(); });
}

void Speaker::Stream::run() {
  snd_pcm_t* const opening = openDevice(device);
  {
    const std::lock_guard lock(mutex);
    pcm = opening;
    opened = true;
    silent = opening == nullptr;
  }
  wake.notify_all();
  feed();
}

void Speaker::Stream::feed() {
  std::unique_lock lock(mutex);
  for (;;) {
    if (!waiting.empty()) {
      const Tone tone = waiting.front();
      waiting.pop_front();
      lock.unlock();
      play(tone);
      lock.lock();
      continue;
    }
    if (stopping) break;
    if (!inBurst) {
      wake.wait(lock);
    } else if (wake.wait_until(lock, timeOf(written - kLowFrames)) == std::cv_status::timeout &&
               waiting.empty()) {
      lock.unlock();
      endBurst();
      lock.lock();
    }
  }
  lock.unlock();
  if (inBurst) endBurst();
}

void Speaker::Stream::play(const Tone& tone) {
  if (pcm == nullptr) return;
  if (!inBurst) {
    if (snd_pcm_prepare(pcm) < 0) return;
    inBurst = true;
    // The burst's time is the game's: from the first tone's start, unless the
    // feeder comes to it so late that the lead would be gone.
    const Clock::time_point now = Clock::now();
    origin = now - tone.start < std::chrono::milliseconds(5) ? tone.start : now;
    written = 0;
    phase = 0;
  }
  const Frames at = frameOf(tone.start) + kLeadFrames;
  if (at > written + kJoinFrames && !write(0, at - written)) return;
  write(tone.step, tone.frames);
}

void Speaker::Stream::endBurst() {
  inBurst = false;
  if (pcm != nullptr) snd_pcm_drain(pcm);
}

bool Speaker::Stream::write(std::uint32_t step, Frames frames) {
  while (frames > 0 && pcm != nullptr) {
    const Frames count = std::min(frames, kChunkFrames);
    for (Frames i = 0; i < count; ++i) {
      samples[static_cast<std::size_t>(i)] =
          step == 0 ? std::int16_t{0} : (phase < 0x80000000u ? kHigh : kLow);
      phase += step;
    }
    const std::int16_t* data = samples.data();
    Frames left = count;
    while (left > 0) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(left));
      if (n >= 0) {
        data += n;
        left -= n;
        written += n;
        continue;
      }
      if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
        // The device is gone: silence from now on.
        snd_pcm_close(pcm);
        pcm = nullptr;
        return false;
      }
      // The device ran dry and starts again with the next frame written.
      origin = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::microseconds(written * 1'000'000 / kRate));
    }
    frames -= count;
  }
  return pcm != nullptr;
}

Speaker::Speaker(const std::string& device) {
  if (device.empty()) return;
  stream_ = std::make_unique<Stream>(device);
}

Speaker::~Speaker() {
  if (!stream_ || !stream_->feeder.joinable()) return;
  {
    const std::lock_guard lock(stream_->mutex);
    stream_->stopping = true;
  }
  stream_->wake.notify_all();
  stream_->feeder.join();
  if (stream_->pcm != nullptr) snd_pcm_close(stream_->pcm);
  // ALSA keeps its parsed configuration for the next open; there is none.
  snd_config_update_free_global();
}

void Speaker::start(float hertz, std::chrono::microseconds duration) {
  if (!stream_) return;
  stream_->begin();
  Tone tone;
  tone.start = Clock::now();
  // A frequency the stream cannot carry (above half its rate) is silent.
  if (hertz > 0 && hertz <= static_cast<float>(kRate) / 2) {
    tone.step =
        static_cast<std::uint32_t>(std::llround(hertz / static_cast<float>(kRate) * 4294967296.0f));
  }
  tone.frames = std::max<Frames>(0, (duration.count() * kRate + 500'000) / 1'000'000);
  {
    const std::lock_guard lock(stream_->mutex);
    // A device that did not open takes nothing.
    if (stream_->silent) return;
    if (stream_->waiting.size() >= kMaxWaiting) return;
    stream_->waiting.push_back(tone);
  }
  stream_->wake.notify_all();
}

bool Speaker::audible() {
  if (!stream_) return false;
  stream_->begin();
  std::unique_lock lock(stream_->mutex);
  stream_->wake.wait(lock, [&] { return stream_->opened; });
  return !stream_->silent;
}

}  // namespace kl
