// The line beside the page's buttons where the page itself speaks: the game
// loading, a paste cut short, what became of an upload, a save the browser
// did not keep. Only the latest word shows.
const line = document.getElementById("status");

// What the line says until the first frame is drawn.
export const LOADING = line.textContent;

export function say(text) {
  line.textContent = text;
}

// Whether the line still says this (a word is cleared only by what set it).
export function saying(text) {
  return line.textContent === text;
}
