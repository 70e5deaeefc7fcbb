// Measures the web page: the size of its download (each file and gzipped),
// the processor time of the tab while the game waits at the title and at the
// menu (the renderer process, and every process of the browser, from
// /proc/PID/stat), and the time from a key press to the rendering of the
// sound it makes (a wrong number of players beeps), as the page schedules it.
//
//   ./web --build && node bench/web_measure.mjs [site-folder]
//
// Each wait lasts IDLE_SECONDS (default 10) seconds.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { browserProcesses, clickToStart, openPage } from '../tests/e2e/web_page.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const site = path.resolve(process.argv[2] || path.join(root, 'build/web/site'));
const seconds = Number(process.env.IDLE_SECONDS || 10);
const ticksPerSecond = 100; // USER_HZ on Linux

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
let total = 0;
let gzipped = 0;
for (const name of ['index.html', 'page.js', 'kavalorium.js', 'kavalorium.wasm']) {
    const data = fs.readFileSync(path.join(site, name));
    const packed = zlib.gzipSync(data, { level: 9 }).length;
    total += data.length;
    gzipped += packed;
    console.log(`${name}: ${kb(data.length)}, gzipped ${kb(packed)}`);
}
console.log(`all: ${kb(total)}, gzipped ${kb(gzipped)}`);

function cpuTicks(pid) {
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return Number(fields[11]) + Number(fields[12]);
    } catch {
        return 0;
    }
}

async function idle(browser, what) {
    const processes = browserProcesses(browser.process().pid);
    const before = processes.map((p) => cpuTicks(p.pid));
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    let renderer = 0;
    let all = 0;
    processes.forEach((p, i) => {
        const used = cpuTicks(p.pid) - before[i];
        all += used;
        if (p.renderer) renderer += used;
    });
    const percent = (ticks) => ((100 * ticks) / (ticksPerSecond * seconds)).toFixed(1);
    console.log(
        `idle at the ${what}: the tab's renderer ${percent(renderer)}% of one core, ` +
            `the whole browser ${percent(all)}% (${seconds} s)`,
    );
}

function helpers() {
    window.kavKeys = [];
    window.kavRuns = [];
    // The time of each key press that follows a mark.
    window.addEventListener(
        'keydown',
        (event) => {
            if (window.kavKeys.at(-1) === 'enter') window.kavKeys[window.kavKeys.length - 1] = event.timeStamp;
        },
        true,
    );
    window.kavAudioTap = (samples, pageMs, startsRun) => {
        if (startsRun) window.kavRuns.push(pageMs);
    };
}

const { page, browser, close } = await openPage(site, helpers);
try {
    await clickToStart(page);
    await page.waitForFunction(() => kavPage.placed !== undefined);
    // The page lets the audio device go 2 s after the last sound.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    await idle(browser, 'title');
    await page.keyboard.press('Space');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await idle(browser, 'menu');

    // Wrong answers to the number of players: each Enter rings the bell,
    // the first one after the device was let go.
    await page.keyboard.press('F2');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await page.evaluate(() => {
        window.kavKeys = [];
        window.kavRuns = [];
    });
    for (let i = 0; i < 11; ++i) {
        await page.keyboard.type('9');
        await new Promise((resolve) => setTimeout(resolve, 100));
        await page.evaluate(() => window.kavKeys.push('enter'));
        await page.keyboard.press('Enter');
        await new Promise((resolve) => setTimeout(resolve, 600));
    }
    const result = await page.evaluate(() => ({
        keys: window.kavKeys,
        runs: window.kavRuns,
        stats: kavPage.audioStats,
        lead: kavPage.audioLead,
        base: kavPage.audioContext()?.baseLatency,
        output: kavPage.audioContext()?.outputLatency,
    }));
    // A run of blocks starts 25 samples before the change that begins it;
    // the first beep woke the device.
    const rendered = result.runs.map((ms) => ms + (25 / 48000) * 1000 + result.lead * 1000);
    const delays = result.keys.map((key, i) => rendered[i] - key);
    const rest = delays.slice(1);
    const mean = rest.reduce((a, b) => a + b, 0) / rest.length;
    console.log(
        `sound: a change of the speaker is rendered ${(result.lead * 1000).toFixed(0)} ms after ` +
            `its time; the browser adds a base latency of ${(result.base * 1000).toFixed(1)} ms, ` +
            `and reports the system's output latency as ${(result.output * 1000).toFixed(1)} ms`,
    );
    console.log(
        `key press to the rendering of its beep: mean ${mean.toFixed(1)} ms, at most ` +
            `${Math.max(...rest).toFixed(1)} ms (${rest.length} beeps); the first beep, after ` +
            `the device was let go, ${delays[0].toFixed(1)} ms; blocks ${result.stats.blocks}, ` +
            `late ${result.stats.lateBlocks} (${result.stats.lateFrames} frames)`,
    );
} finally {
    await close();
}
