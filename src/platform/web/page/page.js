// The page around the game: draws the 80x25 grid on a canvas with the VGA
// font, turns keyboard events into the bytes a terminal sends (the program
// decodes them with the terminal's own key decoder), plays the tones through
// WebAudio, and offers the save file for download and upload.
//
// window.kestralombardine is the page's hook for tests and tools:
//   screen()  the 25 rows: {text, cells: [{code, fg, bg, blink}]}, and the cursor
//   tones()   every tone the game started: {hertz, start, duration} in ms on
//             the page's clock (performance.now()), and audioStart, the time
//             on the audio context's clock it was scheduled for (null: silent)
//   ended     null while the program runs, else its exit status
//   audioState  the audio context's state (null before the first key)
//   firstFrame  performance.now() when the first frame was drawn
//   lastKeyAt, lastFrameAt  when the last key event came and the last frame
//             was drawn, for the benchmarks
"use strict";
(function () {
  const ROWS = 25;
  const COLS = 80;
  const CELL_W = 8;
  const CELL_H = 16;
  // How long blinking text and the cursor stay on, then off (VGA's rate).
  const BLINK_MS = 267;
  // At most this many keys wait for the game; a paste is cut to it.
  const MAX_QUEUED = 256;
  // Keys typed this soon after the program ended were meant for the game.
  const END_GRACE_MS = 1000;
  // How long the word that a paste was cut stays, unless a key comes first.
  const CUT_WORD_MS = 5000;
  // The tones kept for tests and tools.
  const MAX_TONE_LOG = 20000;
  // Tones are scheduled this far ahead of the game's clock, so that a late
  // timer does not cut them.
  const AUDIO_LEAD_S = 0.05;
  // The audio context is suspended once no tone has sounded for this long:
  // a running one keeps the audio thread busy with silence.
  const AUDIO_IDLE_MS = 1000;
  const PALETTE = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
  ];
  // Code page 437 to Unicode, for the text of the rows (screen readers, tests).
  const CP437 =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" +
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂" +
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";

  const canvas = document.getElementById("canvas");
  const ctx = canvas.getContext("2d", { alpha: false });
  const screenBox = document.getElementById("screen");
  const keyboard = document.getElementById("keyboard");
  const mirror = document.getElementById("mirror");
  const statusLine = document.getElementById("status");
  const muteButton = document.getElementById("mute");
  const encoder = new TextEncoder();
  const LOADING = statusLine.textContent;

  // ------------------------------------------------------------ the screen
  let cells = new Uint8Array(ROWS * COLS * 4); // code, fg, bg, blink per cell
  let cursor = { row: 1, col: 1, visible: false };
  let shown = false; // the program has shown a grid
  let fontReady = false;
  let atlases = null; // per colour: a canvas of the 256 glyphs in a row
  let fontBits = null;
  let frameRequested = false;
  let blinkOn = true;
  let blinkTimer = 0;
  // What each cell shows now: a key of code, colours and blink state; -1 redraws.
  const drawnKeys = new Int32Array(ROWS * COLS).fill(-1);
  let drawnCursor = -1;
  const mirrorRows = [];
  let firstFrame = null;
  let lastFrameAt = null;
  let lastKeyAt = null;

  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement("div");
    mirror.appendChild(row);
    mirrorRows.push(row);
  }

  function buildAtlases() {
    atlases = PALETTE.map(function (colour) {
      const atlas = document.createElement("canvas");
      atlas.width = 256 * CELL_W;
      atlas.height = CELL_H;
      const actx = atlas.getContext("2d");
      const image = actx.createImageData(atlas.width, atlas.height);
      const r = parseInt(colour.slice(1, 3), 16);
      const g = parseInt(colour.slice(3, 5), 16);
      const b = parseInt(colour.slice(5, 7), 16);
      for (let code = 0; code < 256; ++code) {
        for (let y = 0; y < CELL_H; ++y) {
          const bits = fontBits[code * CELL_H + y];
          for (let x = 0; x < CELL_W; ++x) {
            if (!(bits & (0x80 >> x))) continue;
            const at = (y * atlas.width + code * CELL_W + x) * 4;
            image.data[at] = r;
            image.data[at + 1] = g;
            image.data[at + 2] = b;
            image.data[at + 3] = 255;
          }
        }
      }
      actx.putImageData(image, 0, 0);
      return atlas;
    });
  }

  function requestFrame() {
    if (frameRequested || !fontReady || !shown) return;
    frameRequested = true;
    requestAnimationFrame(draw);
  }

  function draw() {
    frameRequested = false;
    let blinking = false;
    const changedRows = new Set();
    for (let i = 0; i < ROWS * COLS; ++i) {
      const code = cells[i * 4];
      const fg = cells[i * 4 + 1] & 15;
      const bg = cells[i * 4 + 2] & 7;
      // Blinking that cannot be seen (a blank, or ink the colour of the
      // background, which the game uses to erase) needs no timer.
      const blink = cells[i * 4 + 3] !== 0 && code !== 32 && code !== 0 && code !== 255 && fg !== bg;
      if (blink) blinking = true;
      const visible = !blink || blinkOn;
      const key = (visible ? code : 32) | (fg << 8) | (bg << 12) | (blink ? 1 << 16 : 0);
      if (drawnKeys[i] === key && i !== drawnCursor) continue;
      if (drawnKeys[i] !== key) changedRows.add(Math.floor(i / COLS));
      drawnKeys[i] = key;
      const x = (i % COLS) * CELL_W;
      const y = Math.floor(i / COLS) * CELL_H;
      ctx.fillStyle = PALETTE[bg];
      ctx.fillRect(x, y, CELL_W, CELL_H);
      if (visible && code !== 32 && code !== 0 && code !== 255) {
        ctx.drawImage(atlases[fg], code * CELL_W, 0, CELL_W, CELL_H, x, y, CELL_W, CELL_H);
      }
    }
    drawnCursor = -1;
    if (cursor.visible) {
      const i = (cursor.row - 1) * COLS + (cursor.col - 1);
      if (blinkOn && i >= 0 && i < ROWS * COLS) {
        // The VGA cursor: the cell's two bottom scan lines in its colour.
        ctx.fillStyle = PALETTE[cells[i * 4 + 1] & 15];
        ctx.fillRect((i % COLS) * CELL_W, Math.floor(i / COLS) * CELL_H + 14, CELL_W, 2);
      }
      drawnCursor = i;
    }
    // A row written again is read out again: only new text goes in.
    changedRows.forEach(function (r) {
      const text = rowText(r);
      if (mirrorRows[r].textContent !== text) mirrorRows[r].textContent = text;
    });
    lastFrameAt = performance.now();
    if (firstFrame === null) {
      firstFrame = lastFrameAt;
      if (statusLine.textContent === LOADING) say("");
    }
    // Timers run only while something blinks; a still screen costs nothing,
    // and what blinks next starts shown.
    if (!blinking && !cursor.visible && !blinkTimer) blinkOn = true;
    if ((blinking || cursor.visible) && !blinkTimer) {
      blinkTimer = setTimeout(function () {
        blinkTimer = 0;
        blinkOn = !blinkOn;
        requestFrame();
      }, BLINK_MS);
    }
  }

  function rowText(r) {
    let text = "";
    for (let c = 0; c < COLS; ++c) text += CP437[cells[(r * COLS + c) * 4]];
    return text;
  }

  function fit() {
    const box = screenBox.getBoundingClientRect();
    const scale = Math.max(0.25, Math.min(box.width / canvas.width, box.height / canvas.height));
    canvas.style.width = Math.floor(canvas.width * scale) + "px";
    canvas.style.height = Math.floor(canvas.height * scale) + "px";
  }
  // The box changes with the window and with what shows around it (the
  // panel at the end of the program).
  if (typeof ResizeObserver !== "undefined") new ResizeObserver(fit).observe(screenBox);
  window.addEventListener("resize", fit);
  fit();

  fetch("font.bin")
    .then(function (response) {
      if (!response.ok) throw new Error("font.bin: " + response.status);
      return response.arrayBuffer();
    })
    .then(function (buffer) {
      fontBits = new Uint8Array(buffer);
      buildAtlases();
      fontReady = true;
      requestFrame();
    })
    .catch(function (error) {
      say("The font could not be loaded (" + error.message + ").");
    });

  // ------------------------------------------------------------ keys
  const chunks = []; // what the game has not taken yet: {bytes, keys}, one a key or paste
  let queuedKeys = 0;
  let breakPending = false;
  let waiter = null; // {resolve, forKeys, timer}
  let ended = null;
  let endedAt = 0;

  function wake(forKeysOnly) {
    if (!waiter || (forKeysOnly && !waiter.forKeys)) return;
    const w = waiter;
    waiter = null;
    clearTimeout(w.timer);
    w.resolve();
  }

  function queue(text, countAs) {
    if (ended !== null || text.length === 0) return;
    if (queuedKeys + countAs > MAX_QUEUED) return;
    queuedKeys += countAs;
    chunks.push({ bytes: encoder.encode(text), keys: countAs });
    wake(true);
  }

  function sendBreak() {
    if (ended !== null) return;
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
    if (ended !== null || event.ctrlKey || event.metaKey || event.altKey) return false;
    if (event.key === "Backspace" || event.key === "Escape") return true;
    return [...event.key].length === 1 && event.key !== " ";
  }

  // Where the game already has the keys (a phone's keyboard up in its
  // input), they stay there.
  function giveKeysBack() {
    if (!gameHasKeys()) screenBox.focus({ preventScroll: true });
  }

  // A click on a control does not take the focus, so the keys stay with the
  // game; the click itself still presses, opens or toggles.
  document.addEventListener("mousedown", function (event) {
    const control = event.target.closest && event.target.closest("button, summary, label");
    if (control && !screenBox.contains(control)) event.preventDefault();
  });
  document.querySelectorAll("details").forEach(function (details) {
    details.addEventListener("toggle", function () {
      if (document.activeElement === details.querySelector("summary")) giveKeysBack();
    });
  });

  document.addEventListener("keydown", function (event) {
    lastKeyAt = performance.now();
    startAudio();
    if (ended !== null && performance.now() - endedAt < END_GRACE_MS &&
        !event.ctrlKey && !event.metaKey) {
      // An Enter after the last answer does not press "Start again".
      event.preventDefault();
      return;
    }
    if (!gameHasKeys()) {
      if (!forTheGameFromControl(event)) return;
      giveKeysBack();
    }
    if (event.ctrlKey && !event.altKey && !event.metaKey && (event.key === "c" || event.key === "C")) {
      // With text of the page selected, Ctrl+C copies it, as everywhere.
      const selection = window.getSelection();
      if (selection && !selection.isCollapsed && selection.toString() !== "") return;
      event.preventDefault();
      sendBreak();
      return;
    }
    const bytes = bytesFor(event);
    if (bytes === null) return;
    event.preventDefault();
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
    startAudio();
    keyboard.focus({ preventScroll: true });
  });
  // The mouse events a tap or click brings after the pointer's would focus
  // the screen box, taking the focus from the input and a phone's keyboard
  // down with it.
  screenBox.addEventListener("mousedown", function (event) {
    if (event.target !== keyboard) event.preventDefault();
  });

  document.addEventListener("paste", function (event) {
    // None of the page's controls takes text: a paste is for the game.
    if (ended !== null || !event.clipboardData) return;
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
    if (statusLine.textContent === cutWord) say("");
    cutWord = null;
  }

  // ------------------------------------------------------------ sound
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
  function tone(hertz, startMs, durationMs) {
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
    }
    const end = at + durationMs / 1000;
    oscillator.frequency.setValueAtTime(hertz, at);
    gain.gain.setValueAtTime(0.08, at);
    gain.gain.setValueAtTime(0, end);
    entry.audioStart = at;
    lastTone = { endMs: startMs + durationMs, audioEnd: end };
    suspendWhenIdle(end);
  }

  // ------------------------------------------------------------ saves
  const SAVE_NAME = "NAM$.DAT";
  const downloadButton = document.getElementById("download");
  const upload = document.getElementById("upload");
  let pendingUpload = null; // bytes the program has not taken yet
  let saveKept = true; // false once the browser has refused to keep the save

  function say(text) {
    statusLine.textContent = text;
  }

  function storedSaveName() {
    try {
      return Module.FS.readdir("/save").find(function (name) {
        return name.toUpperCase() === SAVE_NAME;
      }) || null;
    } catch (e) {
      return null;
    }
  }

  downloadButton.addEventListener("click", function () {
    const name = storedSaveName();
    if (!name) {
      say("There is no saved game yet: save with 8 and Y.");
    } else {
      const bytes = Module.FS.readFile("/save/" + name);
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = SAVE_NAME;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    }
    giveKeysBack();
  });

  upload.addEventListener("change", function () {
    const file = upload.files && upload.files[0];
    upload.value = "";
    giveKeysBack();
    if (!file) return;
    // More than the game reads is enough to be refused as too large.
    file.slice(0, (1 << 20) + 1).arrayBuffer().then(function (buffer) {
      const bytes = new Uint8Array(buffer);
      if (ended === null) {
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
    const at = Module._malloc(Math.max(bytes.length, 1));
    Module.HEAPU8.set(bytes, at);
    const problem = Module.UTF8ToString(Module._kl_web_store_save(at, bytes.length));
    Module._free(at);
    uploadDone(problem);
  }

  let uploadWord = null; // what the status line says of the last upload

  function uploadDone(problem) {
    if (problem) {
      sayOfUpload("Not loaded: " + problem + ". The stored game is unchanged.");
      return;
    }
    Module.klSyncSaves().then(function (kept) {
      saveKept = kept;
      sayOfUpload(kept ? "Saved game loaded: resume it at the next start."
                       : "Saved game loaded for now, but saving failed: this browser did not keep it.");
    });
  }

  function sayOfUpload(text) {
    say(text);
    uploadWord = text;
  }

  // The game resumes or saves: what was said of an upload no longer holds.
  function saveUsed() {
    if (uploadWord !== null && statusLine.textContent === uploadWord) say("");
    uploadWord = null;
  }

  // ------------------------------------------------------------ the end
  const endedBox = document.getElementById("ended");
  const endedText = document.getElementById("ended-text");
  document.getElementById("restart").addEventListener("click", function () {
    location.reload();
  });

  function programEnded(status) {
    ended = status;
    endedAt = performance.now();
    // An upload that came while the program was busy (keeping its own save)
    // and that it did not wake to take.
    if (pendingUpload) {
      const bytes = pendingUpload;
      pendingUpload = null;
      setTimeout(function () { storeAfterEnd(bytes); }, 0);
    }
    chunks.length = 0;
    queuedKeys = 0;
    const why = status === 130 ? " (stopped with Ctrl+C)" : status === 0 ? "" : " (after a failure)";
    const kept = saveKept || !storedSaveName()
      ? " Your saved game, if any, stays in this browser."
      : " Your saved game was not kept by this browser: download it to keep it.";
    endedText.textContent = "The game has ended" + why + "." + kept;
    endedBox.hidden = false;
    document.getElementById("restart").focus();
  }

  // ------------------------------------------------------------ the program
  const host = {
    show: function (view, row, col, visible) {
      cells = view.slice();
      cursor = { row: row, col: col, visible: visible };
      shown = true;
      requestFrame();
    },
    takeChunk: function (view) {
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
    },
    takeBreak: function () {
      const pending = breakPending;
      breakPending = false;
      return pending;
    },
    wait: function (millis, forKeys) {
      return new Promise(function (resolve) {
        if (breakPending || pendingUpload || (forKeys && chunks.length > 0)) {
          resolve();
          return;
        }
        waiter = { resolve: resolve, forKeys: forKeys, timer: 0 };
        if (millis >= 0) waiter.timer = setTimeout(function () { wake(false); }, millis);
      });
    },
    tone: tone,
    syncSaves: function () {
      return Module.klSyncSaves().then(function (kept) {
        saveKept = kept;
        if (!kept) say("Saving failed: this browser did not keep the saved game. Download it to keep it.");
        return kept;
      });
    },
    ended: programEnded,
    uploadSize: function () {
      return pendingUpload ? pendingUpload.length : -1;
    },
    takeUpload: function (view) {
      view.set(pendingUpload);
      pendingUpload = null;
    },
    uploadDone: uploadDone,
    saveUsed: saveUsed,
  };

  window.Module = {
    klHost: host,
    preRun: [],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      if (!Module.klStorage.ok) {
        say("This browser does not let the page keep saved games (" + Module.klStorage.problem +
            "): a save lasts only while the page is open. Download it to keep it.");
      }
    },
    onAbort: function (what) {
      say("The program stopped unexpectedly: " + what);
      programEnded(1);
    },
  };

  window.kestralombardine = {
    screen: function () {
      const rows = [];
      for (let r = 0; r < ROWS; ++r) {
        const rowCells = [];
        for (let c = 0; c < COLS; ++c) {
          const i = (r * COLS + c) * 4;
          rowCells.push({ code: cells[i], fg: cells[i + 1], bg: cells[i + 2], blink: cells[i + 3] !== 0 });
        }
        rows.push({ text: rowText(r), cells: rowCells });
      }
      return { rows: rows, cursor: Object.assign({}, cursor) };
    },
    tones: function () { return toneLog.slice(); },
    get ended() { return ended; },
    get firstFrame() { return firstFrame; },
    // When the last key came and the last frame was drawn (performance.now()).
    get lastKeyAt() { return lastKeyAt; },
    get lastFrameAt() { return lastFrameAt; },
    get blinkOn() { return blinkOn; },
    // The audio context's state: null before the first key, "suspended"
    // while no tone sounds, else "running".
    get audioState() { return audio ? audio.state : null; },
  };

  screenBox.focus({ preventScroll: true });
})();
