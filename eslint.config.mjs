// The JavaScript's linter (npm run lint): ESLint's recommended rules, with
// the globals each kind of file really has. Formatting is Prettier's
// (.prettierrc.json), so no rule here is about layout.
import js from '@eslint/js';
import globals from 'globals';

// What the page's scripts share (host/web/page.js declares them; the
// program, kavalorium.js, adds itself to Module).
const pageGlobals = { Module: 'readonly', kavPage: 'readonly', kavState: 'readonly' };

export default [
    // The page's generated and installed files are not ours to lint.
    { ignores: ['build/**', 'node_modules/**', 'bench/out/**'] },
    js.configs.recommended,
    {
        // Unused arguments stay named where a callback's signature says what
        // it is given; a leading _ marks one that is meant to go unused.
        rules: {
            'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none', varsIgnorePattern: '^_' }],
        },
    },
    {
        // The page's scripts: classic scripts loaded in index.html's order.
        files: ['host/web/page*.js'],
        languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
    },
    {
        files: ['host/web/page_*.js'],
        languageOptions: { globals: pageGlobals },
    },
    {
        // page.js declares what the others share; the others use it.
        files: ['host/web/page.js'],
        rules: {
            'no-unused-vars': [
                'error',
                { args: 'none', caughtErrors: 'none', varsIgnorePattern: '^(_|Module$|kavPage$|kavState$)' },
            ],
        },
    },
    {
        // page_head.js, inside index.html, keeps a press of Start made
        // before page.js has come, for page.js.
        files: ['host/web/page_head.js'],
        rules: {
            'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none', varsIgnorePattern: '^(_|kavPressed$)' }],
        },
    },
    {
        // The slow-start bench's reference page.
        files: ['bench/web_reference/*.js'],
        languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
    },
    {
        files: ['host/web/speaker.js'],
        languageOptions: { sourceType: 'script', globals: { ...globals.audioWorklet } },
    },
    {
        files: ['host/web/service-worker.js'],
        languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
    },
    {
        // The tests, benches and tools run under node and hand functions to
        // the page (page.evaluate), which run there with the page's globals
        // and the tests' own reader of the canvas (kavShot, tests/e2e/web_game.mjs)
        // and the accessibility checker they put into it (axe).
        files: ['**/*.mjs'],
        languageOptions: {
            sourceType: 'module',
            globals: { ...globals.node, ...globals.browser, ...pageGlobals, kavShot: 'readonly', axe: 'readonly' },
        },
    },
];
