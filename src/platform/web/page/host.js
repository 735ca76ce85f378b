// The bridge to the program: window.Module, read by the program's own
// script (kestralombardine.js, loaded after this one) as it starts, and in
// it klHost, the calls the program makes into the page (web_platform.cpp
// names them): show a grid, take keys and a break, wait, sound a tone, keep
// the saves, take an upload, take a replay to watch, and end. When the
// program ends, the page says how and offers to start again (and, served by
// a hall of fame, to submit the game). Before it starts, a replay the
// page's address names is fetched (hall.js).
import * as hall from "./hall.js";
import * as keys from "./keys.js";
import { mayStart, startAgain } from "./offline.js";
import * as replay from "./replay.js";
import * as saves from "./saves.js";
import { show } from "./screen.js";
import { tone } from "./sound.js";
import { isPause, speak } from "./speech.js";
import { say } from "./status.js";

const endedBox = document.getElementById("ended");
const endedText = document.getElementById("ended-text");
const restart = document.getElementById("restart");

// null while the program runs, else its exit status.
export let ended = null;

restart.addEventListener("click", startAgain);

function programEnded(status) {
  ended = status;
  keys.stop();
  saves.stop();
  speak();
  const why = status === 130 ? " (stopped with Ctrl+C)" : status === 0 ? "" : " (after a failure)";
  // Said by the live region as it comes, and again as the description of
  // "Start again", which takes the focus.
  endedText.textContent = replay.watching
    ? "The replay has ended" + why + "."
    : "The game has ended" + why + "." + saves.endWord();
  endedBox.classList.add("shown");
  restart.hidden = false;
  hall.ended(replay.watching);
  restart.focus();
}

const host = {
  show: show,
  takeChunk: keys.takeChunk,
  takeBreak: keys.takeBreak,
  wait: function (millis, forKeys) {
    if (isPause(millis, forKeys)) speak();
    return keys.wait(millis, forKeys, saves.hasUpload);
  },
  tone: tone,
  syncSaves: saves.syncSaves,
  ended: programEnded,
  uploadSize: saves.uploadSize,
  takeUpload: saves.takeUpload,
  uploadDone: saves.uploadDone,
  saveUsed: saves.saveUsed,
  replaySize: replay.replaySize,
  takeReplay: replay.takeReplay,
  replaySpeed: replay.replaySpeed,
  replayOver: replay.replayOver,
  replayRefused: replay.replayRefused,
};

// Before the program starts (a step of its preRun): a new build that
// waits takes over first, and the page reloads into it (offline.js).
function holdForNewBuild(program) {
  program.addRunDependency("new-build");
  mayStart.then(function () {
    program.removeRunDependency("new-build");
  });
}

window.Module = {
  klHost: host,
  preRun: [holdForNewBuild, hall.fetchNamedReplay],
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onRuntimeInitialized: function () {
    saves.started();
    const storage = window.Module.klStorage;
    if (!storage.ok) {
      say("This browser does not let the page keep saved games (" + storage.problem +
          "): a save lasts only while the page is open. Download it to keep it.");
    }
  },
  onAbort: function (what) {
    say("The program stopped unexpectedly: " + what);
    programEnded(1);
  },
};
