// What the page says when the program cannot run: the first failure is the
// one shown, with what happened and what to do.
'use strict';

(function (page, state) {
    const cover = document.getElementById('cover');
    const coverText = document.getElementById('cover-text');
    const startButton = document.getElementById('start');

    // --- what went wrong ---------------------------------------------------
    // The first failure is the one shown: what happened, and what to do.
    function fail(text) {
        if (state.failed) return;
        state.failed = true;
        state.host = 0;
        coverText.textContent = text;
        coverText.className = 'failure';
        startButton.hidden = true;
        cover.hidden = false;
    }
    function loadFailure(what) {
        if (location.protocol === 'file:') {
            return 'This page was opened from a file, and the browser does not let it read the game ' +
                'beside it (' + what + ').\nServe the folder with any web server, for example ' +
                '"python3 -m http.server" in the folder, and open the page from there.';
        }
        return 'The game could not be loaded (' + what + ').\nThe connection may have failed, or ' +
            'something in the browser blocked the page\'s own files: load the page again, and allow ' +
            'this site\'s scripts and WebAssembly if it stays so.';
    }
    page.fail = fail;
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        fail('This browser cannot run WebAssembly, which the game is made of, or it is switched ' +
             'off.\nOpen the page in a current Firefox, Chromium, Chrome, Edge or Safari, or ' +
             'switch WebAssembly on.');
    }
    // A script of the page that does not load.
    window.addEventListener('error', function (event) {
        const target = event.target;
        if (target && target.tagName === 'SCRIPT') fail(loadFailure(target.src.split('/').pop()));
    }, true);
    // Opened from a file, most browsers refuse the page its program (and say
    // so to no script of the page's): try for it.
    if (location.protocol === 'file:') {
        fetch('kavalorium.wasm').then(function (response) {
            if (!response.ok) fail(loadFailure('kavalorium.wasm'));
        }, function () { fail(loadFailure('kavalorium.wasm')); });
    }
    // The program's own download failing before it runs.
    window.addEventListener('unhandledrejection', function (event) {
        if (state.runtimeReady) return;
        const reason = event.reason;
        fail(loadFailure(String((reason && reason.message) || reason || 'the download failed').slice(0, 160)));
    });
    Module['onAbort'] = function (what) {
        fail(loadFailure(String(what || 'the program stopped').replace(/^abort\(|\)$/g, '').slice(0, 160)));
    };
})(kavPage, kavState);
