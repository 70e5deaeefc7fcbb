// The built web page in Debian's headless Firefox ESR, driven through
// WebDriver BiDi: a whole game from the title to the standings, with keys
// sent as real key events, as in Chromium (web_e2e_test.mjs); and the audio
// device let go behind a tab put away right after a sound (Firefox keeps its
// audio graph running for a device that is merely suspended); the first tap
// and the picture filling the window.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_firefox_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickToStart, openPage, siteFolder } from './web_page.mjs';
import {
    assertFills,
    keyboardPlayer,
    pageHelpers,
    pictureRoom,
    playGame,
    resizedRoom,
    screens,
    startToRegistration,
    waitForScreen,
} from './web_game.mjs';

test('Firefox plays a game from the title to the standings, the race sounding', { timeout: 200_000 }, async (t) => {
    const { page, errors, requests, site, close } = await openPage(siteFolder(), pageHelpers, { firefox: true });
    t.after(close);
    assert.match(await page.browser().version(), /firefox/i);
    await clickToStart(page, errors);
    await page.waitForFunction(() => kavPage.placed !== undefined);
    assertFills(await pictureRoom(page), '800x660');
    // Alt+Enter: full screen, and back.
    for (const full of [true, false]) {
        await page.keyboard.down('Alt');
        await page.keyboard.press('Enter');
        await page.keyboard.up('Alt');
        await page.waitForFunction((f) => (document.fullscreenElement !== null) === f, { timeout: 5000 }, full);
    }
    let blocks = 0;
    await playGame(page, errors, keyboardPlayer(page), {
        atStartLine: () =>
            page.evaluate(() => {
                window.kavAudioBlocks = [];
            }),
        afterRace: async () => {
            blocks = await page.evaluate(() => window.kavAudioBlocks.length);
        },
    });
    assert.ok(blocks > 20, `${blocks} blocks of sound in the race`);
    assert.ok(await page.evaluate(() => kavPage.audioStats.worklet), 'the sound went through the worklet');
    assert.deepEqual(
        requests.filter((url) => !url.startsWith(site)),
        [],
    );
    assert.deepEqual(errors, []);
});

test('the audio device is let go after a beep, also behind a tab put away at once', { timeout: 120_000 }, async (t) => {
    const { page, browser, errors, close } = await openPage(siteFolder(), pageHelpers, { firefox: true });
    t.after(close);
    const player = await startToRegistration(page, errors);
    // A wrong number of players beeps. (Headless Firefox has no output:
    // its device never starts, so the beep is counted where the page takes
    // it, not where it is played.)
    const beep = async () => {
        const blocks = await page.evaluate(() => window.kavAudioBlocks.length);
        await player.type('9');
        await player.press('Enter');
        await page.waitForFunction((b) => window.kavAudioBlocks.length > b, { timeout: 10_000 }, blocks);
    };
    // The device goes some two seconds after the beep: the test waits for
    // that, as long as a busy machine needs.
    const letGo = (what) =>
        page
            .waitForFunction(() => !kavPage.audioContext(), { timeout: 60_000 })
            .catch(() => assert.fail(`the device was not let go: ${what}`));
    await beep();
    await letGo('after a beep');
    await beep();
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden');
    await page.bringToFront();
    await other.close();
    await letGo('put behind a tab right after a beep, and shown again');
    await beep();
    assert.deepEqual(errors, []);
});

test('in Firefox the first tap starts the game, and the picture fills the window', { timeout: 90_000 }, async (t) => {
    const { page, errors, close } = await openPage(siteFolder(), pageHelpers, {
        firefox: true,
        viewport: { width: 1366, height: 768 },
    });
    t.after(close);
    await page.waitForFunction(() => kavPage.ready === true, { timeout: 30_000 });
    await page.tap('#start');
    await waitForScreen(page, errors, 'title', screens.title);
    for (const [width, height] of [
        [1920, 969],
        [1366, 768],
        [1280, 720],
        [800, 660],
    ]) {
        assertFills(await resizedRoom(page, width, height), `${width}x${height}`);
    }
    assert.deepEqual(errors, []);
});
