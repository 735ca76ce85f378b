// The page around the game, in modules by job, loaded by the browser as they
// are (no bundler):
//   status.js  the status line beside the buttons
//   screen.js  the grid on a canvas with the VGA font
//   speech.js  what a screen reader says of it
//   keys.js    keyboard, paste and a phone's keyboard, queued for the program
//   sound.js   the tones through WebAudio, and the Mute button
//   saves.js   the saved game: download and upload
//   replay.js  the games recorded: download, and playing a loaded one
//   offline.js the service worker, and "Start again"
//   hall.js    the hall of fame that serves the page: submitting a game, and
//              the replay its "watch" links name
//   host.js    window.Module: the calls the program makes into the page, and
//              the panel at its end
//   hook.js    window.kestralombardine, for tests and tools
// The program's own script comes after this one (index.html defers both, so
// they run in order): window.Module is set by then.
import "./screen.js";
import "./speech.js";
import "./keys.js";
import "./sound.js";
import "./saves.js";
import "./replay.js";
import "./offline.js";
import "./hall.js";
import "./host.js";
import "./hook.js";

// The page gives the screen the keys at once; the outline that shows where
// the keys go is for the player's own moves, from the first one away on.
const screenBox = document.getElementById("screen");
screenBox.classList.add("quiet");
screenBox.addEventListener("blur", function () {
  screenBox.classList.remove("quiet");
}, { once: true });
screenBox.focus({ preventScroll: true });
