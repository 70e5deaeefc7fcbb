// The built web page in Debian's headless Firefox ESR, driven through
// WebDriver BiDi: a whole game from the title to the standings, with keys
// sent as real key events, as in Chromium (web_e2e_test.mjs).
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_firefox_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickToStart, openPage, siteFolder } from './web_page.mjs';
import { keyboardPlayer, pageHelpers, playGame } from './web_game.mjs';

test('Firefox plays a game from the title to the standings, the race sounding', { timeout: 200_000 }, async (t) => {
    const { page, errors, requests, site, close } = await openPage(siteFolder(), pageHelpers, { firefox: true });
    t.after(close);
    assert.match(await page.browser().version(), /firefox/i);
    await clickToStart(page, errors);
    await page.waitForFunction(() => kavPage.placed !== undefined);
    assert.deepEqual(await page.evaluate(() => kavPage.placed), { x: 80, y: 90, w: 640, h: 480 });
    // Alt+Enter: full screen, and back.
    for (const full of [true, false]) {
        await page.keyboard.down('Alt');
        await page.keyboard.press('Enter');
        await page.keyboard.up('Alt');
        await page.waitForFunction((f) => (document.fullscreenElement !== null) === f, { timeout: 5000 }, full);
    }
    let blocks = 0;
    await playGame(page, errors, keyboardPlayer(page), {
        atStartLine: () => page.evaluate(() => { window.kavAudioBlocks = []; }),
        afterRace: async () => { blocks = await page.evaluate(() => window.kavAudioBlocks.length); },
    });
    assert.ok(blocks > 20, `${blocks} blocks of sound in the race`);
    assert.ok(await page.evaluate(() => kavPage.audioStats.worklet), 'the sound went through the worklet');
    assert.deepEqual(requests.filter((url) => !url.startsWith(site)), []);
    assert.deepEqual(errors, []);
});
