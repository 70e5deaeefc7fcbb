// How the page starts, in headless Chromium: everything it needs asked for at
// once, the start button there before the program has loaded and one press of
// it enough, on a touch laptop and on a phone; the end screen's pad; the
// layout settled from the first picture; the page's own words in the
// browser's language.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_start_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { openPage, siteFolder } from './web_page.mjs';
import { pageHelpers, screens, touchPlayer, waitForScreen } from './web_game.mjs';

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Runs in the page before its own scripts: the layout shifts it makes and the
// breaches of its content security policy.
function watchers() {
    window.kavShifts = [];
    new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.kavShifts.push(entry.value);
    }).observe({ type: 'layout-shift', buffered: true });
    window.kavBreaches = [];
    document.addEventListener('securitypolicyviolation', (event) => {
        window.kavBreaches.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
}
const shifted = (page) => page.evaluate(() => window.kavShifts.reduce((a, b) => a + b, 0));

test(
    'the page asks for all it needs at once, shows its start at once, and starts on one press',
    {
        timeout: 90_000,
    },
    async (t) => {
        // The scripts and the program are answered only once all three have
        // been asked for, and then only after the test has pressed start.
        const held = ['page.js', 'kavalorium.js', 'kavalorium.wasm'];
        const asked = new Set();
        let allAsked;
        const everyAsk = new Promise((resolve) => {
            allAsked = resolve;
        });
        let release;
        const released = new Promise((resolve) => {
            release = resolve;
        });
        const hold = async (name) => {
            if (!held.includes(name)) return;
            asked.add(name);
            if (asked.size === held.length) allAsked(true);
            await released;
        };
        const { page, errors, requests, site, close } = await openPage(siteFolder(), [pageHelpers, watchers], {
            go: false,
            hold,
        });
        t.after(() => {
            release();
            return close();
        });
        const loading = page.goto(site).catch(() => {});
        const together = await Promise.race([everyAsk, new Promise((resolve) => setTimeout(resolve, 20_000, false))]);
        assert.ok(together, `only ${[...asked].join(', ')} asked for while they were unanswered`);
        // Nothing of the page's scripts has run, and the start is there.
        assert.equal(await page.evaluate(() => typeof kavPage), 'undefined');
        assert.ok(
            await page.evaluate(() => {
                const box = document.getElementById('start').getBoundingClientRect();
                return (
                    box.width > 0 &&
                    box.height > 0 &&
                    getComputedStyle(document.getElementById('start')).visibility === 'visible'
                );
            }),
            'the start button is shown',
        );
        await page.click('#start');
        release();
        await loading;
        // The press before the program had come was enough: the title follows.
        await waitForScreen(page, errors, 'title', screens.title);
        assert.deepEqual(await page.evaluate(() => window.kavBreaches), []);

        // The first visit's files, each once, and their size as a server that
        // compresses sends them.
        const names = requests
            .filter((url) => url.startsWith(site))
            .map((url) => url.slice(site.length) || 'index.html');
        const files = [...new Set(names)];
        const folder = siteFolder();
        const gzipped = files.reduce(
            (sum, name) => sum + zlib.gzipSync(fs.readFileSync(path.join(folder, name)), { level: 9 }).length,
            0,
        );
        t.diagnostic(`first visit: ${files.length} files, ${gzipped} bytes gzipped (${files.join(', ')})`);
        assert.ok(files.length <= 8, `the first visit asked for ${files.join(', ')}`);
        // A first visit on a slow phone is at most 80 KB gzipped: what a
        // new dependency, a formatted print or a wider Asyncify list adds
        // shows here.
        assert.ok(gzipped <= 80_000, `the first visit is ${gzipped} bytes gzipped`);
        assert.deepEqual(errors, []);
    },
);

for (const [device, viewport] of [
    ['a touch laptop', { width: 1366, height: 768 }],
    ['a phone', phone],
]) {
    test(`on ${device} the first tap starts the game, and nothing moves`, { timeout: 60_000 }, async (t) => {
        const { page, errors, close } = await openPage(siteFolder(), [pageHelpers, watchers], { viewport });
        t.after(close);
        const layout = () =>
            page.evaluate(() => ({
                pad: getComputedStyle(document.getElementById('pad')).display,
                stage: document.getElementById('stage').getBoundingClientRect().toJSON(),
            }));
        await page.waitForFunction(() => kavPage.ready === true, { timeout: 30_000 });
        const before = await layout();
        // The touch laptop keeps the keyboard's layout (its pointer is the
        // mouse); the phone has its pad from the first picture.
        assert.equal(before.pad, device === 'a phone' ? 'grid' : 'none');
        await page.tap('#start');
        await waitForScreen(page, errors, 'title', screens.title);
        assert.deepEqual(await layout(), before);
        const shift = await shifted(page);
        assert.ok(shift < 0.05, `layout shift ${shift}`);
        assert.deepEqual(errors, []);
    });
}

test(
    'on a phone the end screen plays again with the pad\'s Enter and its "Any key"',
    { timeout: 90_000 },
    async (t) => {
        const { page, errors, close } = await openPage(siteFolder(), pageHelpers, { viewport: phone });
        t.after(close);
        const player = touchPlayer(page);
        await page.waitForFunction(() => kavPage.ready === true, { timeout: 30_000 });
        await page.tap('#start');
        for (const again of ['Enter', 'Space', null]) {
            await waitForScreen(page, errors, 'title', screens.title);
            await player.press('Space');
            await waitForScreen(page, errors, 'menu', screens.menu);
            await player.press('Escape');
            await page.waitForFunction(() => kavPage.status === 0, { timeout: 10_000 });
            assert.match(await page.evaluate(() => document.getElementById('start').textContent), /Play again/);
            if (again) await player.press(again);
        }
        assert.deepEqual(errors, []);
    },
);

test("the page's own words are in the browser's language, the game's in Italian", { timeout: 90_000 }, async () => {
    const words = {
        it: { start: 'Inizia', help: /istruzioni/, mute: 'Silenzia la pagina' },
        en: { start: 'Start', help: /instructions/, mute: 'Mute the page' },
    };
    for (const [languages, expected] of [
        [['it-IT', 'en'], 'it'],
        [['de-DE', 'en-GB'], 'en'],
        [['fr-FR', 'it'], 'it'],
        [['ja'], 'en'],
    ]) {
        const what = languages.join(', ');
        const { page, errors, site, close } = await openPage(siteFolder(), watchers, { go: false });
        try {
            await page.evaluateOnNewDocument((list) => {
                Object.defineProperty(navigator, 'languages', { get: () => list });
            }, languages);
            await page.goto(site);
            await page.waitForFunction(() => kavPage.ready === true, { timeout: 30_000 });
            const seen = await page.evaluate(() => {
                // The language of each shown text: its nearest lang.
                const shown = [];
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                    const text = node.textContent.trim();
                    if (!text || !node.parentElement.checkVisibility()) continue;
                    shown.push([node.parentElement.closest('[lang]').lang, text]);
                }
                return {
                    page: document.documentElement.lang,
                    shown,
                    start: document.getElementById('start').innerText,
                    help: document.getElementById('keys').innerText,
                    mute: document.getElementById('mute').getAttribute('aria-label'),
                    screen: document.getElementById('screen').lang,
                    breaches: window.kavBreaches,
                };
            });
            assert.equal(seen.page, expected, what);
            assert.equal(seen.start.trim(), words[expected].start, what);
            assert.match(seen.help, words[expected].help, what);
            assert.equal(seen.mute, words[expected].mute, what);
            // The page's visible words are all in its language (the pad's
            // keys are names of keys, the same in both), the game's screen
            // Italian.
            const other = seen.shown.filter(
                ([lang, text]) => lang !== expected && !/^(F\d|S|Esc|ABC|[0-9]|[⌫↵?])$/.test(text),
            );
            assert.deepEqual(other, [], what);
            assert.equal(seen.screen, 'it');
            assert.deepEqual(seen.breaches, [], what);
            // The game's lines are Italian in a region named in the page's
            // language.
            await page.click('#start');
            await page.waitForFunction(() => document.querySelector('#reading p') !== null, { timeout: 30_000 });
            assert.deepEqual(
                await page.evaluate(() => [
                    document.getElementById('reading').lang,
                    ...new Set([...document.querySelectorAll('#reading p')].map((p) => p.lang)),
                ]),
                [expected, 'it'],
                what,
            );
            assert.deepEqual(errors, [], what);
        } finally {
            await close();
        }
    }
});
