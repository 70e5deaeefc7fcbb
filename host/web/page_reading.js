// The game's text for a screen reader, in a polite live region.
'use strict';

(function (page, state) {
    // --- reading -----------------------------------------------------------
    // The game's text for a screen reader, as the terminal's screen-reader
    // mode writes it (host::ScreenReader): a paragraph a line in a polite
    // live region; a question's line grows as the player types the answer.
    // The lines are the game's, in Italian; the region's own name is in the
    // page's language.
    const reading = document.getElementById('reading');
    let openLine = null;
    page.read = function (text) {
        text.split('\n').forEach(function (part, i) {
            if (i > 0) openLine = null;
            if (part === '') return;
            if (!openLine) {
                openLine = reading.appendChild(document.createElement('p'));
                openLine.lang = 'it';
            }
            openLine.appendChild(document.createTextNode(part));
        });
        while (reading.childElementCount > 200) reading.firstElementChild.remove();
    };
})(kavPage, kavState);
