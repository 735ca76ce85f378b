// The sound: the game's tones on one WebAudio square wave, scheduled on the
// game's clock so that a chain of tones sounds unbroken; the audio context
// started by the player's first key or tap (browsers allow no sooner) and
// suspended while silent; the Mute button, remembered by the browser.
import { giveKeysBack } from "./keys.js";

// The tones kept for tests and tools.
const MAX_TONE_LOG = 20000;
// Tones are scheduled this far ahead of the game's clock, so that a late
// timer does not cut them.
const AUDIO_LEAD_S = 0.05;
// The audio context is suspended once no tone has sounded for this long:
// a running one keeps the audio thread busy with silence.
const AUDIO_IDLE_MS = 1000;

const muteButton = document.getElementById("mute");
let audio = null;
let oscillator = null;
let gain = null;
let muted = false;
try {
  muted = localStorage.getItem("kestralombardine.muted") === "1";
} catch (e) {
  // A browser that blocks the site's data: the switch starts on each time.
}
const toneLog = [];
let lastTone = null; // {endMs, audioEnd}
let idleSuspended = false; // suspended by the page, resumed by the next tone
let idleTimer = 0;

function startAudio() {
  if (audio || typeof AudioContext === "undefined") return;
  try {
    audio = new AudioContext();
    oscillator = audio.createOscillator();
    oscillator.type = "square";
    gain = audio.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    audio.resume().then(function () { suspendWhenIdle(0); }, function () {});
  } catch (e) {
    audio = null;
  }
}
// Before the key reaches the game, which may answer it with a tone.
window.addEventListener("keydown", startAudio, true);
document.getElementById("screen").addEventListener("pointerdown", startAudio);
document.querySelectorAll(".pad").forEach(function (pad) {
  pad.addEventListener("pointerdown", startAudio);
});

// Suspends the audio context once the last tone (ending at that time on
// the audio clock) has ended and no other has come.
function suspendWhenIdle(audioEnd) {
  clearTimeout(idleTimer);
  const left = Math.max(0, (audioEnd - audio.currentTime) * 1000);
  idleTimer = setTimeout(function () {
    idleTimer = 0;
    if (audio.state !== "running" || idleSuspended) return;
    if (lastTone && lastTone.audioEnd > audio.currentTime) {
      suspendWhenIdle(lastTone.audioEnd);
      return;
    }
    idleSuspended = true;
    lastTone = null;
    audio.suspend().catch(function () {});
  }, left + AUDIO_IDLE_MS);
}

// The button keeps its name, "Mute"; whether it is pressed is its state.
function showMute() {
  muteButton.setAttribute("aria-pressed", muted ? "true" : "false");
}
muteButton.addEventListener("click", function () {
  muted = !muted;
  try {
    localStorage.setItem("kestralombardine.muted", muted ? "1" : "0");
  } catch (e) {
    // Not kept for next time; it still holds now.
  }
  if (muted && gain) {
    gain.gain.cancelScheduledValues(0);
    gain.gain.setValueAtTime(0, audio.currentTime);
    lastTone = null;
    if (!idleSuspended) suspendWhenIdle(0);
  }
  showMute();
  giveKeysBack();
});
showMute();

// One square-wave oscillator for all tones, its frequency and loudness
// stepped at each tone's exact time: tones that follow each other on the
// game's deadline chain join into one unbroken sound.
export function tone(hertz, startMs, durationMs) {
  const entry = { hertz: hertz, start: startMs, duration: durationMs, audioStart: null };
  if (toneLog.length >= MAX_TONE_LOG) toneLog.shift();
  toneLog.push(entry);
  if (muted || !audio || (audio.state !== "running" && !idleSuspended)) {
    lastTone = null;
    return;
  }
  if (idleSuspended) {
    // Its clock stands still until it runs again, so the tone is
    // scheduled as if it ran, a lead ahead.
    audio.resume().then(function () { idleSuspended = false; }, function () {});
  }
  let at;
  if (lastTone && Math.abs(lastTone.endMs - startMs) < 0.001 && lastTone.audioEnd > audio.currentTime) {
    at = lastTone.audioEnd;
  } else {
    at = audio.currentTime + AUDIO_LEAD_S + (startMs - performance.now()) / 1000;
    at = Math.max(at, audio.currentTime + AUDIO_LEAD_S / 2);
    // Never over the last one: after a pause held back (a hidden tab) the
    // clocks may disagree by more than a tone lasts.
    if (lastTone) at = Math.max(at, lastTone.audioEnd);
  }
  const end = at + durationMs / 1000;
  oscillator.frequency.setValueAtTime(hertz, at);
  gain.gain.setValueAtTime(0.08, at);
  gain.gain.setValueAtTime(0, end);
  entry.audioStart = at;
  lastTone = { endMs: startMs + durationMs, audioEnd: end };
  suspendWhenIdle(end);
}

// Every tone the game started, oldest first.
export function tones() {
  return toneLog.slice();
}

// The audio context's state: null before the first key, "suspended" while
// no tone sounds, else "running".
export function audioState() {
  return audio ? audio.state : null;
}
