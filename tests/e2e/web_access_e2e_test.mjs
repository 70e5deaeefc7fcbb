// The page as everyone meets it, in headless Chromium: axe-core's rules at
// each kind of screen (the cover, the title, a question, the race, the
// standings, the end), and nothing that grows with play: the listeners, the
// timers and the nodes after several races are those after one.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_access_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { openPage, siteFolder } from './web_page.mjs';
import { backHorseOne, keyboardPlayer, pageHelpers, registerAnna, screens, waitForScreen } from './web_game.mjs';

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs in the page before its own scripts: the timers pending, counted.
function timerCounter() {
    const pending = new Set();
    const { setTimeout: set, clearTimeout: clear, setInterval: every, clearInterval: stop } = window;
    window.setTimeout = function (f, ms, ...rest) {
        const id = set.call(
            window,
            function (...a) {
                pending.delete(id);
                return f.apply(this, a);
            },
            ms,
            ...rest,
        );
        pending.add(id);
        return id;
    };
    window.clearTimeout = function (id) {
        pending.delete(id);
        return clear.call(window, id);
    };
    window.setInterval = function (...a) {
        const id = every.apply(window, a);
        pending.add(id);
        return id;
    };
    window.clearInterval = function (id) {
        pending.delete(id);
        return stop.call(window, id);
    };
    window.kavTimers = () => pending.size;
}

test('axe finds nothing at any screen, and nothing grows with play', { timeout: 360_000 }, async (t) => {
    const { page, errors, close } = await openPage(siteFolder(), [pageHelpers, timerCounter], {
        viewport: { width: 1366, height: 768 },
    });
    t.after(close);
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const violations = {};
    const check = async (screen) => {
        if (!(await page.evaluate(() => typeof axe !== 'undefined'))) await page.evaluate(axeSource);
        const found = await page.evaluate(async () =>
            (await axe.run(document, { resultTypes: ['violations'] })).violations.map(
                (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`,
            ),
        );
        if (found.length) violations[screen] = found;
    };
    const counts = async () => {
        await cdp.send('HeapProfiler.collectGarbage');
        const { metrics } = await cdp.send('Performance.getMetrics');
        const metric = (name) => metrics.find((m) => m.name === name).value;
        // The game's lines for screen readers are a log of the last 200,
        // counted apart.
        const page_ = await page.evaluate(() => {
            const reading = document.getElementById('reading');
            const walker = document.createTreeWalker(reading, NodeFilter.SHOW_ALL);
            let nodes = 0;
            while (walker.nextNode()) ++nodes;
            return { timers: window.kavTimers(), readingNodes: nodes, lines: reading.childElementCount };
        });
        assert.ok(page_.lines <= 200, `${page_.lines} lines in the log`);
        return {
            listeners: metric('JSEventListeners'),
            nodes: metric('Nodes') - page_.readingNodes,
            timers: page_.timers,
        };
    };
    const player = keyboardPlayer(page);

    await page.waitForFunction(() => kavPage.ready === true, { timeout: 30_000 });
    await check('cover');
    await page.click('#start');
    await waitForScreen(page, errors, 'title', screens.title);
    await check('title');
    await player.press('Space');
    await waitForScreen(page, errors, 'menu', screens.menu);
    await player.press('F2');
    await waitForScreen(page, errors, 'registration', screens.registration);
    await check('a question');
    await registerAnna(page, errors, player);
    // A race: horse 1 for 10 dollars, then the start, and the next round.
    const race = async (round) => {
        await backHorseOne(page, errors, player, `start line ${round}`);
        await player.press('Space');
        await waitForScreen(page, errors, `race ${round}`, screens.race);
        if (round === 1) await check('the race');
        await waitForScreen(page, errors, `next round ${round}`, screens.betting, 90_000);
        // The sound's device is let go a while after the last sound.
        await sleep(2500);
    };
    await race(1);
    const afterOne = await counts();
    for (let round = 2; round <= 4; ++round) await race(round);
    const afterFour = await counts();
    t.diagnostic(`after one race ${JSON.stringify(afterOne)}, after four ${JSON.stringify(afterFour)}`);
    assert.deepEqual(afterFour, afterOne, 'what the page holds after four races against after one');

    await player.type('0');
    await player.press('Enter');
    await waitForScreen(page, errors, 'standings', screens.standings);
    await check('the standings');
    let menu = false;
    for (let press = 0; press < 30 && !menu; ++press) {
        await player.press('Space');
        menu = await page
            .waitForFunction(() => kavShot(640).cell(2, 2) === 0x0000aa, { timeout: 1000, polling: 50 })
            .then(
                () => true,
                () => false,
            );
    }
    assert.ok(menu, 'the standings never gave way to the menu');
    await player.press('Escape');
    await page.waitForFunction(() => kavPage.status === 0, { timeout: 15_000 });
    await check('the end');
    assert.deepEqual(violations, {});
    assert.deepEqual(errors, []);
});
