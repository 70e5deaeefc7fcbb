// The reference of bench/web_slow_start.mjs: an 80 x 25 text screen drawn in a
// canvas when its start button is pressed, as small a page as a game can be.
'use strict';
window.referenceReady = true; // its button answers from now on
document.getElementById('start').addEventListener('click', function () {
    const context = document.getElementById('screen').getContext('2d');
    context.fillStyle = '#aa5500';
    context.fillRect(0, 0, 640, 400);
    context.font = '16px monospace';
    context.fillStyle = '#5555ff';
    for (let row = 0; row < 25; ++row) context.fillText('REFERENCE '.repeat(8), 0, row * 16 + 13);
    window.referenceDrawn = performance.now();
});
