// This service worker exists only so that browsers count the site as installable.
// It never caches: every request goes to the network untouched.
self.addEventListener('install', () => {
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', () => {
  // Deliberately empty: no respondWith, so the browser fetches as usual.
});
