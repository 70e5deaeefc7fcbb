// Inlined in index.html's head (make_page.mjs): what must hold before
// anything is shown. The page's own words are in the first of the browser's
// languages that the page has (Italian or English), else English: the words of
// each language are in the page side by side, each with its lang, page.css
// shows those of the language named here, and page.js sets the page's
// attributes in it. And a press of the start button that comes before the
// page's script is kept for it, so that one press is enough on a slow network.
document.documentElement.lang = (navigator.languages || [navigator.language || ''])
    .map(function (tag) {
        return String(tag).slice(0, 2).toLowerCase();
    })
    .concat('en')
    .filter(function (code) {
        return code === 'it' || code === 'en';
    })[0];
var kavPressed = false;
addEventListener(
    'click',
    function (event) {
        if (event.target.closest && event.target.closest('#start')) kavPressed = true;
    },
    true,
);
