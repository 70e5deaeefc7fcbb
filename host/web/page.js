// The page's side of the web host, the first part of page.js (this file, then
// page_*.js, made into one by make_page.mjs), loaded before the program
// (kavalorium.js): the picture, the keys (the keyboard's and the on-screen
// ones), the sound, the game's waits and its clock, the start and the end,
// and what the page says when the program cannot run. The game calls in
// through the EM_JS functions of host/web/*.cpp; the page's events call the
// game through the exported kav_web_* functions, which return at once
// whatever the game does.
'use strict';

// Read by kavalorium.js, which adds the program to it.
var Module = { noInitialRun: true };

// The page's side that the program calls (host/web/*.cpp, EM_JS) and the
// tests read; each page_*.js adds its part to it.
var kavPage = { presents: 0 }; // presents: pictures put on the canvas (for measurements)

// The page's own words in each of its languages; the game's are its own
// (Italian). The language is the one page_head.js chose.
const kavWords = {
    en: {
        screen: "Kavalorium, the game's screen",
        lines: "The game's lines",
        loading: 'Loading…',
        start: 'Start',
        ended: 'The game has ended.',
        again: 'Play again',
        fullScreen: 'Full screen',
        fullScreenTitle: 'Full screen (Alt+Enter)',
        mute: 'Mute the page',
        unmute: 'Sound of the page on',
        keys: 'Show the keys',
        keysTitle: 'The keys',
        letters: "Letters: the system's keyboard",
        lettersField: 'Letters for the game',
        backspace: 'Backspace',
        anyKey: 'Any key',
        fromFile: (what) =>
            'This page was opened from a file, and the browser does not let it read the game ' +
            'beside it (' +
            what +
            ').\nServe the folder with any web server, for example ' +
            '"python3 -m http.server" in the folder, and open the page from there.',
        notLoaded: (what) =>
            'The game could not be loaded (' +
            what +
            ').\nThe connection may have failed, or ' +
            "something in the browser blocked the page's own files: load the page again, and allow " +
            "this site's scripts and WebAssembly if it stays so.",
        noWasm:
            'This browser cannot run WebAssembly, which the game is made of, or it is switched ' +
            'off.\nOpen the page in a current Firefox, Chromium, Chrome, Edge or Safari, or ' +
            'switch WebAssembly on.',
        downloadFailed: 'the download failed',
        stopped: 'the program stopped',
    },
    it: {
        screen: 'Kavalorium, lo schermo del gioco',
        lines: 'Le righe del gioco',
        loading: 'Caricamento…',
        start: 'Inizia',
        ended: 'La partita è finita.',
        again: 'Gioca ancora',
        fullScreen: 'Schermo intero',
        fullScreenTitle: 'Schermo intero (Alt+Invio)',
        mute: 'Silenzia la pagina',
        unmute: 'Riattiva il suono della pagina',
        keys: 'Mostra i tasti',
        keysTitle: 'I tasti',
        letters: 'Lettere: la tastiera del sistema',
        lettersField: 'Lettere per il gioco',
        backspace: 'Cancella',
        anyKey: 'Un tasto qualsiasi',
        fromFile: (what) =>
            'Questa pagina è stata aperta da un file, e il browser non le lascia leggere il ' +
            'gioco accanto (' +
            what +
            ').\nServi la cartella con un server web qualsiasi, per esempio ' +
            '"python3 -m http.server" nella cartella, e apri la pagina da lì.',
        notLoaded: (what) =>
            'Non è stato possibile caricare il gioco (' +
            what +
            ').\nLa connessione può ' +
            'essere caduta, o qualcosa nel browser ha bloccato i file della pagina: carica di nuovo la ' +
            'pagina, e consenti gli script e WebAssembly di questo sito se resta così.',
        noWasm:
            'Questo browser non sa eseguire WebAssembly, di cui il gioco è fatto, o lo ha ' +
            'disattivato.\nApri la pagina in un Firefox, Chromium, Chrome, Edge o Safari recente, o ' +
            'attiva WebAssembly.',
        downloadFailed: 'lo scaricamento non è riuscito',
        stopped: 'il programma si è fermato',
    },
};

// What the page's files share, and nothing else: set by the one that owns
// each field, read by the others.
var kavState = {
    host: 0, // the WebHost's address, while the game runs
    runtimeReady: false, // the program is loaded
    failed: false, // a failure is shown
    muted: false, // the page's mute button is pressed
    language: document.documentElement.lang === 'it' ? 'it' : 'en',
    words: null, // the page's words in its language
    start: null, // starts the game (page.js)
    startOffered: null, // whether the start button is shown (page.js)
    layout: null, // places the picture and the help (page_layout.js)
    applyMute: null, // applies the mute to the sound (page_sound.js)
    stopSound: null, // stops the sound at the game's end (page_sound.js)
    stopBlink: null, // stops the blink's timer at the game's end (page_picture.js)
};
kavState.words = kavWords[kavState.language];

// Start and end: the start button, the game's run and its end; and the
// service worker that keeps the page's files.
(function (page, state) {
    const words = state.words;
    const cover = document.getElementById('cover');
    const coverText = document.getElementById('cover-text');
    const startButton = document.getElementById('start');
    const view = document.getElementById('screen');

    // The page's own attributes in its language (its visible words are in
    // the page in both, page.css shows the one).
    const attributes = [
        ['screen', 'aria-label', 'screen'],
        ['reading', 'aria-label', 'lines'],
        ['full-screen', 'aria-label', 'fullScreen'],
        ['full-screen', 'title', 'fullScreenTitle'],
        ['mute', 'aria-label', 'mute'],
        ['mute', 'title', 'mute'],
        ['help-toggle', 'aria-label', 'keys'],
        ['help-toggle', 'title', 'keysTitle'],
        ['letters', 'aria-label', 'letters'],
    ];
    for (const [id, name, word] of attributes) document.getElementById(id).setAttribute(name, words[word]);
    for (const [selector, word] of [
        ['#pad [data-code="Backspace"]', 'backspace'],
        ['#pad .space', 'anyKey'],
    ])
        document.querySelector(selector).setAttribute('aria-label', words[word]);
    // The game's lines are Italian; what the page says of them is in its own.
    document.getElementById('reading').setAttribute('lang', state.language);

    // --- start and end -----------------------------------------------------
    // The start button is there from the first picture of the page: pressed
    // before the program has loaded, it says so, and the game starts as soon
    // as it has (the press is the gesture that lets the page sound, so the
    // sound's device is made at once; a press kept from before this script
    // came still counts, the page having had it).
    let wanted = false;
    function label(button, text) {
        button.replaceChildren(document.createTextNode(text));
        button.setAttribute('lang', state.language);
    }
    function offerStart(text, again) {
        coverText.textContent = text;
        coverText.setAttribute('lang', state.language);
        if (again) label(startButton, words.again);
        startButton.removeAttribute('aria-busy');
        startButton.hidden = false;
        cover.hidden = false;
        startButton.focus();
    }
    state.startOffered = function () {
        return !startButton.hidden && !state.host && !state.failed;
    };
    function run() {
        wanted = false;
        cover.hidden = true;
        startButton.hidden = true;
        if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
        // The game's screen has the focus while it runs: a screen reader
        // there passes the keys to the game.
        view.focus({ preventScroll: true });
        page.status = undefined;
        Module['callMain']([]);
    }
    function start() {
        if (state.failed || state.host || wanted) return;
        page.startAudio();
        if (state.runtimeReady) {
            run();
            return;
        }
        wanted = true;
        startButton.setAttribute('aria-busy', 'true');
        label(startButton, words.loading);
    }
    state.start = start;
    startButton.addEventListener('click', start);
    // Pressed before this script had come (page_head.js): started once the
    // page's scripts have all run.
    document.addEventListener('DOMContentLoaded', function () {
        if (window.kavPressed) start();
    });
    Module['onRuntimeInitialized'] = function () {
        if (state.failed) return;
        state.runtimeReady = true;
        page.ready = true;
        if (wanted) run();
    };
    page.ended = function (status, message) {
        state.host = 0; // the game's objects go once this returns
        state.stopSound();
        state.stopBlink();
        page.status = status;
        offerStart((message ? message + '\n' : '') + words.ended, true);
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
