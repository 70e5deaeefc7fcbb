// Where the picture goes in the stage. Which layout the page has (with a
// keyboard, or on a touch screen with the on-screen keys) is page.css's
// choice, made before anything is shown; this places the picture in the
// stage it gives.
'use strict';

(function (page, state) {
    const stage = document.getElementById('stage');
    const view = document.getElementById('screen');
    const bar = document.getElementById('bar');
    const coarse = window.matchMedia('(pointer: coarse)');

    // --- layout ------------------------------------------------------------
    // The picture is the largest 4:3 rectangle that fits in the stage (above
    // the bar of the help and the buttons), in whole device pixels. Where that
    // is within a few percent of a whole multiple of 640 x 480 device pixels,
    // it is that multiple, so that every pixel of the console is the same
    // size; elsewhere the browser scales the canvas by nearest neighbour
    // (page.css), so that the console's pixels differ by one device pixel at
    // most and the text stays sharp. Where the bar would cost the picture more
    // than an eighth of its height (a small window), the help folds away
    // behind the "?" button and the buttons go over the border's corner. On a
    // touch screen the bar keeps its room whatever the stage.
    const wholeStepSlack = 1.05; // a picture at most 5% larger than a whole step is drawn at the step
    const foldBelow = 0.88; // the picture with the bar, as a part of the picture without it
    page.placed = undefined;
    function place(x, y, w, h) {
        view.style.left = x + 'px';
        view.style.top = y + 'px';
        view.style.width = w + 'px';
        view.style.height = h + 'px';
        page.placed = { x: x, y: y, w: w, h: h };
    }
    function fold(folded) {
        document.body.classList.toggle('folded-help', folded);
    }
    // The width of the largest 4:3 picture in `w` x `h`, a multiple of 4.
    function fitted(w, h) {
        return Math.max(4, Math.floor(Math.min(w, (h * 4) / 3) / 4) * 4);
    }
    function layout() {
        const ratio = window.devicePixelRatio || 1;
        fold(false);
        const dw = Math.round(stage.clientWidth * ratio);
        let room = Math.round(stage.clientHeight * ratio);
        let w = fitted(dw, room);
        if (!coarse.matches && w < fitted(dw, room + Math.round(bar.offsetHeight * ratio)) * foldBelow) {
            fold(true);
            room = Math.round(stage.clientHeight * ratio);
            w = fitted(dw, room);
        }
        const step = Math.floor(w / 640);
        if (step >= 1 && w <= step * 640 * wholeStepSlack) w = step * 640;
        const h = (w * 3) / 4;
        place(Math.floor((dw - w) / 2) / ratio, Math.max(0, Math.floor((room - h) / 2)) / ratio, w / ratio, h / ratio);
    }
    state.layout = layout;
    window.addEventListener('resize', layout);
    coarse.addEventListener('change', layout);

    layout();
})(kavPage, kavState);
