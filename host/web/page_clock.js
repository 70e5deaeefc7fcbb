// The game's clock and its waits: the page's time without the time the tab
// was hidden, and the game's one pending sleep.
'use strict';

(function (page, state) {
    // --- the clock ---------------------------------------------------------
    // The game's time is the browser's monotonic time without the time the
    // tab was hidden: a hidden tab stops the game where it is, its sound
    // with it, and the game goes on from there when the tab is shown again.
    let hiddenSince = document.hidden ? performance.now() : null;
    let hiddenFor = 0;
    page.now = function () {
        return (hiddenSince !== null ? hiddenSince : performance.now()) - hiddenFor;
    };

    // --- waiting -----------------------------------------------------------
    // The game's one pending sleep: its timer, or a wake (a key, the sound),
    // ends it. A wake resumes the game through a message, so that it never
    // resumes inside its own call; so does the timer of a sleep shorter than
    // 4 ms, whose next sleep's timer would otherwise be one nested in a timer
    // (browsers make those last at least 4 ms). A sleep without a deadline
    // (a negative ms) has no timer: only a wake ends it. While the tab is
    // hidden no timer runs: the sleep waits for the tab to be shown.
    let resume = null;
    let sleepTimer = 0;
    let sleepUntil = 0; // page.now() at which the pending sleep ends, or Infinity
    let woken = false;
    const resumeChannel = new MessageChannel();
    function resumeGame() {
        const r = resume;
        resume = null;
        if (r) r();
    }
    resumeChannel.port1.onmessage = resumeGame;
    function armSleep() {
        if (sleepUntil === Infinity) return;
        const ms = Math.max(0, sleepUntil - page.now());
        sleepTimer = setTimeout(function () {
            sleepTimer = 0;
            if (ms < 4) resumeChannel.port2.postMessage(0);
            else resumeGame();
        }, ms);
    }
    page.sleep = function (ms, wakeUp) {
        if (woken) {
            woken = false;
            wakeUp();
            return;
        }
        resume = wakeUp;
        sleepUntil = ms < 0 ? Infinity : page.now() + ms;
        if (!document.hidden) armSleep();
    };
    page.wake = function () {
        if (!resume) {
            woken = true;
        } else if (document.hidden) {
            sleepUntil = 0; // at once when shown
        } else if (sleepTimer || sleepUntil === Infinity) {
            clearTimeout(sleepTimer);
            sleepTimer = 0;
            sleepUntil = 0;
            resumeChannel.port2.postMessage(0);
        }
    };

    // A hidden tab stops the clock and the sleep's timer; shown again, the
    // clock goes on from where it stopped and the sleep's timer runs again.
    document.addEventListener('visibilitychange', function () {
        if (document.hidden) {
            if (hiddenSince === null) hiddenSince = performance.now();
            clearTimeout(sleepTimer);
            sleepTimer = 0;
            return;
        }
        if (hiddenSince !== null) hiddenFor += performance.now() - hiddenSince;
        hiddenSince = null;
        if (resume && !sleepTimer) armSleep();
    });
})(kavPage, kavState);
