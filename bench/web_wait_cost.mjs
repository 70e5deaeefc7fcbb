// What the page costs while the game waits, beside a page that does nothing
// but blink a canvas of the picture's size (640 x 480) at the same rate, in
// the same browser at the same time: at the title, the menu, the
// instructions, a question (the number of players, with its blinking
// cursor), a name being typed and the start line.
//
//   ./web --build && node bench/web_wait_cost.mjs [site-folder]
//   BROWSER=firefox node bench/web_wait_cost.mjs     the same in Firefox ESR
//                                                    (tabs taking turns in front)
//
// (WAITS=menu,title measures only the waits named.)
// One headless Chromium holds both pages, each in a window of its own and
// from a site of its own (game.test, mapped to 127.0.0.1, and 127.0.0.1),
// so each has a renderer process of its own. The game's page is left at the
// title for WARM_SECONDS (default 90: after the page has loaded, its
// renderer still works on what the load left, 1.2% of a core in the first
// five seconds, bursts near 25 s and again until about a minute and a half,
// its program being compiled further in the background; the browser's own
// first minute is busy too), then played from one wait to the next.
// At a wait where something blinks, the two pages take turns: one window
// shown, the other minimized (a hidden page draws nothing: the reference
// stops its blink, the game's page its timers), measured for SLICE_SECONDS
// (default 3) after a moment to settle, RUNS (default 6) turns each, the
// order alternating (the game first, then the reference first), so that a
// drift of the browser's own work falls on both alike. The reference blinks
// at the rate the game's page drew in its first turn at the wait. The
// figures are the medians of the turns and the ratio of the medians, for
// the whole browser (every thread of every process,
// /proc/PID/task/TID/schedstat; wake-ups are their context switches), for
// the browser without the renderers of neither page (its own pages: a burst
// of theirs is no page's doing), and for the page's own renderer process
// alone. At a wait where the game's page draws nothing (the title, the
// instructions, the start line) neither page draws, so both are shown and
// measured over the same STILL_RUNS (default 8) slices of STILL_SECONDS
// (default 10), each page's renderer, and the means compared: taking turns
// there measured the browser's bursts and the picture that showing a window
// again costs, not the pages. Where the reference costs next to nothing a
// line gives the difference instead of a ratio. In Firefox, whose tabs take
// turns in front, every wait is measured by turns. A run takes about nine
// minutes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserProcesses, clickToStart, openPage, serve } from '../tests/e2e/web_page.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const site = path.resolve(process.argv[2] || path.join(root, 'build/web/site'));
const seconds = Number(process.env.SLICE_SECONDS || 3);
const runs = Number(process.env.RUNS || 6);
const warm = Number(process.env.WARM_SECONDS ?? 90);
const stillSeconds = Number(process.env.STILL_SECONDS || 10);
const stillRuns = Number(process.env.STILL_RUNS || 8);
const settle = 800; // ms after a window is shown before its turn is measured
const firefox = process.env.BROWSER === 'firefox';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// Processor nanoseconds and context switches of every thread of the
/// browser, by process and thread.
function usage(pid) {
    const threads = new Map();
    for (const { pid: p } of browserProcesses(pid)) {
        let tasks = [];
        try {
            tasks = fs.readdirSync(`/proc/${p}/task`);
        } catch {
            continue;
        }
        for (const t of tasks) {
            try {
                const ns = Number(fs.readFileSync(`/proc/${p}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
                const status = fs.readFileSync(`/proc/${p}/task/${t}/status`, 'utf8');
                const switches = [...status.matchAll(/_ctxt_switches:\s+(\d+)/g)].reduce(
                    (sum, m) => sum + Number(m[1]),
                    0,
                );
                threads.set(`${p}/${t}`, { process: p, ns, switches });
            } catch {
                // gone meanwhile
            }
        }
    }
    return threads;
}

/// The processor time and wake-ups between two `usage` readings over
/// `span` seconds, of the whole browser and of each process.
function difference(before, after, span) {
    const whole = { percent: 0, wakeups: 0 };
    const processes = new Map();
    for (const [id, now] of after) {
        const then = before.get(id) || { ns: 0, switches: 0 };
        const percent = (now.ns - then.ns) / (span * 1e7);
        const wakeups = (now.switches - then.switches) / span;
        whole.percent += percent;
        whole.wakeups += wakeups;
        const one = processes.get(now.process) || { percent: 0, wakeups: 0 };
        one.percent += percent;
        one.wakeups += wakeups;
        processes.set(now.process, one);
    }
    return { whole, processes };
}

/// The renderer process of `page`: the one that spends the time of a busy
/// loop of a second run in the page, the same one twice running.
async function rendererOf(browser, page) {
    const pid = browser.process().pid;
    let last = 0;
    for (let attempt = 0; attempt < 6; ++attempt) {
        await sleep(1000);
        const before = usage(pid);
        const start = Date.now();
        await page.evaluate(() => {
            const until = performance.now() + 1000;
            while (performance.now() < until) {
                // busy
            }
        });
        const { processes } = difference(before, usage(pid), (Date.now() - start) / 1000);
        const renderers = new Set(
            browserProcesses(pid)
                .filter((p) => p.renderer)
                .map((p) => p.pid),
        );
        const [busiest, { percent }] = [...processes]
            .filter(([p]) => renderers.has(p))
            .sort((a, b) => b[1].percent - a[1].percent)[0];
        if (percent > 70 && busiest === last) return busiest;
        last = percent > 70 ? busiest : 0;
    }
    throw new Error("could not tell the page's renderer process");
}

// The reference: a canvas of 640 x 480 pixels filled with one colour or the
// other at `rate` changes a second, from a timer, as a page blinks a cursor;
// hidden, it stops.
const referenceFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-blink-'));
fs.writeFileSync(
    path.join(referenceFolder, 'index.html'),
    `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>blink</title><style>html,body{margin:0;height:100%;background:#000}
canvas{position:absolute;left:80px;top:90px;width:640px;height:480px}</style></head>
<body><canvas width="640" height="480"></canvas><script src="blink.js"></script></body></html>`,
);
fs.writeFileSync(
    path.join(referenceFolder, 'blink.js'),
    `
const context = document.querySelector('canvas').getContext('2d', { alpha: false });
let on = false;
let rate = 0;
let timer = 0;
function blink() {
    on = !on;
    context.fillStyle = on ? '#0000aa' : '#aaaaaa';
    context.fillRect(0, 0, 640, 480);
}
function run() {
    clearInterval(timer);
    timer = 0;
    if (rate > 0 && !document.hidden) timer = setInterval(blink, 1000 / rate);
}
window.blinkAt = function (changes) {
    rate = changes;
    run();
};
document.addEventListener('visibilitychange', run);
blink();
`,
);
const reference = await serve(referenceFolder, '/');

// The waits, each reached from the one before it.
const typeSlowly = async (page, text) => page.keyboard.type(text, { delay: 30 });
const waits = [
    { name: 'title', reach: async () => {} },
    // (WebDriver BiDi knows the space bar by its character only.)
    { name: 'menu', reach: async (page) => page.keyboard.press(firefox ? ' ' : 'Space') },
    { name: 'instructions', reach: async (page) => page.keyboard.press('F1') },
    {
        name: 'a question',
        reach: async (page) => {
            await page.keyboard.press(firefox ? ' ' : 'Space');
            await sleep(300);
            await page.keyboard.press('F2');
        },
    },
    {
        name: 'a name typed',
        reach: async (page) => {
            await typeSlowly(page, '1');
            await page.keyboard.press('Enter');
            await sleep(400);
            await typeSlowly(page, 'Anna');
        },
    },
    {
        name: 'the start line',
        reach: async (page) => {
            await page.keyboard.press('Enter');
            for (const step of ['1', 'Enter', '10', 'Enter']) {
                await sleep(400);
                if (step === 'Enter') await page.keyboard.press('Enter');
                else await typeSlowly(page, step);
            }
        },
    },
];

// Every picture the page puts on the canvas, with the page's time.
function helpers() {
    window.kavPresentTimes = [];
    document.addEventListener('DOMContentLoaded', () => {
        const present = kavPage.present;
        kavPage.present = function (...args) {
            window.kavPresentTimes.push(performance.now());
            return present.apply(this, args);
        };
    });
}
/// Pictures a second from the times of those put between `from` and `to`.
function pictureRate(times, from, to) {
    const inside = times.filter((t) => t >= from && t <= to);
    if (inside.length < 2) return 0;
    return (inside.length - 1) / ((inside[inside.length - 1] - inside[0]) / 1000);
}

const only = process.env.WAITS ? process.env.WAITS.split(',') : null;
const results = new Map();
const {
    page: first,
    browser,
    site: address,
    close,
} = await openPage(site, helpers, { go: false, hostName: firefox ? undefined : 'game.test', firefox });
try {
    const pid = browser.process().pid;
    const cdp = firefox ? null : await browser.target().createCDPSession();
    // A page in a window of its own, 800 x 660 pixels as the tests use
    // (in Firefox a tab of its own: the tab in front is shown, the others
    // hidden).
    const openWindow = async (url) => {
        let page;
        let windowId = 0;
        if (firefox) {
            page = await browser.newPage();
        } else {
            const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', newWindow: true });
            const target = await browser.waitForTarget((t) => t._targetId === targetId);
            page = await target.page();
            ({ windowId } = await cdp.send('Browser.getWindowForTarget', { targetId }));
        }
        await page.setViewport({ width: 800, height: 660 });
        if (url === address) await page.evaluateOnNewDocument(helpers);
        await page.goto(url);
        return { page, windowId };
    };
    const show = async (which, shown) => {
        if (firefox) {
            if (shown) await which.page.bringToFront();
            return;
        }
        await cdp.send('Browser.setWindowBounds', {
            windowId: which.windowId,
            bounds: { windowState: shown ? 'normal' : 'minimized' },
        });
    };
    const game = await openWindow(address);
    await first.close();
    await clickToStart(game.page);
    await game.page.waitForFunction(() => kavPage.placed !== undefined);
    const plain = await openWindow(`http://${firefox ? 'localhost' : '127.0.0.1'}:${reference.address().port}/`);
    const gameRenderer = await rendererOf(browser, game.page);
    const plainRenderer = await rendererOf(browser, plain.page);
    if (gameRenderer === plainRenderer) throw new Error('the two pages share a renderer process');

    /// One turn of `which` page: it alone shown, measured for `seconds`.
    const turn = async (which) => {
        const [shown, hidden] = which === 'game' ? [game, plain] : [plain, game];
        await show(hidden, false);
        await show(shown, true);
        await sleep(settle);
        const from = await game.page.evaluate(() => performance.now());
        const before = usage(pid);
        await sleep(seconds * 1000);
        const after = usage(pid);
        const to = await game.page.evaluate(() => performance.now());
        const { whole, processes } = difference(before, after, seconds);
        const renderer = processes.get(which === 'game' ? gameRenderer : plainRenderer) || { percent: 0, wakeups: 0 };
        // Without the renderers of neither page (the browser's own pages).
        const others = new Set(
            browserProcesses(pid)
                .filter((p) => p.renderer)
                .map((p) => p.pid),
        );
        others.delete(gameRenderer);
        others.delete(plainRenderer);
        const pages = { percent: 0, wakeups: 0 };
        for (const [p, one] of processes) {
            if (others.has(p)) continue;
            pages.percent += one.percent;
            pages.wakeups += one.wakeups;
        }
        const times = which === 'game' ? await game.page.evaluate(() => window.kavPresentTimes) : [];
        return {
            whole,
            pages,
            renderer,
            rate: pictureRate(times, from, to),
            pictures: times.filter((t) => t >= from && t <= to).length,
        };
    };

    /// Whether the game's page draws nothing at this wait (counted over a
    /// second and a half, it alone shown).
    const stillWait = async () => {
        const from = await game.page.evaluate(() => performance.now());
        await sleep(1500);
        return game.page.evaluate((f) => window.kavPresentTimes.every((t) => t < f), from);
    };
    /// At a wait where neither page draws, both are shown and measured over
    /// the same slices of time, the renderer of each: showing a window again
    /// costs its renderer and the browser a picture, and the browser's own
    /// bursts, which dwarf both pages here, fall on both alike. `stillRuns`
    /// slices of `stillSeconds`.
    const sideBySide = async () => {
        await show(plain, true);
        await sleep(settle);
        const slices = [];
        for (let slice = 0; slice < stillRuns; ++slice) {
            const before = usage(pid);
            await sleep(stillSeconds * 1000);
            const { whole, processes } = difference(before, usage(pid), stillSeconds);
            const none = { percent: 0, wakeups: 0 };
            slices.push({
                whole,
                game: processes.get(gameRenderer) || none,
                plain: processes.get(plainRenderer) || none,
            });
        }
        await show(plain, false);
        return slices;
    };

    // The first half minute after the page has loaded it still compiles and
    // collects (the browser's own first minute has work of its own too): the
    // page is left at the title for that long before anything is measured.
    await sleep(warm * 1000);
    for (const wait of waits) {
        await show(plain, false);
        await show(game, true);
        await wait.reach(game.page);
        if (only && !only.includes(wait.name)) {
            await sleep(600);
            continue;
        }
        // The page lets the audio device go 2 s after the last sound.
        await sleep(3000);
        const list = { game: [], plain: [] };
        if (!firefox && (await stillWait())) {
            results.set(wait.name, { still: await sideBySide() });
            continue;
        }
        for (let run = 0; run < runs; ++run) {
            for (const which of run % 2 === 0 ? ['game', 'plain'] : ['plain', 'game']) {
                if (which === 'plain' && list.game.length === 1 && list.plain.length === 0) {
                    await plain.page.evaluate((rate) => window.blinkAt(rate), list.game[0].rate);
                }
                list[which].push(await turn(which));
            }
        }
        await plain.page.evaluate(() => window.blinkAt(0));
        results.set(wait.name, list);
    }
} finally {
    await close();
    reference.close();
    fs.rmSync(referenceFolder, { recursive: true, force: true });
}

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const range = (values) => `${Math.min(...values).toFixed(2)}-${Math.max(...values).toFixed(2)}`;
console.log(
    `headless ${firefox ? 'Firefox' : 'Chromium'}, the two pages in one browser taking turns: ${runs} turns of ${seconds} s ` +
        `each at a wait that blinks${firefox ? ' (at every wait)' : ''}; medians (the range over the turns), the ratio that of the medians`,
);
for (const [name, list] of results) {
    if (list.still) {
        // Totals over the slices; below 0.005% of a core a ratio means
        // nothing, and the difference is given instead.
        const total = (which, field) =>
            list.still.reduce((sum, slice) => sum + slice[which][field], 0) / list.still.length;
        const each = (which) => list.still.map((slice) => slice[which].percent.toFixed(4)).join(' ');
        const game = total('game', 'percent');
        const plain = total('plain', 'percent');
        const compared =
            plain >= 0.005
                ? `${(game / plain).toFixed(2)}x`
                : `${game - plain >= 0 ? '+' : ''}${(game - plain).toFixed(4)}%`;
        console.log(
            `${name}: no pictures; both pages shown, measured over the same ${list.still.length} ` +
                `slices of ${stillSeconds} s`,
        );
        console.log(
            `    its renderer       ${game.toFixed(4)}% (${each('game')}) | ${plain.toFixed(4)}% ` +
                `(${each('plain')}) of a core: ${compared}; wake-ups ${total('game', 'wakeups').toFixed(1)}/s | ` +
                `${total('plain', 'wakeups').toFixed(1)}/s`,
        );
        console.log(`    the whole browser  ${total('whole', 'percent').toFixed(3)}% of a core, both pages shown`);
        continue;
    }
    const figure = (key, field) => ({
        game: median(list.game.map((r) => r[key][field])),
        plain: median(list.plain.map((r) => r[key][field])),
        gameRange: range(list.game.map((r) => r[key][field])),
        plainRange: range(list.plain.map((r) => r[key][field])),
    });
    // Below 0.005% of a core or 0.5 wake-ups a second a ratio means nothing.
    const ratio = (f, floor, unit) =>
        f.plain >= floor
            ? `${(f.game / f.plain).toFixed(2)}x`
            : `${f.game - f.plain >= 0 ? '+' : ''}${(f.game - f.plain).toFixed(unit === '%' ? 3 : 1)}${unit}`;
    const rate = median(list.game.map((r) => r.rate));
    const pictures = list.game.map((r) => r.pictures / seconds);
    console.log(`${name}: ${rate.toFixed(2)} pictures/s (${range(pictures)} counted a turn)`);
    for (const [label, key] of [
        ['the whole browser', 'whole'],
        ['but other renderers', 'pages'],
        ['its renderer', 'renderer'],
    ]) {
        const cpu = figure(key, 'percent');
        const wake = figure(key, 'wakeups');
        console.log(
            `    ${label.padEnd(18)} ${cpu.game.toFixed(3)}% (${cpu.gameRange}) | ` +
                `${cpu.plain.toFixed(3)}% (${cpu.plainRange}) of a core: ${ratio(cpu, 0.005, '%')}; ` +
                `wake-ups ${wake.game.toFixed(1)}/s | ${wake.plain.toFixed(1)}/s: ${ratio(wake, 0.5, '/s')}`,
        );
    }
}
console.log('(the game page | the blinking canvas at the same rate: ratio)');
