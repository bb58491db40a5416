// The site's files, kept for a visit without the network: all of this build's files in
// one cache named after the site's folder and the build, filled when this worker is
// installed. Pages come from the network while there is one, so a new build is seen at
// once; its files carry the build in their names, so a page never mixes two builds.
// The worker of a new build replaces this one and its cache.
const kBuild = '@VERSION@';
const kFiles = @FILES@;
const kPrefix = 'quirk ' + new URL(self.registration.scope).pathname + ' ';
const kCache = kPrefix + kBuild;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(kCache)
      // From the server, not the browser's cache, which may hold the page of the last build.
      .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith(kPrefix) && n !== kCache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  if (request.mode === 'navigate') {
    event.respondWith(
      fetch(request).catch(async () => {
        const cache = await caches.open(kCache);
        return (await cache.match(request, { ignoreSearch: true })) || (await cache.match(self.registration.scope)) ||
          Response.error();
      }),
    );
    return;
  }
  event.respondWith(
    caches
      .open(kCache)
      .then((cache) => cache.match(request))
      .then((kept) => kept || fetch(request)),
  );
});
