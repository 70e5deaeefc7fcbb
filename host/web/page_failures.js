// What the page says when the program cannot run: the first failure is the
// one shown, with what happened and what to do.
'use strict';

(function (page, state) {
    const cover = document.getElementById('cover');
    const coverText = document.getElementById('cover-text');
    const startButton = document.getElementById('start');
    const words = state.words;

    // --- what went wrong ---------------------------------------------------
    // The first failure is the one shown: what happened, and what to do.
    function fail(text) {
        if (state.failed) return;
        state.failed = true;
        state.host = 0;
        coverText.textContent = text;
        coverText.className = 'failure';
        coverText.setAttribute('lang', state.language);
        startButton.hidden = true;
        cover.hidden = false;
    }
    function loadFailure(what) {
        return location.protocol === 'file:' ? words.fromFile(what) : words.notLoaded(what);
    }
    page.fail = fail;
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        fail(words.noWasm);
    }
    // A script of the page that does not load.
    window.addEventListener(
        'error',
        function (event) {
            const target = event.target;
            if (target && target.tagName === 'SCRIPT') fail(loadFailure(target.src.split('/').pop()));
        },
        true,
    );
    // Opened from a file, most browsers refuse the page its program (and say
    // so to no script of the page's): try for it.
    if (location.protocol === 'file:') {
        fetch('kavalorium.wasm').then(
            function (response) {
                if (!response.ok) fail(loadFailure('kavalorium.wasm'));
            },
            function () {
                fail(loadFailure('kavalorium.wasm'));
            },
        );
    }
    // The program's own download failing before it runs.
    window.addEventListener('unhandledrejection', function (event) {
        if (state.runtimeReady) return;
        const reason = event.reason;
        fail(loadFailure(String((reason && reason.message) || reason || words.downloadFailed).slice(0, 160)));
    });
    Module['onAbort'] = function (what) {
        fail(
            loadFailure(
                String(what || words.stopped)
                    .replace(/^abort\(|\)$/g, '')
                    .slice(0, 160),
            ),
        );
    };
})(kavPage, kavState);
