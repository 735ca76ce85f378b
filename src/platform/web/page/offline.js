// Offline and installed: the service worker (sw.js) keeps the page's files
// after the first visit, registered once the page has loaded so that it
// does not hold up the first frame. "Start again" reloads the page from
// them, without the network; when a new build's worker waits, it takes over
// then, between two games.
const TAKE_OVER_MS = 3000;

if ("serviceWorker" in navigator) {
  window.addEventListener("load", function () {
    navigator.serviceWorker.register("sw.js").catch(function () {
      // Not kept for offline; the page works as before.
    });
  });
}

export function startAgain() {
  const workers = "serviceWorker" in navigator ? navigator.serviceWorker : null;
  if (!workers || !workers.controller) {
    location.reload();
    return;
  }
  workers.getRegistration().then(function (registration) {
    if (!registration || !registration.waiting) {
      location.reload();
      return;
    }
    let reloaded = false;
    const reload = function () {
      if (reloaded) return;
      reloaded = true;
      location.reload();
    };
    workers.addEventListener("controllerchange", reload);
    setTimeout(reload, TAKE_OVER_MS);
    registration.waiting.postMessage("take over");
  }, function () {
    location.reload();
  });
}
