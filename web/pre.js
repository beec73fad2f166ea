// Runs inside the game's module before it starts (emcc --pre-js).
//
// Saved progress: /save is IDBFS. Before main() it is filled from IndexedDB;
// afterwards every sync request copies it back. Copies never overlap: a
// request during a copy runs one more copy when it ends, so the newest
// commit always reaches IndexedDB. The page being hidden or closed asks for
// a copy too (a closed tab may still lose a commit of its last moment, see
// docs/web.md).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('slidestack-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('slidestack: could not read the saved progress from IndexedDB: ' + err);
    removeRunDependency('slidestack-saves');
  });
});

Module.slidestackSaves = {
  busy: false,
  again: false,
  copies: 0,     // finished copies to IndexedDB
  failures: 0,
  sync: function (why) {
    const s = Module.slidestackSaves;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    FS.syncfs(false, function (err) {
      s.busy = false;
      if (err) { s.failures++; console.warn('slidestack: could not copy the saved progress to IndexedDB (' + why + '): ' + err); }
      else s.copies++;
      if (s.again) { s.again = false; s.sync('pending'); }
    });
  },
};

// Hidden: the game folds its journal into the store's file and pauses its
// audio (slidestack_page_hidden), then the folder is copied. Shown again:
// the audio goes on.
//
// No navigation may leave an IndexedDB transaction open: a browser that
// keeps the page in its back/forward cache freezes it with the transaction
// open, and every later transaction on the store (a new page of the game
// reading its saves) waits for it for good. So the copy on hiding starts
// one task later: when the page is hidden because it is being left, the
// page is frozen (or gone) before that task runs, and the copy runs when it
// is shown again; when it is only hidden (another tab, the home screen) the
// copy runs at once. Leaving for good (pagehide, not kept in the cache)
// copies right away: the page is going, nothing is left open.
document.addEventListener('visibilitychange', function () {
  const hidden = document.visibilityState === 'hidden';
  if (Module.calledRun && Module._slidestack_page_hidden) Module._slidestack_page_hidden(hidden ? 1 : 0);
  if (hidden) setTimeout(function () { Module.slidestackSaves.sync('hidden'); }, 0);
});
window.addEventListener('pagehide', function (e) { if (!e.persisted) Module.slidestackSaves.sync('pagehide'); });

// The game's audio context: state() is "suspended", "running" or "none";
// suspend() puts it back to how a browser starts it before any gesture
// (headless browsers may allow audio at once), for the browser test.
Module.slidestackAudio = {
  context: function () {
    return typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx ? AL.currentCtx.audioCtx : null;
  },
  state: function () { const c = Module.slidestackAudio.context(); return c ? c.state : 'none'; },
  suspend: function () { const c = Module.slidestackAudio.context(); return c ? c.suspend() : Promise.resolve(); },
};

// Browsers start audio only after a user gesture: resume the OpenAL
// (Web Audio) context on the first touch, click or key.
(function () {
  const events = ['touchstart', 'touchend', 'mousedown', 'keydown'];
  function resume() {
    let pending = false;
    if (typeof AL !== 'undefined' && AL.contexts) {
      for (const id in AL.contexts) {
        const c = AL.contexts[id];
        if (c && c.audioCtx && c.audioCtx.state !== 'running') {
          c.audioCtx.resume();
          pending = true;
        }
      }
    }
    if (!pending && typeof AL !== 'undefined' && AL.currentCtx) {
      for (const e of events) window.removeEventListener(e, resume, true);
    }
  }
  for (const e of events) window.addEventListener(e, resume, true);
})();

// Where each finger went up on the canvas, for the game's window
// (engine/web/touch_release.h): SDL takes a finger's release at its last
// move, and a flick whose moves the browser merged away would end where it
// started. [identifier, x, y] with x and y fractions of the canvas's CSS
// size, as SDL reports fingers; the window takes them with their SDL
// events and forgets those it has not taken within three frames.
Module.slidestackTouchUps = [];
(function () {
  function up(e) {
    const c = Module.canvas;
    if (!c || e.target !== c) return;
    const r = c.getBoundingClientRect();
    if (!(r.width > 0 && r.height > 0)) return;
    const ups = Module.slidestackTouchUps || (Module.slidestackTouchUps = []);
    for (let i = 0; i < e.changedTouches.length; i++) {
      const t = e.changedTouches[i];
      if (ups.length >= 64) ups.shift();
      ups.push([t.identifier, (t.clientX - r.left) / r.width, (t.clientY - r.top) / r.height]);
    }
  }
  // On the window, before any listener of the canvas: touches on the
  // canvas are its own whatever the order the page and SDL listen in.
  window.addEventListener('touchend', up, { capture: true, passive: true });
  window.addEventListener('touchcancel', up, { capture: true, passive: true });
})();
