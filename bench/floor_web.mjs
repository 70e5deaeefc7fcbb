// The page's part of bench/floor.sh: what the game's page costs at its waits
// in headless Chromium, next to references opened in the same browser in the
// same run: a page that blinks a canvas of the game's canvas size at the
// menu's blink rate (3.75 redraws a second), and about:blank.
//
//   node bench/floor_web.mjs [site-folder]
//
// RUNS (default 3) runs, IDLE_SECONDS (default 10) seconds a figure. The
// renderer's figures are every thread of the tab's renderer processes (from
// /proc/PID/task/*/schedstat and status), the browser's every thread of every
// process of it; a figure is the range over the runs, a ratio that of the
// medians.
import fs from 'node:fs';
import path from 'node:path';
import { clickToStart, openPage, serve } from '../tests/e2e/web_page.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const site = path.resolve(process.argv[2] || path.join(root, 'build/web/site'));
const seconds = Number(process.env.IDLE_SECONDS || 10);
const runs = Number(process.env.RUNS || 3);
const blinkRate = 3.75;

function read(file) {
    try {
        return fs.readFileSync(file, 'utf8');
    } catch {
        return '';  // gone meanwhile
    }
}

/// The processes under `pid` (itself included), renderers marked.
function tree(pid) {
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        const stat = read(`/proc/${entry}/stat`);
        if (!stat) continue;
        const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        if (!children.has(parent)) children.set(parent, []);
        children.get(parent).push(Number(entry));
    }
    const found = [];
    const walk = (p) => {
        found.push({ pid: p, renderer: read(`/proc/${p}/cmdline`).includes('--type=renderer') });
        for (const c of children.get(p) || []) walk(c);
    };
    walk(pid);
    return found;
}

/// Every thread of `pid`: processor time (ns), times put on a processor,
/// context switches.
function threads(pid) {
    const out = new Map();
    let tasks = [];
    try {
        tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
        return out;
    }
    for (const tid of tasks) {
        const [run, , slices] = read(`/proc/${pid}/task/${tid}/schedstat`).split(' ').map(Number);
        const status = read(`/proc/${pid}/task/${tid}/status`);
        const field = (name) => Number((status.match(new RegExp(`^${name}:\\s*(\\d+)`, 'm')) || [])[1] || 0);
        out.set(`${pid}/${tid}`, {
            run: run || 0, slices: slices || 0,
            switches: field('voluntary_ctxt_switches') + field('nonvoluntary_ctxt_switches'),
        });
    }
    return out;
}

function snapshot(browserPid) {
    return tree(browserPid).map((p) => ({ ...p, threads: threads(p.pid) }));
}

/// What the renderers and the whole browser did between two snapshots, a
/// second; threads that came or went count for what they did while seen.
function between(a, b, span) {
    const total = { renderer: { core: 0, wakeups: 0, switches: 0 }, all: { core: 0, wakeups: 0, switches: 0 } };
    for (const process of b) {
        const earlier = a.find((p) => p.pid === process.pid);
        for (const [id, t] of process.threads) {
            const before = earlier?.threads.get(id) || { run: 0, slices: 0, switches: 0 };
            const add = (into) => {
                into.core += (100 * (t.run - before.run)) / 1e9 / span;
                into.wakeups += (t.slices - before.slices) / span;
                into.switches += (t.switches - before.switches) / span;
            };
            add(total.all);
            if (process.renderer) add(total.renderer);
        }
    }
    return total;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function measure(browser) {
    const pid = browser.process().pid;
    const a = snapshot(pid);
    const start = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const b = snapshot(pid);
    return between(a, b, Number(process.hrtime.bigint() - start) / 1e9);
}

// --- figures ------------------------------------------------------------

const states = new Map();
function add(name, usage) {
    if (!states.has(name)) states.set(name, []);
    states.get(name).push(usage);
}
const median = (values) => {
    const sorted = [...values].sort((x, y) => x - y);
    return sorted[Math.floor(sorted.length / 2)];
};
const range = (values, digits) => {
    const low = Math.min(...values).toFixed(digits);
    const high = Math.max(...values).toFixed(digits);
    return low === high ? low : `${low}-${high}`;
};
function text(name, part = 'renderer') {
    const u = (states.get(name) || []).map((s) => s[part]);
    if (!u.length) return '-';
    return `${range(u.map((x) => x.core), 2)}% of a core, ${range(u.map((x) => x.wakeups), 1)} wake-ups/s, ` +
           `${range(u.map((x) => x.switches), 1)} switches/s`;
}
const med = (name, what, part = 'renderer') => median((states.get(name) || []).map((s) => s[part][what]));
const ratio = (value, reference) => (reference > 0.0005 ? `${(value / reference).toFixed(2)}x` : 'n/a');

// --- the pages ------------------------------------------------------------

/// A page that blinks a canvas of `width` x `height` pixels (shown at
/// `cssWidth` x `cssHeight`) `rate` times a second: the whole canvas
/// drawn in one colour, then the other.
function blinkingPage(width, height, cssWidth, cssHeight, rate) {
    return `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="${width}" height="${height}" style="width:${cssWidth}px;height:${cssHeight}px"></canvas>
<script>
const context = document.getElementById('c').getContext('2d');
let on = false;
function blink() {
    on = !on;
    context.fillStyle = on ? '#aaaaaa' : '#0000aa';
    context.fillRect(0, 0, ${width}, ${height});
}
blink();
setInterval(blink, ${1000 / rate});
</script></body></html>`;
}

const reference = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'kav-floor-'));
let referenceServer = null;
try {
    for (let run = 0; run < runs; ++run) {
        const { page, browser, close } = await openPage(site);
        try {
            await clickToStart(page);
            await page.waitForFunction(() => kavPage.placed !== undefined);
            // The page lets the audio device go after 10 s without sound.
            await sleep(11000);
            add('title', await measure(browser));
            await page.keyboard.press('Space');
            await sleep(1000);
            add('menu', await measure(browser));
            await page.keyboard.press('F2');
            await sleep(1000);
            add('a question', await measure(browser));

            const size = await page.evaluate(() => {
                const c = document.getElementById('screen');
                return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
            });
            fs.writeFileSync(path.join(reference, 'index.html'),
                             blinkingPage(size.width || 640, size.height || 480, size.cssWidth || 640,
                                          size.cssHeight || 480, blinkRate));
            if (!referenceServer) referenceServer = await serve(reference);
            // Each reference in a tab of its own, the game's tab closed and
            // its renderer given time to go.
            const canvasTab = await browser.newPage();
            await page.close();
            await canvasTab.goto(`http://127.0.0.1:${referenceServer.address().port}/`);
            await sleep(2000);
            add(`a blinking ${size.width}x${size.height} canvas`, await measure(browser));
            const blankTab = await browser.newPage();
            await canvasTab.close();
            await sleep(2000);
            add('about:blank', await measure(browser));
            await blankTab.close();
        } finally {
            await close();
        }
    }
} finally {
    if (referenceServer) referenceServer.close();
    fs.rmSync(reference, { recursive: true, force: true });
}

const canvas = [...states.keys()].find((k) => k.startsWith('a blinking'));
const references = `${canvas} at ${blinkRate} Hz: ${text(canvas)} (the whole browser ${text(canvas, 'all')}); ` +
                   `about:blank: ${text('about:blank')}`;
console.log(`\n== page (headless Chromium, software compositing; the tab's renderer)`);
for (const name of ['title', 'a question', 'menu']) {
    console.log(`page, ${name === 'menu' ? 'the blinking menu' : name === 'title' ? 'the title' : 'a question (blinking cursor)'}`);
    console.log(`    ${text(name)} (the whole browser ${text(name, 'all')})`);
    console.log(`    reference: ${references}`);
    console.log(`    ratio: ${ratio(med(name, 'core'), med(canvas, 'core'))} of the blinking canvas's processor time ` +
                `(the bound: 1.1x), wake-ups ${ratio(med(name, 'wakeups'), med(canvas, 'wakeups'))}; ` +
                `the whole browser ${ratio(med(name, 'core', 'all'), med(canvas, 'core', 'all'))}`);
}
