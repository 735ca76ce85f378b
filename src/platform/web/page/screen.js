// The screen: the 80x25 grid the program shows, drawn on a canvas with the
// VGA font (one atlas of the 256 glyphs per colour), blinking at VGA's rate,
// fitted to the window. Its text is there for the screen reader's words.
// Only the cells that change are drawn again; a still screen costs nothing,
// and the blinking cursor (a bar over the canvas) draws nothing else.
import { LOADING, say, saying } from "./status.js";

export const ROWS = 25;
export const COLS = 80;
const CELL_W = 8;
const CELL_H = 16;
// How long blinking text and the cursor stay on, then off (VGA's rate).
const BLINK_MS = 267;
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
const frame = document.getElementById("frame");
const cursorBar = document.getElementById("cursor");
const ctx = canvas.getContext("2d", { alpha: false });

let cells = new Uint8Array(ROWS * COLS * 4); // code, fg, bg, blink per cell
let cursor = { row: 1, col: 1, visible: false };
let shown = false; // the program has shown a grid
let fontReady = false;
let atlases = null; // per colour: a canvas of the 256 glyphs in a row
let fontBits = null;
let frameRequested = false;
let blinkTimer = 0;
// What each cell shows now: a key of code, colours and blink state; -1 redraws.
const drawnKeys = new Int32Array(ROWS * COLS).fill(-1);
let cursorCell = -1; // where the cursor bar is, -1 when it shows nowhere

// Whether blinking things show now; when the first frame and the last one
// were drawn (performance.now()).
export let blinkOn = true;
export let firstFrame = null;
export let lastFrameAt = null;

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

function drawCell(i, visible) {
  const code = cells[i * 4];
  const x = (i % COLS) * CELL_W;
  const y = Math.floor(i / COLS) * CELL_H;
  ctx.fillStyle = PALETTE[cells[i * 4 + 2] & 7];
  ctx.fillRect(x, y, CELL_W, CELL_H);
  if (visible && code !== 32 && code !== 0 && code !== 255) {
    ctx.drawImage(atlases[cells[i * 4 + 1] & 15], code * CELL_W, 0, CELL_W, CELL_H, x, y, CELL_W, CELL_H);
  }
}

// The VGA cursor, when it shows: the cell's two bottom scan lines in its
// colour, on while blinking things are.
function placeCursor() {
  const i = cursor.visible ? (cursor.row - 1) * COLS + (cursor.col - 1) : -1;
  const cell = i >= 0 && i < ROWS * COLS ? i : -1;
  if (cell !== cursorCell) {
    cursorCell = cell;
    if (cell >= 0) {
      cursorBar.style.left = (cell % COLS) * 100 / COLS + "%";
      cursorBar.style.top = (Math.floor(cell / COLS) * CELL_H + 14) * 100 / (ROWS * CELL_H) + "%";
    }
  }
  if (cell >= 0) cursorBar.style.backgroundColor = PALETTE[cells[cell * 4 + 1] & 15];
  cursorBar.style.visibility = cell >= 0 && blinkOn ? "visible" : "hidden";
}

// Whether the last frame held blinking text that shows.
let textBlinks = false;

function draw() {
  frameRequested = false;
  let blinking = false;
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
    if (drawnKeys[i] === key) continue;
    drawnKeys[i] = key;
    drawCell(i, visible);
  }
  placeCursor();
  textBlinks = blinking;
  lastFrameAt = performance.now();
  if (firstFrame === null) {
    firstFrame = lastFrameAt;
    if (saying(LOADING)) say("");
  }
  // Timers run only while something blinks; a still screen costs nothing,
  // and what blinks next starts shown.
  if (!blinking && !cursor.visible && !blinkTimer) blinkOn = true;
  if ((blinking || cursor.visible) && !blinkTimer) blinkTimer = setTimeout(blink, BLINK_MS);
}

// Each turn of the blink: the whole screen is looked over when text
// blinks; when only the cursor does (the game waits at a typed line), the
// cursor's bar alone turns on or off, and nothing else runs until the next
// turn.
function blink() {
  blinkTimer = 0;
  blinkOn = !blinkOn;
  if (textBlinks || frameRequested || cursorCell < 0) {
    requestFrame();
    return;
  }
  cursorBar.style.visibility = blinkOn ? "visible" : "hidden";
  blinkTimer = setTimeout(blink, BLINK_MS);
}

function rowText(r) {
  let text = "";
  for (let c = 0; c < COLS; ++c) text += CP437[cells[(r * COLS + c) * 4]];
  return text;
}

// The program's grid: four bytes a cell (code, ink, paper, blink), and the
// cursor, 1-based.
export function show(view, row, col, visible) {
  cells = view.slice();
  cursor = { row: row, col: col, visible: visible };
  shown = true;
  requestFrame();
}

// The rows' text, in Unicode.
export function textRows() {
  const rows = [];
  for (let r = 0; r < ROWS; ++r) rows.push(rowText(r));
  return rows;
}

// The grid as the player sees it: each row's text and cells, and the cursor.
export function snapshot() {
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
}

// The screen as large as fits: the style sheet lays the canvas out at the
// largest 8:5 size in whole pixels that its box holds, from the first frame
// on. A whole number of the display's pixels to each font pixel keeps every
// pixel column the same width and the double lines even; it is taken when
// it keeps this much of the size that fits, by scaling the canvas down (a
// transform, which moves nothing else). Below that (1280x800: 1x of a
// possible 1.85x) the screen keeps its size and is smoothed, so that no
// column comes out twice as wide as the next.
const CRISP_SHARE = 0.8;
function fit() {
  const width = frame.offsetWidth;
  if (width === 0) return;
  const ratio = window.devicePixelRatio || 1;
  const scale = width / canvas.width;
  const whole = Math.floor(scale * ratio);
  const crisp = whole >= 1 && whole / ratio >= CRISP_SHARE * scale;
  frame.style.transform = crisp ? "scale(" + (canvas.width * whole / ratio) / width + ")" : "";
  canvas.style.imageRendering = crisp ? "pixelated" : "auto";
}
// The box changes with the window and with what shows around it (the
// panel at the end of the program).
if (typeof ResizeObserver !== "undefined") new ResizeObserver(fit).observe(frame);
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
