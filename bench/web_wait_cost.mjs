// What the page costs while the game waits, beside a page that does nothing
// but blink a canvas of the picture's size (640 x 480) at the same rate, in
// the same browser: at the title, the menu, the instructions, a question
// (the number of players, with its blinking cursor) and the start line.
//
//   ./web --build && node bench/web_wait_cost.mjs [site-folder]
//
// (WAITS=menu,title measures only the waits named.)
// For each wait the game's page is opened in a new tab, played to the wait
// and left alone for WAIT_SECONDS (default 10) seconds; the number of times
// it put a new picture on the canvas in that time gives the rate, and a
// fresh tab with the blinking canvas is then measured for as long at that
// rate. Each pair runs RUNS (default 3) times. The cost is the processor
// time of every thread of every process of the browser
// (/proc/PID/task/TID/schedstat) and their context switches (wake-ups),
// with only the measured tab open.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserProcesses, clickToStart, openPage, serve } from '../tests/e2e/web_page.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const site = path.resolve(process.argv[2] || path.join(root, 'build/web/site'));
const seconds = Number(process.env.WAIT_SECONDS || 10);
const runs = Number(process.env.RUNS || 3);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// Processor nanoseconds and context switches of every thread, by thread.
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
                const switches = [...status.matchAll(/_ctxt_switches:\s+(\d+)/g)]
                    .reduce((sum, m) => sum + Number(m[1]), 0);
                threads.set(`${p}/${t}`, { ns, switches });
            } catch {
                // gone meanwhile
            }
        }
    }
    return threads;
}

/// The cost of `seconds` of whatever the browser does now.
async function measure(browser) {
    const pid = browser.process().pid;
    const before = usage(pid);
    await sleep(seconds * 1000);
    const after = usage(pid);
    let ns = 0;
    let switches = 0;
    for (const [id, now] of after) {
        const then = before.get(id) || { ns: 0, switches: 0 };
        ns += now.ns - then.ns;
        switches += now.switches - then.switches;
    }
    return { percent: ns / (seconds * 1e7), wakeups: switches / seconds };
}

// The reference: a canvas of 640 x 480 pixels filled with one colour or the
// other at `rate` changes a second, from a timer, as a page blinks a cursor.
const referenceFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-blink-'));
fs.writeFileSync(path.join(referenceFolder, 'index.html'), `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>blink</title><style>html,body{margin:0;height:100%;background:#000}
canvas{position:absolute;left:80px;top:68px;width:640px;height:480px}</style></head>
<body><canvas width="640" height="480"></canvas><script src="blink.js"></script></body></html>`);
fs.writeFileSync(path.join(referenceFolder, 'blink.js'), `
const rate = Number(new URLSearchParams(location.search).get('rate'));
const context = document.querySelector('canvas').getContext('2d', { alpha: false });
let on = false;
function blink() {
    on = !on;
    context.fillStyle = on ? '#0000aa' : '#aaaaaa';
    context.fillRect(0, 0, 640, 480);
}
blink();
if (rate > 0) setInterval(blink, 1000 / rate);
`);
const reference = await serve(referenceFolder, '/');

// The waits, each reached from the one before it.
const waits = [
    { name: 'title', reach: async () => {} },
    { name: 'menu', reach: async (page) => page.keyboard.press('Space') },
    { name: 'instructions', reach: async (page) => page.keyboard.press('F1') },
    { name: 'a question', reach: async (page) => {
        await page.keyboard.press('Space');
        await sleep(300);
        await page.keyboard.press('F2');
    } },
    { name: 'the start line', reach: async (page) => {
        for (const step of ['1', 'Enter', 'Anna', 'Enter', '1', 'Enter', '10', 'Enter']) {
            if (step === 'Enter') await page.keyboard.press('Enter');
            else await page.keyboard.type(step, { delay: 30 });
            await sleep(400);
        }
    } },
];

// The start control: the page's button, or the cover of an older page
// (to measure the page as it was, from a folder built before).
async function start(page) {
    const old = await page.waitForFunction(() => {
        const button = document.getElementById('start');
        if (button) return button.hidden ? false : 'button';
        return document.getElementById('cover-text').textContent === 'Click to start' ? 'cover' : false;
    }, { timeout: 30_000 }).then((handle) => handle.jsonValue());
    if (old === 'cover') await page.click('#cover');
    else await clickToStart(page);
}

function helpers() {
    window.kavPresents = 0;
}
async function countPresents(page) {
    await page.evaluate(() => {
        const present = kavPage.present;
        kavPage.present = function (...args) {
            window.kavPresents += 1;
            return present.apply(this, args);
        };
    });
}

const only = process.env.WAITS ? process.env.WAITS.split(',') : null;
const results = new Map(waits.filter((w) => !only || only.includes(w.name)).map((w) => [w.name, []]));
const { page: first, browser, site: address, close } = await openPage(site, helpers);
try {
    await first.close();
    for (let run = 0; run < runs; ++run) {
        for (let i = 0; i < waits.length; ++i) {
            if (only && !only.includes(waits[i].name)) continue;
            const page = await browser.newPage();
            await page.setViewport({ width: 800, height: 660 });
            await page.evaluateOnNewDocument(helpers);
            await page.goto(address);
            await start(page);
            await page.waitForFunction(() => kavPage.placed !== undefined);
            await countPresents(page);
            for (let j = 0; j <= i; ++j) {
                await waits[j].reach(page);
                await sleep(600);
            }
            // The page lets the audio device go 2 s after the last sound.
            await sleep(3000);
            const presentsBefore = await page.evaluate(() => window.kavPresents);
            const game = await measure(browser);
            const rate = (await page.evaluate(() => window.kavPresents) - presentsBefore) / seconds;
            await page.close();
            const blink = await browser.newPage();
            await blink.setViewport({ width: 800, height: 660 });
            await blink.goto(`http://127.0.0.1:${reference.address().port}/?rate=${rate}`);
            await sleep(1500);
            const plain = await measure(browser);
            await blink.close();
            results.get(waits[i].name).push({ game, plain, rate });
        }
    }
} finally {
    await close();
    reference.close();
    fs.rmSync(referenceFolder, { recursive: true, force: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`the whole browser, ${seconds} s a wait, median of ${runs} runs ` +
            '(the game page | the blinking canvas at the same rate | ratio)');
for (const [name, list] of results) {
    const game = median(list.map((r) => r.game.percent));
    const plain = median(list.map((r) => r.plain.percent));
    const gameWakeups = median(list.map((r) => r.game.wakeups));
    const plainWakeups = median(list.map((r) => r.plain.wakeups));
    const rate = median(list.map((r) => r.rate));
    console.log(`${name.padEnd(15)} ${rate.toFixed(2)} pictures/s: ${game.toFixed(2)}% | ` +
                `${plain.toFixed(2)}% of a core | ${(game / plain).toFixed(2)}x; ` +
                `wake-ups ${gameWakeups.toFixed(0)}/s | ${plainWakeups.toFixed(0)}/s | ` +
                `${(gameWakeups / plainWakeups).toFixed(2)}x`);
}
