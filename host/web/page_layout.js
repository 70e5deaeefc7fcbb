// Where the picture and the help go in the window, with a keyboard or on a
// touch screen.
'use strict';

(function (page, state) {
    const stage = document.getElementById('stage');
    const view = document.getElementById('screen');
    const keysHelp = document.getElementById('keys');
    const pad = document.getElementById('pad');
    const startButton = document.getElementById('start');

    // --- layout ------------------------------------------------------------
    // On a screen with a keyboard the picture takes the largest whole
    // multiple of 640 x 480 device pixels that fits in the window with a
    // border of at least 1/16 around it, as the window does, or the largest
    // 4:3 rectangle inside that border in a smaller window. The help sits on
    // the border under the picture; where the border is too narrow for it,
    // the picture moves up, and where even that does not give it room, the
    // help folds away behind the "?" button, so that it never costs the
    // picture a step. On a touch screen the picture is fitted to the width
    // (portrait) or to the height beside the on-screen keys (landscape),
    // with the help in two lines under it.
    page.placed = undefined;
    function helpHeight() {
        const folded = keysHelp.classList.contains('folded');
        keysHelp.classList.remove('folded');
        const height = keysHelp.offsetHeight;
        if (folded) keysHelp.classList.add('folded');
        return height;
    }
    function place(x, y, w, h) {
        view.style.left = x + 'px';
        view.style.top = y + 'px';
        view.style.width = w + 'px';
        view.style.height = h + 'px';
        page.placed = { x: x, y: y, w: w, h: h };
    }
    function fold(folded) {
        keysHelp.classList.toggle('folded', folded);
        document.body.classList.toggle('folded-help', folded);
    }
    function layout() {
        const body = document.body;
        const ratio = window.devicePixelRatio || 1;
        if (state.touch) {
            const landscape = window.innerWidth > window.innerHeight;
            body.classList.toggle('landscape', landscape);
            fold(false);
            const help = helpHeight();
            if (!landscape) {
                const w = window.innerWidth;
                const h = Math.floor((w * 3) / 4);
                stage.style.height = h + help + 'px';
                place(0, 0, w, h);
            } else {
                stage.style.height = '';
                const room = stage.clientHeight - help;
                const h = Math.max(1, Math.min(room, Math.floor((stage.clientWidth * 3) / 4)));
                const w = Math.floor((h * 4) / 3);
                place(Math.floor((stage.clientWidth - w) / 2), 0, w, h);
            }
            return;
        }
        body.classList.remove('landscape');
        stage.style.height = '';
        const dw = Math.round(stage.clientWidth * ratio);
        const dh = Math.round(stage.clientHeight * ratio);
        const whole = Math.min(Math.floor(dw / 720), Math.floor(dh / 540));
        let w;
        let h;
        if (whole >= 1) {
            w = 640 * whole;
            h = 480 * whole;
        } else {
            w = Math.max(4, Math.floor(Math.min((dw * 8) / 9, (((dh * 8) / 9) * 4) / 3)));
            h = Math.floor((w * 3) / 4);
        }
        const x = Math.floor((dw - w) / 2);
        let y = Math.floor((dh - h) / 2);
        const help = Math.ceil(helpHeight() * ratio);
        if (dh - y - h >= help) {
            fold(false);
        } else if (dh - h >= help) {
            y = Math.floor((dh - h - help) / 2);
            fold(false);
        } else {
            fold(true);
        }
        place(x / ratio, y / ratio, w / ratio, h / ratio);
    }
    state.layout = layout;
    window.addEventListener('resize', layout);
    window.addEventListener('orientationchange', layout);

    function useTouch() {
        if (state.touch) return;
        state.touch = true;
        document.body.classList.add('touch');
        pad.hidden = false;
        startButton.textContent = startButton.textContent.replace('Click', 'Tap');
        layout();
    }
    if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) useTouch();
    window.addEventListener('pointerdown', function (event) {
        if (event.pointerType === 'touch') useTouch();
    }, true);

    layout();
})(kavPage, kavState);
