// The page at the game's waits, counted in the page itself (headless
// Chromium): at a wait for a key it sets no timer, asks for no animation
// frame, posts no message, draws nothing and the game asks for no timed
// sleep; where something blinks, each turn of the blink is one timer and one
// picture and nothing comes between them (the menu's blinking text 3.75
// turns a second, an answer's cursor 7.5), and a hidden tab's blink stops.
// These are counts, not timings: a slow machine may draw fewer turns, never
// more.
//
//   KAV_WEB_SITE=build/web/site node tests/e2e/web_waits_e2e_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickToStart, openPage, siteFolder } from './web_page.mjs';
import { pageHelpers, screens, waitForScreen } from './web_game.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// Runs in the page before its scripts: counts every timer set and fired,
/// interval, animation frame and message the page's scripts ask for, and
/// the game's sleeps with a deadline.
function counters() {
    const count = { timers: 0, fired: 0, intervals: 0, frames: 0, messages: 0, timedSleeps: 0 };
    window.kavCounts = count;
    const setTimeoutOf = window.setTimeout;
    window.setTimeout = function (callback, ...rest) {
        count.timers += 1;
        return setTimeoutOf.call(
            this,
            function (...args) {
                count.fired += 1;
                return callback.apply(this, args);
            },
            ...rest,
        );
    };
    const setIntervalOf = window.setInterval;
    window.setInterval = function (...args) {
        count.intervals += 1;
        return setIntervalOf.apply(this, args);
    };
    const frameOf = window.requestAnimationFrame;
    window.requestAnimationFrame = function (...args) {
        count.frames += 1;
        return frameOf.apply(this, args);
    };
    const postOf = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (...args) {
        count.messages += 1;
        return postOf.apply(this, args);
    };
    document.addEventListener('DOMContentLoaded', () => {
        const sleepOf = kavPage.sleep;
        kavPage.sleep = function (ms, wakeUp) {
            if (ms >= 0) count.timedSleeps += 1;
            return sleepOf.call(this, ms, wakeUp);
        };
    });
}

/// What the page does in `seconds` of a wait, from a moment after the
/// last sound's device has been let go (2 s after it): the counts, the
/// pictures drawn and the page time that passed.
async function countWait(page, seconds = 2.5) {
    await sleep(3000);
    // On a busy machine the device may go later than that: the count starts
    // once it has.
    await page.waitForFunction(() => !kavPage.audioContext(), { timeout: 60_000 });
    await page.evaluate(() => {
        for (const key of Object.keys(window.kavCounts)) window.kavCounts[key] = 0;
        window.kavCountFrom = { presents: kavPage.presents, time: performance.now() };
    });
    await sleep(seconds * 1000);
    return page.evaluate(() => ({
        ...window.kavCounts,
        pictures: kavPage.presents - window.kavCountFrom.presents,
        ms: performance.now() - window.kavCountFrom.time,
    }));
}

const still = { timers: 0, fired: 0, intervals: 0, frames: 0, messages: 0, timedSleeps: 0, pictures: 0 };

/// A blinking wait: every wake-up of the page is a timer that draws one
/// picture, one for each turn of the blink at most (`turn` ms), nothing
/// else, and the game itself sleeps without a deadline.
function assertBlinks(what, seen, turn) {
    const { ms, ...counts } = seen;
    const most = Math.floor(ms / turn) + 1;
    assert.ok(
        counts.pictures >= 1 && counts.pictures <= most,
        `${what}: ${counts.pictures} pictures in ${ms.toFixed(0)} ms, turns of ${turn} ms`,
    );
    assert.deepEqual(
        counts,
        { ...still, timers: counts.pictures, fired: counts.pictures, pictures: counts.pictures },
        `${what}: a timer and a picture a turn and nothing else`,
    );
}

test(
    'at a wait for a key the page does nothing; a blink is a timer and a picture a turn',
    {
        timeout: 120_000,
    },
    async (t) => {
        const { page, browser, errors, close } = await openPage(siteFolder(), [pageHelpers, counters]);
        t.after(close);
        await clickToStart(page, errors);

        const assertStill = async (what) => {
            const { ms, ...counts } = await countWait(page);
            assert.deepEqual(counts, still, `${what}: the page woke in ${ms.toFixed(0)} ms of a wait`);
        };
        await waitForScreen(page, errors, 'title', screens.title);
        await assertStill('the title');

        await page.keyboard.press('Space');
        await waitForScreen(page, errors, 'menu', screens.menu);
        assertBlinks('the menu', await countWait(page), 266.667);
        // A hidden tab's blink stops with its clock; shown again, it goes on.
        const other = await browser.newPage();
        await other.bringToFront();
        assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
        await assertStill('the menu in a hidden tab');
        await page.bringToFront();
        await other.close();
        assertBlinks('the menu shown again', await countWait(page), 266.667);

        await page.keyboard.press('F1');
        await sleep(500);
        await assertStill('the instructions');

        await page.keyboard.press('Space');
        await waitForScreen(page, errors, 'menu', screens.menu);
        await page.keyboard.press('F2');
        await waitForScreen(page, errors, 'registration', screens.registration);
        assertBlinks('the number of players', await countWait(page), 133.333);

        await page.keyboard.type('1', { delay: 40 });
        await page.keyboard.press('Enter');
        await sleep(300);
        await page.keyboard.type('Anna', { delay: 40 });
        assertBlinks('a name typed', await countWait(page), 133.333);

        await page.keyboard.press('Enter');
        await waitForScreen(page, errors, 'betting', screens.betting);
        await page.keyboard.type('1', { delay: 40 });
        await page.keyboard.press('Enter');
        await page.keyboard.type('10', { delay: 40 });
        await page.keyboard.press('Enter');
        await waitForScreen(page, errors, 'start line', screens.startLine);
        await assertStill('the start line');
        assert.deepEqual(errors, []);
    },
);
