// The saved game: NAM$.DAT lives in the program's save folder, which the
// program keeps in IndexedDB. "Download save" gives the file as it is;
// "Load save" hands a file to the program, which checks it as it would its
// own (or, once it has ended, to its store function). The status line says
// what became of it.
import { giveKeysBack, wake } from "./keys.js";
import { say, saying } from "./status.js";

const SAVE_NAME = "NAM$.DAT";
const downloadButton = document.getElementById("download");
const upload = document.getElementById("upload");
let pendingUpload = null; // bytes the program has not taken yet
let uploadName = SAVE_NAME; // the name of the file chosen last
let atStart = null; // the saved game as the page found it, as text
let running = true; // the program runs and takes uploads itself
let saveKept = true; // false once the browser has refused to keep the save
let uploadWord = null; // what the status line says of the last upload

function storedSave() {
  const name = storedSaveName();
  return name ? new TextDecoder("latin1").decode(window.Module.FS.readFile("/save/" + name)) : null;
}

function storedSaveName() {
  try {
    return window.Module.FS.readdir("/save").find(function (name) {
      return name.toUpperCase() === SAVE_NAME;
    }) || null;
  } catch (e) {
    return null;
  }
}

// Hands the bytes to the browser as a download of that name.
export function downloadBytes(bytes, name, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
}

downloadButton.addEventListener("click", function () {
  const name = storedSaveName();
  if (!name) {
    say("There is no saved game yet: save with 8 and Y.");
  } else {
    downloadBytes(window.Module.FS.readFile("/save/" + name), SAVE_NAME, "application/octet-stream");
  }
  giveKeysBack();
});

// A real button, reached and pressed by keyboard too, for the file input.
document.getElementById("load").addEventListener("click", function () {
  upload.click();
});

upload.addEventListener("change", function () {
  const file = upload.files && upload.files[0];
  upload.value = "";
  giveKeysBack();
  if (!file) return;
  uploadName = file.name;
  // More than the game reads is enough to be refused as too large.
  file.slice(0, (1 << 20) + 1).arrayBuffer().then(function (buffer) {
    const bytes = new Uint8Array(buffer);
    if (running) {
      // The program takes it at its next wake: it may not be entered
      // while it sleeps.
      pendingUpload = bytes;
      wake(false);
      return;
    }
    storeAfterEnd(bytes);
  }).catch(function (error) {
    say("The file could not be read (" + error.message + ").");
  });
});

// Once the program has ended, the page stores an upload itself.
function storeAfterEnd(bytes) {
  const program = window.Module;
  const at = program._malloc(Math.max(bytes.length, 1));
  program.HEAPU8.set(bytes, at);
  const problem = program.UTF8ToString(program._kl_web_store_save(at, bytes.length));
  program._free(at);
  uploadDone(problem);
}

function sayOfUpload(text) {
  say(text);
  uploadWord = text;
}

// What the program made of an upload: empty, it is stored; else why not.
export function uploadDone(problem) {
  if (problem) {
    // The program speaks of the file as the save; the player chose it by
    // its own name.
    if (uploadName.toUpperCase() !== SAVE_NAME) problem = problem.split(SAVE_NAME).join(uploadName);
    sayOfUpload("Not loaded: " + problem + ". The stored game is unchanged.");
    return;
  }
  window.Module.klSyncSaves().then(function (kept) {
    saveKept = kept;
    sayOfUpload(kept ? "Saved game loaded: resume it at the next start."
                     : "Saved game loaded for now, but saving failed: this browser did not keep it.");
  });
}

// The game resumes or saves: what was said of an upload no longer holds.
export function saveUsed() {
  if (uploadWord !== null && saying(uploadWord)) say("");
  uploadWord = null;
}

// Writes the save folder out to the browser's storage; resolves to whether
// the browser kept it.
export function syncSaves() {
  return window.Module.klSyncSaves().then(function (kept) {
    saveKept = kept;
    if (!kept) say("Saving failed: this browser did not keep the saved game. Download it to keep it.");
    return kept;
  });
}

export function hasUpload() {
  return pendingUpload !== null;
}

export function uploadSize() {
  return pendingUpload ? pendingUpload.length : -1;
}

export function takeUpload(view) {
  view.set(pendingUpload);
  pendingUpload = null;
}

// The program has ended: an upload that came while it was busy (keeping its
// own save) and that it did not wake to take is stored now, and the next
// ones as they come.
export function stop() {
  running = false;
  if (pendingUpload) {
    const bytes = pendingUpload;
    pendingUpload = null;
    setTimeout(function () { storeAfterEnd(bytes); }, 0);
  }
}

// Notes the saved game the page opened with, once the save folder is read.
export function started() {
  atStart = storedSave();
}

// What the end panel says of the saved game.
export function endWord() {
  const now = storedSave();
  if (now === null) return " There is no saved game in this browser.";
  if (!saveKept) return " Your saved game was not kept by this browser: download it to keep it.";
  return now !== atStart ? " Your game was saved just now and stays in this browser."
                         : " Your saved game from before stays in this browser.";
}
