// The course's service worker: keeps the site's files in a cache named after the
// site's version (the program's version and a hash of the files, written in by the
// build), so that after one visit the page loads and runs without the network.
// Files come from the network while it answers, so a new version of the site is the
// one a visit shows, and from the cache when it does not; a new version's worker
// takes over at once and deletes the caches of the versions before it.
'use strict';
const CACHE = 'daktilorama-@DK_SITE_VERSION@';
const FILES = [@DK_SITE_FILES@];
// A network that has not answered in this time gives way to the cache.
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache: the files of this version, not older copies.
  const requests = FILES.map((f) => new Request(f, {cache: 'no-cache'}));
  event.waitUntil(caches.open(CACHE)
      .then((cache) => cache.addAll(requests))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names
          .filter((n) => n.startsWith('daktilorama-') && n !== CACHE)
          .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The cached copy of a request (a page with a query is the page), or undefined.
function fromCache(request) {
  return caches.open(CACHE).then((cache) => cache.match(request, {ignoreSearch: true})
      .then((r) => r || (request.mode === 'navigate' ? cache.match('./') : undefined)));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(new Promise((resolve, reject) => {
    let done = false;
    const answer = (r) => {
      if (!done) {
        done = true;
        resolve(r);
      }
    };
    const useCache = () => fromCache(request).then((r) => {
      if (r) answer(r);
      return r;
    });
    const timer = setTimeout(useCache, NETWORK_WAIT_MS);
    // Asked of the server each time (a copy in the HTTP cache only if it is still
    // the server's), so that a new version shows at the first visit after it.
    fetch(request, {cache: 'no-cache'}).then((r) => {
      clearTimeout(timer);
      answer(r);
    }, (err) => {
      clearTimeout(timer);
      useCache().then((r) => {
        if (!r && !done) {
          done = true;
          reject(err);
        }
      });
    });
  }));
});
