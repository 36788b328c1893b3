// The game's set-up in a page, run before main (linked in with --pre-js, so FS and IDBFS are in
// scope). The page (index.html) has set Module.arguments, the canvas and the console output.

// Saved data: the data directory /data is the page's IndexedDB store, copied into memory before
// main runs. Every atomic write (and the local board's commits) copies it back
// (Module.miroPersistData, called by the game); so does the page being hidden or left.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('miro-data');
  FS.syncfs(true, function (error) {
    // A store that cannot be opened (a private window, no space) leaves the game with an empty
    // data directory in memory: it plays, and says so.
    if (error) console.warn('miro-run: the saved data could not be read (' + error + '); nothing will be kept');
    removeRunDependency('miro-data');
  });
});

Module.miroPersistData = (function () {
  var copying = false;
  var again = false;
  function copy() {
    copying = true;
    FS.syncfs(false, function (error) {
      if (error) console.warn('miro-run: the saved data could not be written (' + error + ')');
      copying = false;
      if (again) {
        again = false;
        copy();
      }
    });
  }
  return function () {
    if (copying) again = true;
    else copy();
  };
})();

addEventListener('pagehide', function () { Module.miroPersistData(); });
document.addEventListener('visibilitychange', function () {
  if (document.hidden) Module.miroPersistData();
});

// The page hidden: its frames stop, so the game only sees it at the first frame back (and
// pauses then, as on a focus loss: Module.miroWasHidden); the sound is stopped at once and comes
// back with the page.
document.addEventListener('visibilitychange', function () {
  if (document.hidden) Module.miroWasHidden = true;
  var sdl = Module.SDL2;
  var context = sdl && sdl.audioContext;
  if (!context) return;
  if (document.hidden) context.suspend();
  else context.resume();
});
