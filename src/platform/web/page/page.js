// The page around the game, in modules by job, loaded by the browser as they
// are (no bundler):
//   status.js  the status line beside the buttons
//   screen.js  the grid on a canvas with the VGA font, and the text mirror
//   keys.js    keyboard, paste and a phone's keyboard, queued for the program
//   sound.js   the tones through WebAudio, and the Mute button
//   saves.js   the saved game: download and upload
//   replay.js  the games recorded: download, and playing a loaded one
//   host.js    window.Module: the calls the program makes into the page, and
//              the panel at its end
//   hook.js    window.kestralombardine, for tests and tools
// The program's own script comes after this one (index.html defers both, so
// they run in order): window.Module is set by then.
import "./screen.js";
import "./keys.js";
import "./sound.js";
import "./saves.js";
import "./replay.js";
import "./host.js";
import "./hook.js";

document.getElementById("screen").focus({ preventScroll: true });
