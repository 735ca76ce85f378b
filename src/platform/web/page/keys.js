// The keys: keyboard events become the bytes a terminal sends (the program
// decodes them with the terminal's own key decoder), a paste becomes typed
// keys, and a phone's keyboard sends its text through a hidden input. They
// queue here until the program takes them; the program's waits end here too,
// at a key, a Ctrl+C or the end of their time. The page's own controls
// leave the keys with the game, and the screen is kept in sight while it
// has them.
import { say, saying } from "./status.js";

// At most this many keys wait for the game; a paste is cut to it.
const MAX_QUEUED = 256;
// Keys typed this soon after the program ended were meant for the game.
const END_GRACE_MS = 1000;
// How long the word that a paste was cut stays, unless a key comes first.
const CUT_WORD_MS = 5000;

const screenBox = document.getElementById("screen");
const keyboard = document.getElementById("keyboard");
const encoder = new TextEncoder();

const chunks = []; // what the game has not taken yet: {bytes, keys}, one a key or paste
let queuedKeys = 0;
let breakPending = false;
let waiter = null; // {resolve, forKeys, timer}
let stopped = false; // the program has ended
let stoppedAt = 0;

// When the last key event came (performance.now()), for the benchmarks.
export let lastKeyAt = null;

// Ends the program's wait: any wait, or only one for keys.
export function wake(forKeysOnly) {
  if (!waiter || (forKeysOnly && !waiter.forKeys)) return;
  const w = waiter;
  waiter = null;
  clearTimeout(w.timer);
  w.resolve();
}

// The program's wait: resolves after that many milliseconds (negative: no
// limit), at a Ctrl+C, at a key when it waits for keys, or at once when
// there is one already or when ready() says something else waits for it.
export function wait(millis, forKeys, ready) {
  return new Promise(function (resolve) {
    if (breakPending || ready() || (forKeys && chunks.length > 0)) {
      resolve();
      return;
    }
    waiter = { resolve: resolve, forKeys: forKeys, timer: 0 };
    if (millis >= 0) waiter.timer = setTimeout(function () { wake(false); }, millis);
  });
}

// A hidden tab's timers are held back by the browser: a pause that ended
// while it was hidden ends as soon as it is shown, and the program, which
// waits again for what is left of a pause, goes on at its pace.
document.addEventListener("visibilitychange", function () {
  if (!document.hidden) wake(false);
});

// Copies the next bytes into the program's buffer; -1 when none wait.
export function takeChunk(view) {
  if (chunks.length === 0) return -1;
  const chunk = chunks[0];
  if (chunk.bytes.length <= view.length) {
    view.set(chunk.bytes);
    chunks.shift();
    queuedKeys -= chunk.keys;
    return chunk.bytes.length;
  }
  view.set(chunk.bytes.subarray(0, view.length));
  chunk.bytes = chunk.bytes.subarray(view.length);
  return view.length;
}

export function takeBreak() {
  const pending = breakPending;
  breakPending = false;
  return pending;
}

// The program has ended: what waits is dropped and no key is taken.
export function stop() {
  stopped = true;
  stoppedAt = performance.now();
  chunks.length = 0;
  queuedKeys = 0;
}

function queue(text, countAs) {
  if (stopped || text.length === 0) return;
  if (queuedKeys + countAs > MAX_QUEUED) return;
  queuedKeys += countAs;
  chunks.push({ bytes: encoder.encode(text), keys: countAs });
  wake(true);
}

function sendBreak() {
  if (stopped) return;
  breakPending = true;
  wake(false);
}

const NAMED = {
  Enter: "\r", Backspace: "\x7f", Tab: "\t", Escape: "\x1b",
  ArrowUp: "\x1b[A", ArrowDown: "\x1b[B", ArrowRight: "\x1b[C", ArrowLeft: "\x1b[D",
  Home: "\x1b[H", End: "\x1b[F", Insert: "\x1b[2~", Delete: "\x1b[3~",
  PageUp: "\x1b[5~", PageDown: "\x1b[6~",
  F1: "\x1bOP", F2: "\x1bOQ", F3: "\x1bOR", F4: "\x1bOS", F5: "\x1b[15~",
  F6: "\x1b[17~", F7: "\x1b[18~", F8: "\x1b[19~", F9: "\x1b[20~", F10: "\x1b[21~",
};

// The bytes a terminal sends for this key, or null when the key is the
// browser's (its shortcuts, F11, F12).
function bytesFor(event) {
  if (event.metaKey) return null;
  if (event.ctrlKey && !event.altKey) {
    if (event.key === "End") return "\x1b[1;5F";
    return null;
  }
  if (Object.prototype.hasOwnProperty.call(NAMED, event.key)) return NAMED[event.key];
  // One character (AltGr gives ctrl and alt together with the character).
  if ([...event.key].length === 1) return event.key;
  return null;
}

function gameHasKeys() {
  const active = document.activeElement;
  return active === document.body || active === screenBox || active === keyboard ||
      active === null || active === document.documentElement;
}

// The page's own controls (buttons, the licences' summaries) are pressed
// with Space and Enter; the other keys a player types there are the game's.
function forTheGameFromControl(event) {
  if (stopped || event.ctrlKey || event.metaKey || event.altKey) return false;
  if (event.key === "Backspace" || event.key === "Escape") return true;
  return [...event.key].length === 1 && event.key !== " ";
}

// Where the game already has the keys (a phone's keyboard up in its
// input), they stay there.
export function giveKeysBack() {
  if (!gameHasKeys()) screenBox.focus({ preventScroll: true });
  showScreen();
}

// While the screen has the keys it is in sight, as much of it as the
// window holds: when it takes them (from the page's controls, by F6, by a
// key typed there) and at each key typed on it after a scroll.
function showScreen() {
  const box = screenBox.getBoundingClientRect();
  const room = window.innerHeight;
  if (box.top >= 0 && (box.bottom <= room || box.top === 0)) return;
  window.scrollBy(0, box.height > room || box.top < 0 ? box.top : box.bottom - room);
}
screenBox.addEventListener("focus", showScreen);
keyboard.addEventListener("focus", showScreen);

// A click on a control does not take the focus, so the keys stay with the
// game; the click itself still presses, opens or toggles.
document.addEventListener("mousedown", function (event) {
  const control = event.target.closest && event.target.closest("button, summary, label");
  if (control && !screenBox.contains(control)) event.preventDefault();
});

// The game's screen holds the keys (the line editor takes Tab), and F6,
// which the game does not use, is the way out to the page's controls and
// back in.
function onScreen() {
  const active = document.activeElement;
  return active === screenBox || active === keyboard;
}

function moveBetweenScreenAndControls() {
  if (onScreen()) {
    document.querySelector("#bar button:not([hidden]), #ended button:not([hidden])").focus();
  } else {
    giveKeysBack();
  }
}

document.addEventListener("keydown", function (event) {
  lastKeyAt = performance.now();
  if (event.key === "F6" && !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey) {
    event.preventDefault();
    moveBetweenScreenAndControls();
    return;
  }
  // From the page itself (a click on its background), Tab moves through
  // the page as anywhere.
  if (event.key === "Tab" && !onScreen()) return;
  if (stopped && performance.now() - stoppedAt < END_GRACE_MS &&
      !event.ctrlKey && !event.metaKey) {
    // An Enter after the last answer does not press "Start again".
    event.preventDefault();
    return;
  }
  if (!gameHasKeys() && !forTheGameFromControl(event)) return;
  if (event.ctrlKey && !event.altKey && !event.metaKey && (event.key === "c" || event.key === "C")) {
    // With text of the page selected, Ctrl+C copies it, as everywhere.
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed && selection.toString() !== "") return;
    event.preventDefault();
    giveKeysBack();
    sendBreak();
    return;
  }
  const bytes = bytesFor(event);
  if (bytes === null) return;
  event.preventDefault();
  giveKeysBack();
  forgetCut();
  queue(bytes, 1);
});

// A phone's keyboard sends text through the hidden input, not key events.
keyboard.addEventListener("input", function () {
  const text = keyboard.value;
  keyboard.value = "";
  if (text !== "") forgetCut();
  for (const c of text) queue(c === "\n" ? "\r" : c, 1);
});
screenBox.addEventListener("pointerdown", function () {
  keyboard.focus({ preventScroll: true });
});
// The mouse events a tap or click brings after the pointer's would focus
// the screen box, taking the focus from the input and a phone's keyboard
// down with it.
screenBox.addEventListener("mousedown", function (event) {
  if (event.target !== keyboard) event.preventDefault();
});

// The key pads shown on a phone: each button types its key (Enter and
// Backspace as a terminal sends them). They take no focus, so the phone's
// keyboard stays as it is.
document.querySelectorAll(".pad button").forEach(function (button) {
  button.addEventListener("pointerdown", function (event) {
    event.preventDefault();
  });
  button.addEventListener("click", function () {
    if (stopped) return;
    forgetCut();
    queue(button.dataset.key, 1);
  });
});

document.addEventListener("paste", function (event) {
  // None of the page's controls takes text: a paste is for the game.
  if (stopped || !event.clipboardData) return;
  if (!gameHasKeys()) giveKeysBack();
  event.preventDefault();
  // Lines end with Enter, as a terminal sends them; what the game cannot
  // take (beyond a full line) is dropped, with a word on the page.
  const text = event.clipboardData.getData("text").replace(/\r\n?/g, "\n").replace(/\n/g, "\r");
  const characters = [...text];
  const room = MAX_QUEUED - queuedKeys;
  if (characters.length > room) {
    sayOfCut("The paste was cut to its first " + Math.max(room, 0) + " characters.");
  }
  if (room > 0) queue(characters.slice(0, room).join(""), Math.min(room, characters.length));
});

// The word that a paste was cut goes at the player's next key, or after a
// while: by then the game has taken what fitted.
let cutWord = null;
let cutTimer = 0;

function sayOfCut(text) {
  say(text);
  cutWord = text;
  clearTimeout(cutTimer);
  cutTimer = setTimeout(forgetCut, CUT_WORD_MS);
}

function forgetCut() {
  if (cutWord === null) return;
  clearTimeout(cutTimer);
  cutTimer = 0;
  if (saying(cutWord)) say("");
  cutWord = null;
}
