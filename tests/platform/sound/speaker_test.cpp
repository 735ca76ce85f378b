// The speaker as a listener hears it: every sample it plays goes through
// ALSA's file plugin into a file, and the tones are measured from the samples.
#include "platform/sound/speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/captured_sound.h"
#include "support/cpu_time.h"

namespace kl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kRate = Speaker::kRate;
static_assert(kRate == test::kCapturedRate);
// 0.1 clock tick at 18.2 ticks a second, as the console hands it over.
constexpr auto kSirenTone = std::chrono::microseconds(5495);
constexpr double kSirenFrames = 0.1 / 18.2 * kRate;

// An ALSA configuration of the tests' own: "capture:FILE=path" writes the raw
// samples to the file and plays them nowhere.
class CaptureDevice : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kl-sound-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    const std::string config = folder + "/asoundrc";
    std::ofstream(config) << test::captureAsoundrc("capture", "$FILE",
                                                   "  @args [ FILE ]\n"
                                                   "  @args.FILE { type string }\n");
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  static inline std::string folder;
};

const auto* const gCapture = ::testing::AddGlobalTestEnvironment(new CaptureDevice);

std::string captureFile() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return CaptureDevice::folder + "/" + info->name() + ".raw";
}

std::string captureDevice() {
  return "capture:FILE=" + captureFile();
}

std::vector<std::int16_t> captured() {
  return test::capturedSamples(captureFile());
}

using test::frequency;
using test::Sound;
using test::sounding;

TEST(Speaker, SirenTonesSoundOneAfterAnotherAtTheirFrequencyAndLength) {
  {
    Speaker speaker(captureDevice());
    ASSERT_TRUE(speaker.audible());
    // The news siren begins 3000, 2920, 2840 Hz. Started faster than they
    // play, each follows the one before without a pause.
    for (const float hertz : {3000.0f, 2920.0f, 2840.0f}) speaker.start(hertz, kSirenTone);
  }
  const std::vector<std::int16_t> samples = captured();
  const std::vector<Sound> runs = sounding(samples);
  ASSERT_EQ(runs.size(), 1u) << "the three tones are one unbroken sound";
  EXPECT_NEAR(static_cast<double>(runs[0].frames), 3 * kSirenFrames, 3);
  // The latency from the start of the first tone to its sound stays short.
  EXPECT_LT(static_cast<double>(runs[0].start) / kRate, 0.05);
  for (int i = 0; i < 3; ++i) {
    const double nominal = 3000.0 - 80.0 * i;
    const auto from = runs[0].start + static_cast<std::size_t>(i * kSirenFrames);
    EXPECT_NEAR(frequency(samples, from, static_cast<std::size_t>(kSirenFrames)), nominal,
                nominal * 0.01)
        << "tone " << i;
  }
}

TEST(Speaker, ToneLengthsAndSilencesFollowTheStartTimes) {
  Clock::time_point second;
  Clock::time_point first;
  {
    Speaker speaker(captureDevice());
    ASSERT_TRUE(speaker.audible());
    // The rejected-key beep: 1000 Hz for one tick, then 500 Hz for one tick.
    first = Clock::now();
    speaker.start(1000, std::chrono::microseconds(54945));
    speaker.start(500, std::chrono::microseconds(54945));
    // A click started 10 ms after the beep has ended.
    std::this_thread::sleep_until(first + 2 * 54945us + 10ms);
    second = Clock::now();
    speaker.start(1000, kSirenTone);
  }
  const double gap = std::chrono::duration<double>(second - first).count() - 2 * 0.054945;
  if (gap > 0.02) GTEST_SKIP() << "the machine slept " << gap << " s instead of 0.01 s";
  const std::vector<std::int16_t> samples = captured();
  const std::vector<Sound> runs = sounding(samples);
  ASSERT_EQ(runs.size(), 2u);
  const double tick = kRate / 18.2;
  EXPECT_NEAR(static_cast<double>(runs[0].frames), 2 * tick, 2);
  EXPECT_NEAR(frequency(samples, runs[0].start, static_cast<std::size_t>(tick)), 1000, 10);
  EXPECT_NEAR(frequency(samples, runs[0].start + static_cast<std::size_t>(tick),
                        static_cast<std::size_t>(tick)),
              500, 5);
  // The silence is the game's pause, to the millisecond.
  const double silence =
      static_cast<double>(runs[1].start - runs[0].start - runs[0].frames) / kRate;
  EXPECT_NEAR(silence, gap, 0.0015);
  EXPECT_NEAR(static_cast<double>(runs[1].frames), kSirenFrames, 1);
  EXPECT_NEAR(frequency(samples, runs[1].start, runs[1].frames), 1000, 10);
}

TEST(Speaker, ToneTooHighForTheStreamIsSilent) {
  {
    Speaker speaker(captureDevice());
    speaker.start(32767, kSirenTone);
  }
  EXPECT_TRUE(sounding(captured()).empty());
}

TEST(Speaker, WithoutADeviceItIsSilentAndSaysNothing) {
  testing::internal::CaptureStderr();
  {
    Speaker none("no-such-device");
    EXPECT_FALSE(none.audible());
    none.start(1000, kSirenTone);
    Speaker muted("");
    EXPECT_FALSE(muted.audible());
    muted.start(1000, kSirenTone);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Speaker, WaitingForTonesCostsNoCpu) {
  Speaker speaker(captureDevice());
  ASSERT_TRUE(speaker.audible());
  speaker.start(1000, kSirenTone);
  std::this_thread::sleep_for(100ms);
  const double before = test::processCpuSeconds();
  std::this_thread::sleep_for(500ms);
  const double used = test::processCpuSeconds() - before;
  EXPECT_LT(used, 0.02);
}

}  // namespace
}  // namespace kl
