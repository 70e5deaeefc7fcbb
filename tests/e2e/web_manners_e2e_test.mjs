// The page's manners in headless Chromium, as players meet them: which keys
// are the game's and which the browser's, the picture's size, a whole game
// by touch on a phone and a tablet, the start and the restart from the
// keyboard, a hidden tab, a start without a network after one visit, and
// what the page says when it cannot run.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_manners_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { clickToStart, openPage, siteFolder } from './web_page.mjs';
import {
    assertFills,
    backHorseOne,
    keyboardPlayer,
    pageHelpers,
    pictureRoom,
    playGame,
    registerAnna,
    resizedRoom,
    screens,
    startToRegistration,
    touchPlayer,
    waitForScreen,
} from './web_game.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs in the page besides pageHelpers: what became of each key (whether
// the page kept the browser from acting on it), and every breach of the
// page's content security policy.
function keyRecorder() {
    window.kavKeys = [];
    document.addEventListener('keydown', (event) => {
        window.kavKeys.push({ code: event.code, key: event.key, prevented: event.defaultPrevented });
    });
    window.kavBreaches = [];
    document.addEventListener('securitypolicyviolation', (event) => {
        window.kavBreaches.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
}

test('the browser keeps its keys, the game gets its own, Alt+Enter is full screen', { timeout: 90_000 }, async (t) => {
    const { page, errors, close } = await openPage(siteFolder(), [pageHelpers, keyRecorder]);
    t.after(close);
    await clickToStart(page, errors);
    const player = keyboardPlayer(page);
    await waitForScreen(page, errors, 'title', screens.title);
    await player.press('Space');
    await waitForScreen(page, errors, 'menu', screens.menu);
    await player.press('F2');
    await waitForScreen(page, errors, 'registration', screens.registration);

    // At the question for the number of players, the browser's keys: none
    // is kept from the browser, none types in the answer.
    const browsers = [
        ['F5'],
        ['Control', 'KeyR'],
        ['Control', 'KeyL'],
        ['Control', 'KeyF'],
        ['Control', 'KeyP'],
        ['Control', 'Equal'],
        ['Control', 'Digit0'],
        ['Alt', 'ArrowLeft'],
        ['Control', 'Shift', 'KeyI'],
        ['Tab'],
        ['PageDown'],
        ['F11'],
        ['F12'],
        ['F3'],
        ['ArrowUp'],
    ];
    await page.evaluate(() => {
        window.kavKeys = [];
    });
    for (const combination of browsers) {
        for (const key of combination) await page.keyboard.down(key);
        for (const key of [...combination].reverse()) await page.keyboard.up(key);
    }
    // The Tab moved the focus to one of the page's buttons; the game's keys
    // go on going to the game from there.
    const seen = await page.evaluate(() => window.kavKeys);
    const named = (k) => k.code;
    const keptFromBrowser = seen.filter(
        (k) => k.prevented && !['ControlLeft', 'ShiftLeft', 'AltLeft'].includes(k.code),
    );
    assert.deepEqual(keptFromBrowser.map(named), [], 'browser keys kept from the browser');
    assert.ok(await page.evaluate(() => document.activeElement.tagName === 'BUTTON'), 'Tab moved the focus');
    await page.evaluate(() => document.activeElement.blur());

    // The game's keys are the game's: one player, Anna (the Backspace takes
    // back the x), and the betting screen follows.
    await page.evaluate(() => {
        window.kavKeys = [];
    });
    await player.type('1');
    await player.press('Enter');
    await player.type('Annax');
    await player.press('Backspace');
    await player.press('Enter');
    await waitForScreen(page, errors, 'betting', screens.betting);
    const game = await page.evaluate(() => window.kavKeys);
    assert.deepEqual(game.filter((k) => !k.prevented).map(named), [], 'game keys left to the browser');

    // Alt+Enter: full screen, and again: back.
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    // The page's buttons, reached with Tab and pressed with Enter.
    for (let tab = 0; tab < 4 && (await page.evaluate(() => document.activeElement.id)) !== 'full-screen'; ++tab)
        await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'full-screen');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'mute');
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => kavPage.muted()), true);
    assert.deepEqual(await page.evaluate(() => window.kavBreaches), []);
    assert.deepEqual(errors, []);
});

test(
    'the picture fills the window above the help, which folds away only in a small window',
    {
        timeout: 60_000,
    },
    async (t) => {
        const { page, errors, close } = await openPage(siteFolder(), pageHelpers, {
            viewport: { width: 1920, height: 1080 },
        });
        t.after(close);
        await clickToStart(page, errors);
        await waitForScreen(page, errors, 'title', screens.title);
        const at = (width, height, deviceScaleFactor = 1) => resizedRoom(page, width, height, deviceScaleFactor);
        // Maximised windows of common screens, a full screen, a window a little
        // larger than twice 640 x 480 (drawn at twice), a scaled desktop.
        for (const [width, height, scale, folded] of [
            [1920, 969, 1, false],
            [1366, 768, 1, false],
            [1280, 720, 1, false],
            [1920, 1080, 1, false],
            [1300, 1010, 1, false],
            [1280, 680, 1.5, false],
            [800, 660, 1, false],
            [640, 400, 1, true],
        ]) {
            const what = `${width}x${height} at ${scale}`;
            const room = await at(width, height, scale);
            assertFills(room, what);
            assert.equal(room.folded, folded, what);
        }
        // Just over twice 640 x 480 above the help: twice, exactly.
        const { x, w, h } = (await at(1300, 1010)).placed;
        assert.deepEqual({ x, w, h }, { x: 10, w: 1280, h: 960 });
        assert.ok(
            await page.evaluate(() => getComputedStyle(document.getElementById('help-toggle')).display === 'none'),
        );
        await at(640, 400);
        assert.ok(
            await page.evaluate(() => getComputedStyle(document.getElementById('help-toggle')).display !== 'none'),
        );
        assert.deepEqual(errors, []);
    },
);

for (const [device, viewport] of [
    ['a phone', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
    ['a tablet', { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true }],
]) {
    test(
        `a whole game by touch alone on ${device} (${viewport.width}x${viewport.height})`,
        {
            timeout: 200_000,
        },
        async (t) => {
            const { page, errors, close } = await openPage(siteFolder(), [pageHelpers, keyRecorder], { viewport });
            t.after(close);
            await clickToStart(page, errors, 'tap');
            await page.waitForFunction(() => kavPage.placed !== undefined);
            // The picture across the width; the help, whole, under it; the
            // on-screen keys below.
            const room = await pictureRoom(page);
            assertFills(room, device);
            assert.ok(viewport.width - room.placed.w < 4 / viewport.deviceScaleFactor, `${room.placed.w} px wide`);
            const layout = await page.evaluate(() => {
                const help = document.getElementById('keys');
                return {
                    helpHeight: help.getBoundingClientRect().height,
                    whole: help.scrollHeight <= help.clientHeight && help.scrollWidth <= help.clientWidth,
                    size: parseFloat(getComputedStyle(help.querySelector('p.for-touch')).fontSize),
                    pad: document.getElementById('pad').getBoundingClientRect().top,
                };
            });
            assert.ok(layout.whole, 'the help is shown whole');
            assert.ok(layout.size >= 14, `the help's letters are ${layout.size} px`);
            assert.ok(layout.pad >= room.placed.h + layout.helpHeight - 1);
            await playGame(page, errors, touchPlayer(page));
            // Not a key of the keyboard was pressed.
            assert.deepEqual(await page.evaluate(() => window.kavKeys.map((k) => k.code)), []);
            assert.deepEqual(errors, []);
        },
    );
}

test(
    'Enter starts the game from the cover, and one key starts it again after the end',
    {
        timeout: 60_000,
    },
    async (t) => {
        const { page, errors, close } = await openPage(siteFolder(), pageHelpers);
        t.after(close);
        await clickToStart(page, errors, 'Enter');
        const player = keyboardPlayer(page);
        for (const round of [1, 2]) {
            await waitForScreen(page, errors, `title, game ${round}`, screens.title);
            await player.press('Space');
            await waitForScreen(page, errors, `menu, game ${round}`, screens.menu);
            await player.press('Escape');
            await page.waitForFunction(() => kavPage.status === 0, { timeout: 10_000 });
            assert.equal(await page.evaluate(() => document.activeElement.id), 'start');
            await player.press('Enter');
        }
        await waitForScreen(page, errors, 'title, game 3', screens.title);
        assert.deepEqual(errors, []);
    },
);

test('a hidden tab holds the race and its sound; shown again, the race goes on', { timeout: 120_000 }, async (t) => {
    const { page, browser, errors, close } = await openPage(siteFolder(), pageHelpers);
    t.after(close);
    const player = await startToRegistration(page, errors);
    await registerAnna(page, errors, player);
    await backHorseOne(page, errors, player);
    await player.press('Space');
    await waitForScreen(page, errors, 'race', screens.race);
    await sleep(1000);

    // How far the leading horse has run (the rightmost light red pixel).
    const lead = () =>
        page.evaluate(() => {
            const s = kavShot(320);
            let most = -1;
            for (let y = 0; y < 200; ++y)
                for (let x = 0; x < 320; ++x) if (s.pixel(x, y) === 0xff5555) most = Math.max(most, x);
            return { most, time: kavPage.now(), blocks: kavPage.audioStats.blocks };
        });
    const before = await lead();
    const other = await browser.newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    await sleep(4000);
    const hidden = await page.evaluate(() => ({
        time: kavPage.now(),
        blocks: kavPage.audioStats.blocks,
        audio: kavPage.audioContext()?.state ?? 'let go',
    }));
    await page.bringToFront();
    const after = await lead();
    // The game's time stood still, no sound was handed over, the device
    // was let go, and the horses are where they were.
    assert.ok(hidden.time - before.time < 300, `the game's time ran ${hidden.time - before.time} ms hidden`);
    assert.ok(hidden.blocks - before.blocks <= 2, `${hidden.blocks - before.blocks} blocks of sound hidden`);
    assert.equal(hidden.audio, 'let go');
    assert.ok(after.most >= 0 && after.most - before.most < 24, `the lead went from ${before.most} to ${after.most}`);
    // Its sound goes on, on a new device; the race goes on to its end, and
    // the next round comes.
    await page.waitForFunction(
        (blocks) => kavPage.audioStats.blocks > blocks && kavPage.audioContext() !== null,
        { timeout: 10_000 },
        hidden.blocks,
    );
    await waitForScreen(page, errors, 'next round', screens.betting, 90_000);
    assert.deepEqual(errors, []);
});

test(
    'after one visit the page starts without the network, and asks for nothing outside its folder',
    {
        timeout: 60_000,
    },
    async (t) => {
        const { page, errors, requests, site, server, close } = await openPage(siteFolder(), [
            pageHelpers,
            keyRecorder,
        ]);
        t.after(close);
        // The first visit installs the service worker, which keeps the files.
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10_000 });
        const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
        assert.equal(manifest.display, 'standalone');
        assert.deepEqual(
            manifest.icons.map((icon) => [icon.sizes, icon.purpose || 'any']),
            [
                ['192x192', 'any'],
                ['512x512', 'any'],
                ['512x512', 'maskable'],
            ],
        );
        // No network: the server is gone.
        server.closeAllConnections();
        await new Promise((resolve) => server.close(resolve));
        await page.reload();
        await clickToStart(page, errors);
        await waitForScreen(page, errors, 'title, offline', screens.title);
        await keyboardPlayer(page).press('Space');
        await waitForScreen(page, errors, 'menu, offline', screens.menu);
        assert.deepEqual(
            requests.filter((url) => !url.startsWith(site)),
            [],
        );
        assert.deepEqual(await page.evaluate(() => window.kavBreaches), []);
        assert.deepEqual(errors, []);
    },
);

test('what the page says when it cannot run', { timeout: 90_000 }, async (t) => {
    const folder = siteFolder();
    const cases = [
        {
            what: 'the program blocked',
            says: /could not be loaded/,
            prepare: async (page) => {
                await page.setRequestInterception(true);
                page.on('request', (request) =>
                    request.url().endsWith('.wasm') ? request.abort() : request.continue(),
                );
            },
        },
        {
            what: 'no WebAssembly',
            says: /cannot run WebAssembly/,
            prepare: (page) =>
                page.evaluateOnNewDocument(() => {
                    delete window.WebAssembly;
                }),
        },
        { what: 'opened from a file', says: /opened from a file/, url: 'file://' + path.join(folder, 'index.html') },
    ];
    for (const c of cases) {
        const { page, site, close } = await openPage(folder, null, { go: false });
        try {
            await c.prepare?.(page);
            await page.goto(c.url || site);
            await page
                .waitForFunction(
                    (says) => new RegExp(says).test(document.getElementById('cover-text').textContent),
                    { timeout: 15_000 },
                    c.says.source,
                )
                .catch(async () =>
                    assert.fail(
                        `${c.what}: the page says "${await page.evaluate(
                            () => document.getElementById('cover').innerText,
                        )}"`,
                    ),
                );
            assert.equal(await page.evaluate(() => document.getElementById('start').hidden), true, c.what);
        } finally {
            await close();
        }
    }
    // Without JavaScript, the <noscript> line.
    const { page, site, close } = await openPage(folder, null, { go: false });
    try {
        await page.setJavaScriptEnabled(false);
        await page.goto(site);
        assert.match(await page.evaluate(() => document.getElementById('cover').innerText), /JavaScript is off/);
    } finally {
        await close();
    }
    assert.ok(fs.existsSync(folder));
});
