// The page's side of the web host, loaded first of the page's scripts (page.js,
// then page_*.js in index.html's order) and before the program (kavalorium.js):
// the picture, the keys (the keyboard's and the on-screen ones), the sound,
// the game's waits and its clock, the start and the end, and what the page
// says when the program cannot run. The game calls in through the EM_JS
// functions of host/web/*.cpp; the page's events call the game through the
// exported kav_web_* functions, which return at once whatever the game does.
'use strict';

// Read by kavalorium.js, which adds the program to it.
var Module = { noInitialRun: true };

// The page's side that the program calls (host/web/*.cpp, EM_JS) and the
// tests read; each page_*.js adds its part to it.
var kavPage = { presents: 0 };  // presents: pictures put on the canvas (for measurements)

// What the page's files share, and nothing else: set by the one that owns
// each field, read by the others.
var kavState = {
    host: 0,              // the WebHost's address, while the game runs
    runtimeReady: false,  // the program is loaded
    failed: false,        // a failure is shown
    touch: false,         // the page is used on a touch screen
    muted: false,         // the page's mute button is pressed
    start: null,          // starts the game (page.js)
    layout: null,         // places the picture and the help (page_layout.js)
    applyMute: null,      // applies the mute to the sound (page_sound.js)
    stopSound: null,      // stops the sound at the game's end (page_sound.js)
    stopBlink: null,      // stops the blink's timer at the game's end (page_picture.js)
};

// Start and end: the start button, the game's run and its end; and the
// service worker that keeps the page's files.
(function (page, state) {
    const cover = document.getElementById('cover');
    const coverText = document.getElementById('cover-text');
    const startButton = document.getElementById('start');
    const view = document.getElementById('screen');

    // --- start and end -----------------------------------------------------
    function offerStart(text, label) {
        coverText.textContent = text;
        startButton.textContent = (state.touch ? 'Tap' : 'Click') + label;
        startButton.hidden = false;
        cover.hidden = false;
        startButton.focus();
    }
    function start() {
        if (!state.runtimeReady || state.failed || state.host) return;
        cover.hidden = true;
        startButton.hidden = true;
        if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
        // The game's screen has the focus while it runs: a screen reader
        // there passes the keys to the game.
        view.focus({ preventScroll: true });
        page.status = undefined;
        page.startAudio();
        Module['callMain']([]);
    }
    state.start = start;
    startButton.addEventListener('click', start);
    Module['onRuntimeInitialized'] = function () {
        if (state.failed) return;
        state.runtimeReady = true;
        offerStart('', ' to start');
    };
    page.ended = function (status, message) {
        state.host = 0;  // the game's objects go once this returns
        state.stopSound();
        state.stopBlink();
        page.status = status;
        offerStart((message ? message + '\n' : '') + 'The game has ended.', ' or press Enter to play again');
    };

    // --- installing --------------------------------------------------------
    // The service worker keeps the page's files, so that it starts offline
    // after one visit (only where the browser allows one: https, or this
    // machine).
    if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
        window.addEventListener('load', function () {
            navigator.serviceWorker.register('service-worker.js').catch(function () {});
        });
    }
})(kavPage, kavState);
