// Offline and installed: the service worker (sw.js) keeps the page's files
// after the first visit, registered once the page has loaded so that it
// does not hold up the first frame. A new build's worker, fetched in the
// background at a visit, waits while a game is under way; it takes over
// when none is: at the next start of the page (a reload, or the page opened
// again), before the program starts, and at "Start again". Either way the
// page reloads from the new build's files, without the network.
import { watching } from "./replay.js";

// A worker that has not taken over after this long (a machine hard at
// work) is given up for this start.
const TAKE_OVER_MS = 10000;
// A start that tried to take a new build and came back with it still
// waiting (it would not take over) starts as it is for this long.
const RETRY_MS = 30000;
const TRIED = "kestralombardine-took-over";

const workers = "serviceWorker" in navigator ? navigator.serviceWorker : null;

if (workers) {
  window.addEventListener("load", function () {
    workers.register("sw.js").catch(function () {
      // Not kept for offline; the page works as before.
    });
  });
}

// Has the waiting worker take over, then reloads the page (after a while
// even if it did not).
function takeOver(waiting) {
  let reloaded = false;
  const reload = function () {
    if (reloaded) return;
    reloaded = true;
    location.reload();
  };
  workers.addEventListener("controllerchange", reload);
  setTimeout(reload, TAKE_OVER_MS);
  waiting.postMessage("take over");
}

function triedLately() {
  try {
    const at = Number(sessionStorage.getItem(TRIED));
    sessionStorage.setItem(TRIED, String(Date.now()));
    return at > 0 && Date.now() - at < RETRY_MS;
  } catch (e) {
    return true; // no storage for the tab: not tried, rather than tried again and again
  }
}

// Resolves when the program may start: at once, unless a new build waits
// (and no replay is to be watched, which lives only in this page), when
// the page reloads into it instead and this never resolves.
export const mayStart = !workers || !workers.controller || watching ? Promise.resolve()
  : workers.getRegistration().then(function (registration) {
    if (!registration || !registration.waiting || triedLately()) return undefined;
    takeOver(registration.waiting);
    return new Promise(function () {});
  }).catch(function () {
    return undefined;
  });

export function startAgain() {
  if (!workers || !workers.controller) {
    location.reload();
    return;
  }
  workers.getRegistration().then(function (registration) {
    if (!registration || !registration.waiting) {
      location.reload();
      return;
    }
    takeOver(registration.waiting);
  }, function () {
    location.reload();
  });
}
