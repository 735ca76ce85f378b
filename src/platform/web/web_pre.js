// Runs inside the program's module before it starts: the save folder is
// IndexedDB (through Emscripten's IDBFS), read in before main runs. When the
// browser refuses its storage the game still runs, its saves kept in memory
// only, and the page says so.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/save");
  FS.chdir("/save");
  Module.klStorage = { ok: true, problem: "" };
  try {
    FS.mount(IDBFS, {}, "/save");
  } catch (e) {
    Module.klStorage = { ok: false, problem: String(e) };
    return;
  }
  addRunDependency("kl-save-folder");
  let done = false;
  const finish = function (error) {
    if (done) return;
    done = true;
    if (error) Module.klStorage = { ok: false, problem: String(error && error.message || error) };
    removeRunDependency("kl-save-folder");
  };
  try {
    FS.syncfs(true, finish);
  } catch (e) {
    finish(e);
  }
});
// Writes the save folder out to IndexedDB; resolves true when it is kept.
Module.klSyncSaves = function () {
  return new Promise(function (resolve) {
    if (!Module.klStorage.ok) {
      resolve(false);
      return;
    }
    try {
      FS.syncfs(false, function (error) {
        resolve(!error);
      });
    } catch (e) {
      resolve(false);
    }
  });
};
