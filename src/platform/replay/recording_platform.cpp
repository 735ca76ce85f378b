/*
 * Stands between a game and its platform: each call goes to the inner platform, and what comes
 * back is turned into replay events. The events gather as text in pending_, which write() hands to
 * the sink in whole lines. Empty polls, and sleeps, tones and plain key waits, are counted in
 * polls_ and quiet_ rather than listed one by one. Once the sink has failed, problem_ stays set
 * and later text is dropped, while calls still reach the inner platform.
 */
#include "platform/replay/recording_platform.h"

#include <algorithm>
#include <utility>

#include "core/control.h"

namespace kl {

using Kind = ReplayEvent::Kind;

// Members are initialized in the order they are declared, so clock_ has to stay declared before
// last_, which calls it. An empty clock is replaced first, since calling an empty std::function
// throws.
RecordingPlatform::RecordingPlatform(Platform& inner, ReplaySink& sink, std::string replayName,
                                     Clock clock)
    : inner_(inner),
      sink_(sink),
      replayName_(std::move(replayName)),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)),
      last_(clock_()),
      pending_(replayHeader(gameVersion())) {
  // The first line at once: even a game killed at its title leaves a replay.
  write();
}

RecordingPlatform::~RecordingPlatform() {
  finish();
}

void RecordingPlatform::finish() {
  // A second call, such as the destructor's after an earlier finish(), finds neither polls nor
  // text and writes nothing.
  flushPolls();
  if (!pending_.empty()) write();
}

void RecordingPlatform::write() {
  // After a failure nothing more is sent, as later lines would follow a gap in the replay. The
  // text is still thrown away so that it does not pile up.
  if (!problem_.empty()) {
    pending_.clear();
    return;
  }
  if (!pending_.empty() && pending_.back() != '\n') pending_ += '\n';
  if (!sink_.append(pending_)) {
    problem_ = sink_.problem();
    if (problem_.empty()) problem_ = "the replay could not be written";
  }
  pending_.clear();
}

void RecordingPlatform::flushPolls() {
  if (polls_ == 0) return;
  ReplayEvent run;
  run.kind = Kind::emptyPolls;
  run.count = std::exchange(polls_, 0);
  if (!pending_.empty() && pending_.back() != '\n') pending_ += ' ';
  appendReplayEvent(pending_, run);
}

void RecordingPlatform::note(ReplayEvent event, const ReplayText& text) {
  // Polls come out before the event, in the order the game saw them. Three empty polls and then
  // the key a, 20 ms after the last of them, give ".3 pa+20".
  flushPolls();
  const auto now = clock_();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
  last_ = now;
  quiet_ = 0;
  // Only the key events carry a time, counted from the last event or empty poll. The clamp keeps
  // it within what the reader accepts.
  if (event.kind == Kind::polledKey || event.kind == Kind::waitedKey ||
      event.kind == Kind::timedKey) {
    event.delayMillis =
        static_cast<std::int32_t>(std::clamp<long long>(millis, 0, kReplayNumberLimit));
  }
  if (!pending_.empty() && pending_.back() != '\n') pending_ += ' ';
  appendReplayEvent(pending_, event, text);
}

void RecordingPlatform::noteKey(Kind kind, const Key& key) {
  ReplayEvent event;
  event.kind = kind;
  event.key = key;
  note(event);
}

template <typename Call>
auto RecordingPlatform::breakable(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const BreakRequest&) {
    // Sleeps, tones and plain waits leave no event, so the break says how many were completed
    // since the last event or empty poll. Two sleeps and a break during the third give "b2", as
    // the third never reaches ++quiet_.
    ReplayEvent event;
    event.kind = Kind::breakRequest;
    event.count = quiet_;
    note(event);
    // Written now, since the exception may end the game before it waits for another key.
    write();
    throw;
  } catch (const TerminalGone&) {
    finish();
    throw;
  }
}

void RecordingPlatform::show(const Grid& grid) {
  inner_.show(grid);
  // The task is moved out before it runs, so the member is already empty if the task throws or
  // sets another one.
  if (afterFirstFrame_) std::exchange(afterFirstFrame_, {})();
}

std::optional<Key> RecordingPlatform::pollKey() {
  const std::optional<Key> key = breakable([&] { return inner_.pollKey(); });
  if (key) {
    noteKey(Kind::polledKey, *key);
  } else {
    // A run of them is counted, not listed; the time runs from the last.
    ++polls_;
    last_ = clock_();
    quiet_ = 0;
  }
  return key;
}

Key RecordingPlatform::waitKey() {
  const Key key = breakable([&] { return inner_.waitKey(); });
  noteKey(Kind::waitedKey, key);
  write();
  return key;
}

void RecordingPlatform::waitForKey() {
  breakable([&] { inner_.waitForKey(); });
  ++quiet_;
}

std::optional<Key> RecordingPlatform::waitKeyFor(std::chrono::microseconds limit) {
  const std::optional<Key> key = breakable([&] { return inner_.waitKeyFor(limit); });
  if (key) {
    noteKey(Kind::timedKey, *key);
  } else {
    ReplayEvent event;
    event.kind = Kind::timedOut;
    note(event);
  }
  write();
  return key;
}

std::int64_t RecordingPlatform::wallClockMillis() {
  const std::int64_t millis = inner_.wallClockMillis();
  ReplayEvent event;
  event.kind = Kind::clock;
  // Only a broken clock reads outside a day; its replay would show the difference.
  event.count = static_cast<std::int32_t>(std::clamp<std::int64_t>(millis, 0, kReplayNumberLimit));
  note(event);
  return millis;
}

void RecordingPlatform::sleep(std::chrono::microseconds duration) {
  breakable([&] { inner_.sleep(duration); });
  ++quiet_;
}

void RecordingPlatform::tone(float hertz, std::chrono::microseconds duration) {
  breakable([&] { inner_.tone(hertz, duration); });
  ++quiet_;
}

FileRead RecordingPlatform::readFile(std::string_view name, std::size_t limit) {
  FileRead read = inner_.readFile(name, limit);
  // Only what the game can use is kept: a failed read's bytes are never looked at.
  if (read.status != FileStatus::ok) read.bytes.clear();
  ReplayEvent event;
  event.kind = Kind::fileRead;
  event.status = read.status;
  note(event, ReplayText{read.bytes, {}});
  return read;
}

FileWrite RecordingPlatform::replaceFile(std::string_view name, std::string_view bytes) {
  FileWrite written = inner_.replaceFile(name, bytes);
  if (written.status == FileStatus::ok) {
    // The format keeps a folder and a reason only for a failed write. They are cleared here so
    // that the game sees nothing its replay could not give back.
    written.folder.clear();
    written.reason.clear();
  }
  ReplayEvent event;
  event.kind = Kind::fileWrite;
  event.status = written.status;
  note(event, ReplayText{written.folder, written.reason});
  return written;
}

void RecordingPlatform::recordRetirement(const Retirement& retirement) {
  // The hall of fame names the replay only while it is whole so far.
  Retirement named = retirement;
  if (problem_.empty()) named.replay = replayName_;
  inner_.recordRetirement(named);
}

}  // namespace kl
