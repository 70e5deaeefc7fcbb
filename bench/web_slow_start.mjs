// How soon the page starts on a slow phone: served compressed (gzip, as a
// static host does) to headless Chromium on slow 4G (562 ms round trip,
// 1.47 Mbit/s down, 675 kbit/s up) with the CPU four times slower, a new
// profile each time (nothing cached, no service worker), beside a reference
// page (bench/web_reference: an 80 x 25 text screen drawn in a canvas).
// Reports, for each, the median over the runs of the time from the
// navigation to the start control shown, and to the first picture of the
// game after pressing it as soon as the page takes the press (the title; the
// reference's screen), and the bytes that came over the network.
//
//   KAV_WEB_SITE=build/web/site node bench/web_slow_start.mjs [RUNS]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { openPage, siteFolder, types } from '../tests/e2e/web_page.mjs';

const runs = Number(process.argv[2] || 3);

// A server of `folder` at /, every file gzipped.
async function serveGzipped(folder) {
    const server = http.createServer((request, response) => {
        const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
        const file = path.join(folder, path.normalize(name));
        if (!file.startsWith(folder + path.sep) || !fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        const body = zlib.gzipSync(fs.readFileSync(file), { level: 9 });
        response.writeHead(200, {
            'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Content-Encoding': 'gzip',
            'Content-Length': body.length,
        });
        response.end(body);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return server;
}

// Runs in the page: when the start control was first seen shown (checked at
// each frame), and when the game's first picture was.
function timing() {
    window.benchTimes = {};
    const look = () => {
        const start = document.getElementById('start');
        if (
            !window.benchTimes.start &&
            start &&
            start.getBoundingClientRect().width > 0 &&
            getComputedStyle(start).display !== 'none'
        )
            window.benchTimes.start = performance.now();
        if (!window.benchTimes.picture && ((window.kavPage && kavPage.presents > 0) || window.referenceDrawn))
            window.benchTimes.picture = performance.now();
        if (!window.benchTimes.picture) requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
}

async function measure(folder) {
    const server = await serveGzipped(folder);
    const { page, close } = await openPage(siteFolder(), timing, {
        go: false,
        viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    });
    try {
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
        await cdp.send('Network.emulateNetworkConditions', {
            offline: false,
            latency: 562,
            downloadThroughput: 1.47e6 / 8,
            uploadThroughput: 675e3 / 8,
        });
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        let bytes = 0;
        cdp.on('Network.loadingFinished', (event) => {
            bytes += event.encodedDataLength;
        });
        const url = `http://127.0.0.1:${server.address().port}/`;
        const loaded = page.goto(url, { timeout: 60_000 });
        await page.waitForFunction(() => window.benchTimes && window.benchTimes.start, {
            timeout: 60_000,
            polling: 20,
        });
        // Pressed as soon as the page takes the press: the page keeps one
        // from its first picture on, the reference once its script has run.
        await page.waitForFunction(() => window.kavPressed !== undefined || window.referenceReady, {
            timeout: 60_000,
            polling: 20,
        });
        await page.tap('#start');
        await page.waitForFunction(() => window.benchTimes.picture, { timeout: 60_000, polling: 20 });
        await loaded;
        const times = await page.evaluate(() => window.benchTimes);
        return { start: times.start, picture: times.picture, bytes };
    } finally {
        await close();
        server.close();
    }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const reference = path.join(path.dirname(fileURLToPath(import.meta.url)), 'web_reference');
for (const [what, folder] of [
    ['the page', siteFolder()],
    ['the reference', reference],
]) {
    const results = [];
    for (let run = 0; run < runs; ++run) results.push(await measure(folder));
    console.log(
        `${what}: start control ${(median(results.map((r) => r.start)) / 1000).toFixed(2)} s, ` +
            `first picture ${(median(results.map((r) => r.picture)) / 1000).toFixed(2)} s, ` +
            `${median(results.map((r) => r.bytes))} bytes over the network (median of ${runs})`,
    );
}
