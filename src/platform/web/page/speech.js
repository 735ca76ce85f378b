// What a screen reader says: the words a sighted player reads, not the
// grid. The rows are cut at the boxes' double lines into pieces; a piece
// belongs to the box whose top corner is above its left line, so that side
// by side boxes are read one after the other. Box lines, pictures and
// filler ("####", a ship drawn in blocks) are left out. At each pause of the
// program (a key to wait for, or a long pause to read in), the pieces that
// changed since the last time are said, box by box, after the box's title:
// the memo's text and the question, the values that changed by name, the
// port list once.
import { COLS, ROWS, textRows } from "./screen.js";

// A pause this long is meant for reading; shorter ones animate.
const READING_PAUSE_MS = 500;
// A line that grew by this much or less was typed into: the key's echo.
const TYPED = 2;
// Lines that end a piece and the box around it (they hold a double
// vertical line), and the box's top corners and tees.
const EDGES = "║╟╢╠╣╬╫╔╗╚╝╓╖╙╜╦╩╥╨";
const UP = "║╟╢╠╣╬╫│├┤┼";
const CORNERS = "╔╓┌╒";
const TEES = "╦╤┬╥";
const TITLE_RULES = "╟╠├╞";
// Everything drawn rather than written: box lines, shades, blocks.
const DRAWN = /[\u2500-\u259f\u25a0]/g;

const mirror = document.getElementById("mirror");
let said = new Map(); // "row:col" -> the text of that piece when last said

// The box a piece belongs to, named by its top left corner; null outside boxes.
function boxOf(rows, row, col) {
  for (let r = row; r >= 0; --r) {
    const c = rows[r][col];
    if (CORNERS.includes(c)) return { row: r, col: col };
    if (TEES.includes(c)) {
      let left = col;
      while (left > 0 && !CORNERS.includes(rows[r][left])) --left;
      return { row: r, col: left };
    }
    if (!UP.includes(c)) return null;
  }
  return null;
}

// A piece as it is said: no drawing, "$ 400" as "$400", the wide gaps of
// the columns closed, and a comma between a value and the next name (not
// after the number a piece starts with: "1 HONGKONG").
function words(text) {
  return text.replace(DRAWN, " ").replace(/\$ +/g, "$").trim()
    .replace(/ {2,}/g, " ")
    .replace(/(\d) (?=[A-Z]{2})/g, (all, digit, at) => digit + (at > 0 ? ", " : " "));
}

// Filler: no word of two letters and no digit ("####", "o   o   o").
function isFiller(text) {
  return !/[A-Za-z]{2}|\d/.test(text);
}

// Every piece of the screen: {key, row, col, box, text}.
function pieces(rows) {
  const out = [];
  for (let r = 0; r < ROWS; ++r) {
    const line = rows[r];
    let start = 0;
    for (let c = 0; c <= COLS; ++c) {
      if (c < COLS && !EDGES.includes(line[c])) continue;
      const text = words(line.slice(start, c));
      if (text !== "" && !isFiller(text)) {
        const box = start > 0 ? boxOf(rows, r, start - 1) : null;
        out.push({ key: r + ":" + start, row: r, col: start, box: box, text: text });
      }
      start = c + 1;
    }
  }
  return out;
}

// Lines of one box joined as read: a wrapped line goes on with a space,
// separate lines with a comma.
function join(lines) {
  let text = "";
  for (const line of lines) {
    if (text === "") text = line;
    else if (/[.,;:!?]$/.test(text) || /^[a-z]/.test(line)) text += " " + line;
    else text += ", " + line;
  }
  return text;
}

// A box's title: its first row, alone in the box, with a rule under it (or
// ending with ":").
function titleOf(rows, box, first, all) {
  if (!box || !first || first.row !== box.row + 1) return null;
  if (all.some((p) => p !== first && p.row === first.row && p.box && p.box.row === box.row &&
                      p.box.col === box.col)) {
    return null;
  }
  const under = rows[first.row + 1] && rows[first.row + 1][box.col];
  return TITLE_RULES.includes(under) || /:$/.test(first.text) ? first : null;
}

// Says what changed since the last time.
export function speak() {
  const rows = textRows();
  const now = pieces(rows);
  const changed = now.filter((p) => said.get(p.key) !== p.text);
  const before = said;
  said = new Map(now.map((p) => [p.key, p.text]));
  if (changed.length === 0) return;
  if (changed.length === 1 && before.has(changed[0].key)) {
    // A key typed into a line: the new letter, not the whole line again
    // (and none for a letter taken back).
    const old = before.get(changed[0].key);
    const text = changed[0].text;
    if (text.startsWith(old) && text.length - old.length <= TYPED) {
      say([text.slice(old.length).trim()].filter((t) => t !== ""));
      return;
    }
    if (old.startsWith(text) && old.length - text.length <= TYPED) return;
  }
  const boxes = new Map();
  for (const p of changed) {
    const id = p.box ? p.box.row + ":" + p.box.col : "free";
    if (!boxes.has(id)) boxes.set(id, { box: p.box, lines: [] });
    boxes.get(id).lines.push(p);
  }
  const order = [...boxes.values()].sort((a, b) =>
    a.box === null ? -1 : b.box === null ? 1 : a.box.row - b.box.row || a.box.col - b.box.col);
  say(order.map(function (group) {
    const first = now.find((p) => p.box && group.box &&
                                 p.box.row === group.box.row && p.box.col === group.box.col);
    const title = titleOf(rows, group.box, first, now);
    const lines = group.lines.filter((p) => !title || p.key !== title.key).map((p) => p.text);
    if (!title) return join(lines);
    if (lines.length === 0) return title.text;
    return title.text.replace(/:?$/, ": ") + join(lines);
  }));
}

function say(paragraphs) {
  if (paragraphs.length === 0) return;
  mirror.replaceChildren(...paragraphs.map(function (text) {
    const p = document.createElement("p");
    p.textContent = text;
    return p;
  }));
}

// Whether the program's wait is one to speak at.
export function isPause(millis, forKeys) {
  return forKeys || millis < 0 || millis >= READING_PAUSE_MS;
}
