// The saved progress in the browser: the store's folder is emscripten's
// IDBFS, a file system in memory that is copied to IndexedDB on request.
// The page's script (web/pre.js) mounts it and fills it from IndexedDB
// before the game starts, copies it back when the page is hidden or closed,
// and coalesces requests (one copy at a time; a request during a copy runs
// one more after it). What a closed tab can lose: docs/web.md.
#pragma once

namespace ss::web {

// Where the store lives in the web build (a mounted IDBFS folder).
inline constexpr const char* kSaveDir = "/save/";

// Asks for the save folder to be copied to IndexedDB (asynchronous; the
// store's commit observer calls it after every commit).
void request_save_sync();

}  // namespace ss::web
