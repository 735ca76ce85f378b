// window.kestralombardine, the page's hook for tests and tools:
//   screen()  the 25 rows: {text, cells: [{code, fg, bg, blink}]}, and the cursor
//   tones()   every tone the game started: {hertz, start, duration} in ms on
//             the page's clock (performance.now()), and audioStart, the time
//             on the audio context's clock it was scheduled for (null: silent)
//   ended     null while the program runs, else its exit status
//   audioState  the audio context's state (null before the first key)
//   firstFrame  performance.now() when the first frame was drawn
//   lastKeyAt, lastFrameAt  when the last key event came and the last frame
//             was drawn, for the benchmarks
//   blinkOn   whether blinking text shows now
import { ended } from "./host.js";
import { lastKeyAt } from "./keys.js";
import { blinkOn, firstFrame, lastFrameAt, snapshot } from "./screen.js";
import { audioState, tones } from "./sound.js";

window.kestralombardine = {
  screen: snapshot,
  tones: tones,
  get ended() { return ended; },
  get firstFrame() { return firstFrame; },
  get lastKeyAt() { return lastKeyAt; },
  get lastFrameAt() { return lastFrameAt; },
  get blinkOn() { return blinkOn; },
  get audioState() { return audioState(); },
};
