// Keeps the page's files, so that the game starts offline after one visit:
// each request of the page's own folder goes to the network first (a new
// version is seen at once) and is kept; without a network the kept copy
// answers. Nothing outside the folder is asked for or kept.
'use strict';

const store = 'kavalorium';
const files = [
    './',
    'index.html',
    'page.js',
    'kavalorium.js',
    'kavalorium.wasm',
    'speaker.js',
    'manifest.webmanifest',
    'icon-192.png',
    'icon-512.png',
    'icon-maskable-512.png',
];

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches
            .open(store)
            .then((cache) => cache.addAll(files))
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
    event.respondWith(
        fetch(request).then(
            (response) => {
                if (response.ok) {
                    const copy = response.clone();
                    event.waitUntil(caches.open(store).then((cache) => cache.put(request, copy)));
                }
                return response;
            },
            () =>
                caches
                    .open(store)
                    .then((cache) => cache.match(request, { ignoreSearch: true }))
                    .then((kept) => kept || Response.error()),
        ),
    );
});
