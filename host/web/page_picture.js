// The picture: the console's pixels on the canvas, drawn when the game has
// changed them and at each blink.
'use strict';

(function (page, state) {
    const stage = document.getElementById('stage');

    // --- picture -----------------------------------------------------------
    // The canvas holds the console's own pixels (640 x 200 or 320 x 200);
    // the browser scales it, without smoothing, to the picture's place, and
    // the stage around it shows the border colour. The game hands over only
    // the parts that changed since the last picture; nothing when nothing
    // did.
    // The canvas is desynchronized: what is put into it goes to the screen
    // through the compositor alone, without a frame of the page (style,
    // layout, paint, commit) and without a copy of the whole canvas before
    // each change (a canvas the compositor still shows is copied before it
    // is drawn into): a blink of one cell costs the page's renderer less than
    // half of what it does in a plain canvas (bench/web_wait_cost.mjs). A
    // browser that has no such canvas draws a plain one.
    const view = document.getElementById('screen');
    const viewContext = view.getContext('2d', { alpha: false, desynchronized: true });
    let framePending = false;
    let fullNext = true; // the canvas lost what it showed
    let blinkTimer = 0;
    let shownBorder = -1;

    page.attach = function (address) {
        state.host = address;
        fullNext = true;
        page.requestFrame();
    };

    function drawFrame() {
        framePending = false;
        if (!state.host) return;
        clearTimeout(blinkTimer);
        const next = Module['_kav_web_draw'](state.host, fullNext ? 1 : 0);
        fullNext = false;
        // A blink is drawn from its timer at once: an animation frame
        // would only add a frame of the browser's to each.
        if (next >= 0 && !document.hidden) blinkTimer = setTimeout(drawFrame, next + 1);
    }
    page.requestFrame = function () {
        if (framePending) return;
        framePending = true;
        requestAnimationFrame(drawFrame);
    };
    view.addEventListener('contextrestored', function () {
        fullNext = true;
        page.requestFrame();
    });

    function cssColour(rgb) {
        return '#' + (0x1000000 + rgb).toString(16).slice(1);
    }
    // The picture's pixels are `width` x `height` RGBA at `at` in `heap`, the
    // program's memory; `rects` holds x, y, width and height of each part
    // that changed, and only those go into the canvas, straight from the
    // program's memory. The image over that memory is made once, and again
    // only when the picture moves or the memory grows (a turn of a blink
    // then allocates nothing).
    let pixels = null;
    let pixelsAt = -1;
    page.present = function (heap, at, width, height, border, rects) {
        if (view.width !== width || view.height !== height) {
            view.width = width;
            view.height = height;
        }
        if (
            !pixels ||
            pixels.data.buffer !== heap.buffer ||
            pixelsAt !== at ||
            pixels.width !== width ||
            pixels.height !== height
        ) {
            pixels = new ImageData(new Uint8ClampedArray(heap.buffer, at, width * height * 4), width, height);
            pixelsAt = at;
        }
        for (let i = 0; i + 3 < rects.length; i += 4)
            viewContext.putImageData(pixels, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
        if (border !== shownBorder) {
            stage.style.backgroundColor = cssColour(border);
            shownBorder = border;
        }
        page.presents += 1;
    };
    // The blink's timer stops with the game.
    state.stopBlink = function () {
        clearTimeout(blinkTimer);
    };
    // A hidden tab's clock stands still, so its blink would not turn: its
    // timer stops (else it would find nothing to draw, again and again).
    // Shown again, the tab draws what changed meanwhile.
    document.addEventListener('visibilitychange', function () {
        if (document.hidden) {
            clearTimeout(blinkTimer);
            blinkTimer = 0;
            return;
        }
        page.requestFrame();
    });
})(kavPage, kavState);
