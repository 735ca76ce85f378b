// Replays: the program records every game into the browser's storage beside
// the saved game (/save/game.replay, and the game before it as
// game-before.replay). "Download replay" gives the newest that holds a game;
// "Load replay" plays one on this page's screen: the page reloads with it, so
// that no game is under way, and the program watches it instead of playing.
// While it plays, space pauses, + and - change the speed and q ends; ?speed=N
// in the address starts it N times faster (0: as fast as can be).
import { giveKeysBack } from "./keys.js";
import { downloadBytes } from "./saves.js";
import { say } from "./status.js";

// Where the replay to play waits across the reload: this tab's storage.
const PENDING = "kestralombardine-replay";
// Larger than any replay a game makes; the program refuses larger ones too.
export const LIMIT = 8 << 20;
const GAME = "/save/game.replay";
const GAME_BEFORE = "/save/game-before.replay";
const HEADER_LINE = /^[^\n]*\n/;

const downloadButton = document.getElementById("download-replay");
const loadButton = document.getElementById("load-replay");
const chooser = document.getElementById("replay-file");

// A replay is text, but its bytes are kept as they are (one character a
// byte) so that the program, not the page, says what is wrong with a file.
function bytesToText(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

function textToBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

let toWatch = null; // the bytes the program is to play, until it takes them
try {
  const pending = sessionStorage.getItem(PENDING);
  if (pending !== null) {
    sessionStorage.removeItem(PENDING);
    toWatch = textToBytes(pending);
  }
} catch (e) {
  // No storage for the tab: nothing was left to play.
}

// Whether this run of the program watches a replay rather than plays.
export let watching = toWatch !== null;

export function replaySize() {
  return toWatch ? toWatch.length : -1;
}

// The program, when it starts, is to play these bytes (hall.js: a replay
// the page's address names).
export function watch(bytes) {
  toWatch = bytes;
  watching = true;
  say(WATCHING);
}

export function takeReplay(view) {
  view.set(toWatch);
  toWatch = null;
}

export function replaySpeed() {
  const asked = new URLSearchParams(location.search).get("speed");
  const speed = asked === null ? 1 : Number(asked);
  return Number.isFinite(speed) && speed >= 0 ? speed : 1;
}

export function replayOver(words) {
  say(words);
}

// The file was no replay: the program plays a game instead.
export function replayRefused(words) {
  watching = false;
  say(words);
}

// The newest stored replay that holds a game, or null.
export function storedReplay() {
  const fs = window.Module && window.Module.FS;
  if (!fs) return null;
  for (const path of [GAME, GAME_BEFORE]) {
    try {
      const bytes = fs.readFile(path);
      const text = bytesToText(bytes);
      const header = text.match(HEADER_LINE);
      if (header && text.length > header[0].length) return bytes;
    } catch (e) {
      // Not there: the next one, if any.
    }
  }
  return null;
}

downloadButton.addEventListener("click", function () {
  const bytes = storedReplay();
  if (!bytes) {
    say("No game has been recorded in this browser yet.");
  } else {
    downloadBytes(bytes, "kestralombardine.replay", "text/plain");
  }
  giveKeysBack();
});

loadButton.addEventListener("click", function () {
  chooser.click();
});

chooser.addEventListener("change", function () {
  const file = chooser.files && chooser.files[0];
  chooser.value = "";
  giveKeysBack();
  if (!file) return;
  if (file.size > LIMIT) {
    say("Not a replay: the file is larger than any game makes.");
    return;
  }
  file.arrayBuffer().then(function (buffer) {
    try {
      sessionStorage.setItem(PENDING, bytesToText(new Uint8Array(buffer)));
    } catch (e) {
      say("This browser would not hold the replay for the page to play it.");
      return;
    }
    // The game under way keeps its recording: it is written out first.
    const program = window.Module;
    const keep = program && program.klStorage && program.klSyncSaves
      ? program.klSyncSaves() : Promise.resolve();
    keep.then(function () { location.reload(); });
  }).catch(function (error) {
    say("The file could not be read (" + error.message + ").");
  });
});

// A game being recorded is written out to the browser's storage now and
// then, and when the page is hidden or closed, so that a game cut short
// leaves its replay.
function keepRecording() {
  const program = window.Module;
  if (!watching && program && program.klStorage && program.klSyncSaves) program.klSyncSaves();
}
setInterval(keepRecording, 15000);
document.addEventListener("visibilitychange", function () {
  if (document.visibilityState === "hidden") keepRecording();
});
window.addEventListener("pagehide", keepRecording);

const WATCHING = "Playing a replay: space pauses, + and - change the speed, q ends it.";
if (watching) say(WATCHING);
