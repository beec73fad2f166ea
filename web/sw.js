// The game's offline copy: a service worker that keeps one build's files
// in one cache, named by the build (web/stamp_build.py writes the name and
// every file's SHA-256 here when the build is made).
//
// - Install: every file of the build is fetched (revalidated, never a stale
//   HTTP-cache copy), checked against its SHA-256 and only then kept, so a
//   cache never holds two builds' files. It then waits; the page tells it to
//   take over once the page has loaded (no page is left half old, half new).
// - Activate: every other build's cache is deleted and open pages are taken.
// - Fetch: the page (index.html, any query) from the network when it
//   answers within a few seconds, else from the cache; the game's files
//   from the cache. The page asks for its files as NAME?v=BUILD: a page of
//   another build (a newer one from the network) gets them from the network.
'use strict';

const BUILD = '@BUILD@';
const FILES = '@FILES@';
const CACHE = 'slidestack-' + BUILD;
const PAGE_TIMEOUT_MS = 4000;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), function (b) { return b.toString(16).padStart(2, '0'); }).join('');
}

self.addEventListener('install', function (event) {
  event.waitUntil((async function () {
    const names = Object.keys(FILES);
    const answers = await Promise.all(names.map(async function (name) {
      // The game's files as the page asks for them, so the browser's copy
      // of the page's own download answers (revalidated) on a first visit.
      const url = name.startsWith('slidestack.') ? name + '?v=' + BUILD : name;
      const r = await fetch(new Request(url, { cache: 'no-cache' }));
      if (!r.ok) throw new Error(name + ': HTTP ' + r.status);
      const digest = hex(await crypto.subtle.digest('SHA-256', await r.clone().arrayBuffer()));
      if (digest !== FILES[name]) throw new Error(name + ' is not of build ' + BUILD + ' (a deploy under way?)');
      return r;
    }));
    const cache = await caches.open(CACHE);
    await Promise.all(names.map(function (name, i) { return cache.put(name, answers[i]); }));
  })());
});

self.addEventListener('activate', function (event) {
  event.waitUntil((async function () {
    for (const key of await caches.keys())
      if (key.startsWith('slidestack-') && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('message', function (event) {
  if (event.data === 'activate') self.skipWaiting();
  else if (event.data === 'build' && event.ports[0]) event.ports[0].postMessage(BUILD);
});

function fromCache(name) {
  return caches.open(CACHE).then(function (c) { return c.match(name); });
}

function pageFromNetwork(request) {
  return new Promise(function (resolve, reject) {
    const timer = setTimeout(function () { reject(new Error('no answer')); }, PAGE_TIMEOUT_MS);
    fetch(request).then(function (r) {
      clearTimeout(timer);
      r.ok ? resolve(r) : reject(new Error('HTTP ' + r.status));
    }, function (e) { clearTimeout(timer); reject(e); });
  });
}

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!(name in FILES)) return;
  if (name === 'index.html') {
    event.respondWith(pageFromNetwork(request).catch(function () {
      return fromCache('index.html').then(function (hit) { return hit || fetch(request); });
    }));
    return;
  }
  const version = url.searchParams.get('v');
  if (version !== null && version !== BUILD) return;
  event.respondWith(fromCache(name).then(function (hit) { return hit || fetch(request); }));
});
