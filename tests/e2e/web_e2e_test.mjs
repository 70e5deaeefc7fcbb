// The built web page in headless Chromium: served from a local server inside
// this process, keys sent as real key events, the canvas read back and
// checked at known cells and pixels of each screen of a game, and the
// samples the page hands to Web Audio checked for the race's tones.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { clickToStart, openPage } from './web_page.mjs';

const site = process.env.KAV_WEB_SITE;

// PC colours as the page draws them.
const colour = {
    black: 0x000000, blue: 0x0000aa, green: 0x00aa00, red: 0xaa0000, magenta: 0xaa00aa,
    brown: 0xaa5500, lightGreen: 0x55ff55, lightCyan: 0x55ffff, lightRed: 0xff5555,
    yellow: 0xffff55, white: 0xffffff,
};
const hex = (c) => (0x1000000 + c).toString(16).slice(1).toUpperCase();

// Runs in the page: reads the visible canvas, where the picture stands at the
// place the host drew it (kavPage.placed), and samples a picture pixel at its
// centre as the window's test does.
function pageHelpers() {
    window.kavShot = function (pictureWidth) {
        const canvas = document.getElementById('screen');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const r = kavPage.placed || { x: 0, y: 0, w: 1, h: 1 };
        const at = (x, y) => {
            const i = (y * canvas.width + x) * 4;
            return (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        };
        const shot = {
            pixel: (px, py) => at(r.x + Math.floor(((px + 0.5) * r.w) / pictureWidth),
                                  r.y + Math.floor(((py + 0.5) * r.h) / 200)),
            cell: (row, column, x = 0, y = 0) => shot.pixel((column - 1) * 8 + x, (row - 1) * 8 + y),
            cellHas: (row, column, c) => {
                for (let y = 0; y < 8; ++y)
                    for (let x = 0; x < 8; ++x) if (shot.cell(row, column, x, y) === c) return true;
                return false;
            },
            border: () => at(2, 2),
            place: r,
            size: [canvas.width, canvas.height],
        };
        return shot;
    };
    // Every block of samples the page hands to Web Audio, and every render
    // quantum with sound that the worklet plays, by its audio frame.
    window.kavAudioBlocks = [];
    window.kavAudioTap = (samples, pageMs, startsRun) =>
        window.kavAudioBlocks.push({ samples: Array.from(samples), pageMs, startsRun });
    window.kavAudioPlayed = [];
    window.kavAudioPlayedTap = (frame, samples) =>
        window.kavAudioPlayed.push({ frame, samples: Array.from(samples) });
}

/// The frequency of the tone in `samples` (at `rate`), from its zero crossings.
function frequency(samples, rate = 48000) {
    let crossings = 0;
    for (let i = 1; i < samples.length; ++i) if ((samples[i] > 0) !== (samples[i - 1] > 0)) ++crossings;
    return (crossings * rate) / (2 * samples.length);
}

/// The built page's folder: index.html, the .js and the .wasm, nothing else.
function siteFolder() {
    assert.ok(site && fs.existsSync(path.join(site, 'index.html')),
              `KAV_WEB_SITE (${site}) holds no built page: run ./web --build`);
    const folder = path.resolve(site);
    assert.deepEqual(fs.readdirSync(folder).sort(), ['index.html', 'kavalorium.js', 'kavalorium.wasm']);
    return folder;
}

test('the page plays a game from the title to the standings, with the race sounding', {
    timeout: 200_000,
}, async (t) => {
    const folder = siteFolder();
    const { page, errors: problems, requests, origin, close } = await openPage(folder, pageHelpers);
    t.after(close);

    const waitFor = async (what, width, predicate, cells, timeout = 30_000) => {
        try {
            await page.waitForFunction(
                (w, p, c) => kavPage.placed !== undefined && (0, eval)(`(${p})`)(kavShot(w), c),
                { timeout, polling: 50 }, width, predicate.toString(), colour);
        } catch {
            const seen = await page.evaluate((w, cells) => {
                const s = kavShot(w);
                return { size: s.size, place: s.place, border: s.border(),
                         cells: cells.map(([r, c]) => s.cell(r, c)) };
            }, width, cells);
            assert.fail(`${what}: canvas ${seen.size.join('x')}, picture at ${JSON.stringify(seen.place)}, ` +
                        `border ${hex(seen.border)}, ` +
                        cells.map(([r, c], i) => `cell ${r},${c} ${hex(seen.cells[i])}`).join(', ') +
                        (problems.length ? `; page errors: ${problems.join('; ')}` : ''));
        }
    };
    const keys = async (...names) => {
        for (const name of names) await page.keyboard.press(name, { delay: 20 });
    };
    const type = (text) => page.keyboard.type(text, { delay: 40 });

    // Before the click nothing runs; the click gives the sound its gesture.
    await clickToStart(page, problems);

    // Title: brown screen in a light green border, the picture 640 x 480 in
    // the middle of the canvas.
    await waitFor('title', 640, (s, c) => s.border() === c.lightGreen && s.cell(2, 40) === c.brown &&
                  s.cell(24, 80) === c.brown, [[2, 40], [24, 80]]);
    const place = await page.evaluate(() => kavShot(640));
    assert.equal(place.place.w, 640);
    assert.equal(place.place.h, 480);
    assert.equal(place.place.x, Math.floor((place.size[0] - 640) / 2));
    assert.equal(place.place.y, Math.floor((place.size[1] - 480) / 2));

    // Menu: blue screen, the title line red from column 25 to 59.
    await keys('Space');
    await waitFor('menu', 640, (s, c) => s.cell(2, 2) === c.blue && s.cell(5, 25) === c.red &&
                  s.cell(5, 59) === c.red && s.cell(5, 60) === c.blue && s.cell(10, 15, 7, 7) === c.red,
                  [[2, 2], [5, 25], [5, 59], [5, 60]]);

    // Registration on brown; one player, Anna.
    await keys('F2');
    await waitFor('registration', 640, (s, c) => s.cell(2, 2) === c.brown && s.cell(5, 25) === c.brown,
                  [[2, 2], [5, 25]]);
    await type('1');
    await keys('Enter');
    await type('Anna');
    await keys('Enter');

    // Betting screen: blue, Anna's entry light green on red in row 2, the
    // horse list on brown; horse 1, 10 dollars.
    const betting = (s, c) => s.cell(4, 2) === c.blue && s.cell(2, 11) === c.red &&
        s.cellHas(2, 1, c.lightGreen) && s.cell(9, 28) === c.brown;
    await waitFor('betting', 640, betting, [[4, 2], [2, 11], [9, 28]]);
    await type('1');
    await keys('Enter');
    await type('10');
    await keys('Enter');
    await waitFor('start line', 640, (s, c) => s.cell(14, 6) === c.magenta, [[14, 6]]);
    await page.evaluate(() => {
        window.kavAudioBlocks = [];
        window.kavAudioPlayed = [];
    });
    await keys('Space');

    // The race course: light green, yellow finish lines, light red horses at
    // the start in all five lanes.
    await waitFor('race', 320, (s, c) => {
        const horse = (lane) => {
            for (let y = 40 * (lane - 1); y < 40 * (lane - 1) + 8; ++y)
                for (let x = 0; x < 14; ++x) if (s.pixel(x, y) === c.lightRed) return true;
            return false;
        };
        return s.border() === c.lightGreen && s.pixel(50, 10) === c.lightGreen &&
            s.pixel(318, 30) === c.yellow && s.pixel(313, 150) === c.yellow &&
            [1, 2, 3, 4, 5].every(horse);
    }, [[2, 7]]);

    // The race ends, and the next betting round begins; a 0 ends the game.
    await waitFor('next round', 640, betting, [[4, 2], [2, 11], [9, 28]], 90_000);
    const blocks = await page.evaluate(() => window.kavAudioBlocks);
    const played = await page.evaluate(() => window.kavAudioPlayed);
    await type('0');
    await keys('Enter');

    // Standings: light cyan border, rows of small white boxes on red, the
    // caption box on green around a black panel, the money box on green.
    await waitFor('standings', 640, (s, c) => s.border() === c.lightCyan && s.cellHas(1, 2, c.white) &&
                  s.cellHas(1, 2, c.red) && s.cellHas(16, 79, c.white) && s.cell(7, 21) === c.green &&
                  s.cell(11, 30) === c.black && s.cellHas(6, 20, c.yellow) && s.cell(19, 7) === c.green &&
                  s.cellHas(18, 1, c.black), [[1, 2], [7, 21], [11, 30], [19, 7]]);

    // A key after the pause leads to the menu (keys during the pause are
    // thrown away, so press until one counts); Esc there ends the program.
    let menu = false;
    for (let press = 0; press < 30 && !menu; ++press) {
        await keys('Space');
        menu = await page.waitForFunction(() => {
            const s = kavShot(640);
            return s.cell(2, 2) === 0x0000aa && s.cell(5, 25) === 0xaa0000;
        }, { timeout: 1000, polling: 50 }).then(() => true, () => false);
    }
    assert.ok(menu, 'the standings never gave way to the menu');
    await keys('Escape');
    await page.waitForFunction(() => kavPage.status !== undefined, { timeout: 15_000 });
    assert.equal(await page.evaluate(() => kavPage.status), 0);
    assert.match(await page.evaluate(() => document.getElementById('cover-text').textContent), /ended/);
    assert.deepEqual(problems, []);
    // Everything came from the page's own folder: once loaded it needs no network.
    assert.deepEqual(requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('data:')), []);

    // The race sounded: each step of the horses plays 500 Hz, then 200 Hz,
    // for half a tick (1319 samples) each, then falls silent until the next
    // step, so each step is one run of blocks. The tones are measured inside
    // their own stretch of each run.
    const runs = [];
    for (const block of blocks) {
        if (block.startsRun || runs.length === 0) runs.push([]);
        runs[runs.length - 1].push(...block.samples);
    }
    assert.ok(runs.length >= 5, `only ${runs.length} runs of sound in the race`);
    const tone = 1319;
    const first = 25;  // the run starts just before the first change
    let heard = 0;
    const seen = [];
    for (const run of runs) {
        const high = frequency(run.slice(first + 100, first + tone - 100));
        const low = frequency(run.slice(first + tone + 100, first + 2 * tone - 100));
        const peak = run.reduce((m, x) => Math.max(m, Math.abs(x)), 0);
        seen.push(`${Math.round(high)}/${Math.round(low)}`);
        if (Math.abs(high - 500) < 25 && Math.abs(low - 200) < 20 && peak > 0.1 && peak < 1) ++heard;
    }
    assert.ok(heard >= 5 && heard * 2 > runs.length, `tones of the runs: ${seen.join(" ")}`);

    // What the worklet played: the same runs, each whole and in order from
    // the frame it was placed at (render quanta with sound, joined where
    // their frames meet).
    const stretches = [];
    for (const quantum of played) {
        const last = stretches.at(-1);
        if (last && last.frame + last.samples.length === quantum.frame) last.samples.push(...quantum.samples);
        else stretches.push({ frame: quantum.frame, samples: [...quantum.samples] });
    }
    const racing = stretches.filter((stretch) => {
        const high = frequency(stretch.samples.slice(first + 100, first + tone - 100));
        const low = frequency(stretch.samples.slice(first + tone + 100, first + 2 * tone - 100));
        return Math.abs(high - 500) < 25 && Math.abs(low - 200) < 20;
    });
    assert.ok(racing.length >= heard - 2,
              `${heard} race steps handed over, ${racing.length} played whole ` +
              `(${stretches.length} stretches of sound, ${played.length} quanta)`);
});

test('from a plain http host the sound still plays, through AudioBuffers', { timeout: 60_000 }, async (t) => {
    const { page, errors, close } = await openPage(siteFolder(), pageHelpers, { hostName: 'kavalorium.test' });
    t.after(close);
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    await clickToStart(page, errors);
    await page.waitForFunction(() => kavPage.placed !== undefined);
    await page.keyboard.press('Space');
    await page.keyboard.press('F2');
    // A wrong number of players rings the bell: 800 Hz.
    await page.waitForFunction(() => kavShot(640).cell(2, 2) === 0xaa5500, { timeout: 10_000 });
    await page.keyboard.type('9');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => kavPage.audioStats.blocks > 5, { timeout: 10_000 });
    assert.equal(await page.evaluate(() => kavPage.audioStats.worklet), false);
    const samples = (await page.evaluate(() => window.kavAudioBlocks)).flatMap((block) => block.samples);
    const bell = Math.round(frequency(samples.slice(500, 4500)));
    assert.ok(Math.abs(bell - 800) < 20, `the bell at ${bell} Hz`);
    assert.deepEqual(errors, []);
});
