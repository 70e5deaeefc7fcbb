// The built web page in headless Chromium: served from a local server inside
// this process, keys sent as real key events, the canvas read back and
// checked at known cells and pixels of each screen of a game, and the
// samples the page hands to Web Audio checked for the race's tones. The
// page's other manners (keys, sizes, touch, start and end, failures, a
// hidden tab, offline) are web_manners_e2e_test.mjs's.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickToStart, openPage, siteFolder } from './web_page.mjs';
import { assertFills, keyboardPlayer, pageHelpers, pictureRoom, playGame } from './web_game.mjs';

/// The frequency of the tone in `samples` (at `rate`), from its zero crossings.
function frequency(samples, rate = 48000) {
    let crossings = 0;
    for (let i = 1; i < samples.length; ++i) if (samples[i] > 0 !== samples[i - 1] > 0) ++crossings;
    return (crossings * rate) / (2 * samples.length);
}

test(
    'the page plays a game from the title to the standings, with the race sounding',
    {
        timeout: 200_000,
    },
    async (t) => {
        const folder = siteFolder();
        const { page, errors: problems, requests, site, close } = await openPage(folder, pageHelpers);
        t.after(close);

        // Before the click nothing runs; the click gives the sound its gesture.
        await clickToStart(page, problems);
        await page.waitForFunction(() => kavPage.placed !== undefined);
        // The picture fills the window above the help.
        assertFills(await pictureRoom(page), '800x660');

        let blocks = [];
        let played = [];
        await playGame(page, problems, keyboardPlayer(page), {
            atStartLine: () =>
                page.evaluate(() => {
                    window.kavAudioBlocks = [];
                    window.kavAudioPlayed = [];
                }),
            afterRace: async () => {
                blocks = await page.evaluate(() => window.kavAudioBlocks);
                played = await page.evaluate(() => window.kavAudioPlayed);
            },
        });
        assert.deepEqual(problems, []);
        // Everything came from the page's own folder: once loaded it needs no network.
        assert.deepEqual(
            requests.filter((url) => !url.startsWith(site)),
            [],
        );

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
        const first = 25; // the run starts just before the first change
        let heard = 0;
        const seen = [];
        for (const run of runs) {
            const high = frequency(run.slice(first + 100, first + tone - 100));
            const low = frequency(run.slice(first + tone + 100, first + 2 * tone - 100));
            const peak = run.reduce((m, x) => Math.max(m, Math.abs(x)), 0);
            seen.push(`${Math.round(high)}/${Math.round(low)}`);
            if (Math.abs(high - 500) < 25 && Math.abs(low - 200) < 20 && peak > 0.1 && peak < 1) ++heard;
        }
        assert.ok(heard >= 5 && heard * 2 > runs.length, `tones of the runs: ${seen.join(' ')}`);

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
        assert.ok(
            racing.length >= heard - 2,
            `${heard} race steps handed over, ${racing.length} played whole ` +
                `(${stretches.length} stretches of sound, ${played.length} quanta)`,
        );
    },
);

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
