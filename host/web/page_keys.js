// The keys: the keyboard's, the on-screen ones and the letters of the
// system's keyboard go to the game; and the page's own buttons.
'use strict';

(function (page, state) {
    const words = state.words;
    const pad = document.getElementById('pad');

    // --- keys --------------------------------------------------------------
    // The game's key rule (host/web/key_input.cpp) says at once, for every
    // key, whether the game takes it: those it takes go to it, and the
    // browser does nothing else with them; all others keep the browser's
    // meaning and never reach the game. Left and right Alt are told apart
    // by the keys held (the rules differ for them).
    const held = new Set();
    const modifier = {
        shift: 1,
        ctrl: 2,
        leftAlt: 4,
        rightAlt: 8,
        altGraph: 16,
        meta: 32,
        capsLock: 64,
        numLock: 128,
        scrollLock: 256,
    };
    const use = { browser: 0, game: 1, fullScreen: 2 };
    function modifiersOf(event) {
        let bits = 0;
        if (event.shiftKey) bits |= modifier.shift;
        if (event.ctrlKey) bits |= modifier.ctrl;
        if (event.altKey) {
            bits |= held.has('AltRight') && !held.has('AltLeft') ? modifier.rightAlt : modifier.leftAlt;
        }
        if (event.getModifierState('AltGraph')) bits |= modifier.altGraph;
        if (event.metaKey) bits |= modifier.meta;
        if (event.getModifierState('CapsLock')) bits |= modifier.capsLock;
        if (event.getModifierState('NumLock')) bits |= modifier.numLock;
        if (event.getModifierState('ScrollLock')) bits |= modifier.scrollLock;
        return bits;
    }
    // Gives the game the key (KeyboardEvent.code, the code point it typed
    // or 0, the modifier bits) if it takes it; returns what the page does.
    function sendKey(code, typed, modifiers) {
        if (!state.runtimeReady) return use.browser;
        const size = code.length * 3 + 1;
        const stack = Module['stackSave']();
        const text = Module['stackAlloc'](size);
        Module['stringToUTF8'](code, text, size);
        const result = Module['_kav_web_key'](state.host, text, typed, modifiers);
        Module['stackRestore'](stack);
        return result;
    }
    // What an on-screen keyboard's Enter or Backspace comes as.
    const codeOfKey = { Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape', Tab: 'Tab' };
    function keyUse(event) {
        const characters = Array.from(event.key);
        const typed = characters.length === 1 ? characters[0].codePointAt(0) : 0;
        const code = event.code || codeOfKey[event.key] || '';
        if (!code && !typed) return use.browser;
        return sendKey(code, typed, modifiersOf(event));
    }
    function toggleFullScreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function () {});
        } else if (document.documentElement.requestFullscreen) {
            document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
        }
    }
    page.toggleFullScreen = toggleFullScreen;
    // The page's own controls keep Enter, Space and Tab.
    function isControl(target) {
        return target && target.id !== 'typing' && (target.tagName === 'BUTTON' || target.tagName === 'INPUT');
    }
    window.addEventListener(
        'keydown',
        function (event) {
            held.add(event.code);
            if (event.isComposing || event.keyCode === 229) return;
            if (!state.host) {
                // Before the game and after it: Enter or Space starts it.
                if (
                    state.startOffered() &&
                    event.target !== document.getElementById('start') &&
                    (event.key === 'Enter' || event.key === ' ') &&
                    !event.ctrlKey &&
                    !event.altKey &&
                    !event.metaKey
                ) {
                    event.preventDefault();
                    state.start();
                }
                return;
            }
            if (isControl(event.target) && (event.key === 'Enter' || event.key === ' ' || event.key === 'Tab')) {
                return;
            }
            const how = keyUse(event);
            if (how === use.browser) return;
            event.preventDefault();
            if (how === use.fullScreen && !event.repeat) toggleFullScreen();
        },
        true,
    );
    window.addEventListener(
        'keyup',
        function (event) {
            held.delete(event.code);
        },
        true,
    );
    window.addEventListener('blur', function () {
        held.clear();
    });

    // The on-screen keys: each press goes to the game as the key it names,
    // without taking the focus from the text field of the system's keyboard.
    pad.addEventListener('pointerdown', function (event) {
        const button = event.target.closest('button');
        if (!button) return;
        event.preventDefault();
        button.classList.add('down');
        setTimeout(function () {
            button.classList.remove('down');
        }, 120);
        if (button.id === 'letters') return;
        if (!state.host) return;
        sendKey(button.dataset.code, button.dataset.typed ? button.dataset.typed.codePointAt(0) : 0, 0);
    });
    pad.addEventListener('mousedown', function (event) {
        event.preventDefault();
    });
    // Before the game and after it, the pad's Enter and its "Any key" start
    // it, as the keyboard's do: on the click that ends the tap, which (unlike
    // the touch's pointerdown) lets the page sound.
    pad.addEventListener('click', function (event) {
        const button = event.target.closest('button');
        if (
            button &&
            !state.host &&
            state.startOffered() &&
            (button.dataset.code === 'Enter' || button.dataset.code === 'Space')
        ) {
            state.start();
        }
    });
    // Letters come from the system's keyboard, which a text field calls up;
    // what it types there goes to the game as typed characters. The field is
    // in the page only while it has the focus: a text field anywhere in a
    // page sets the browser's form filling to work on it (Chromium asks its
    // servers what the field is for, again and again without a network), and
    // a waiting page should cost nothing.
    function typeText(field) {
        if (state.host) {
            for (const character of Array.from(field.value)) sendKey('', character.codePointAt(0), 0);
        }
        field.value = '';
    }
    function lettersField() {
        const field = document.createElement('input');
        field.id = 'typing';
        field.type = 'text';
        field.autocomplete = 'off';
        field.spellcheck = false;
        field.setAttribute('autocapitalize', 'words');
        field.setAttribute('enterkeyhint', 'enter');
        field.setAttribute('aria-label', words.lettersField);
        field.addEventListener('input', function (event) {
            if (!event.isComposing) typeText(field);
        });
        field.addEventListener('compositionend', function () {
            typeText(field);
        });
        field.addEventListener('blur', function () {
            field.remove();
        });
        return field;
    }
    document.getElementById('letters').addEventListener('click', function () {
        let field = document.getElementById('typing');
        if (!field) field = pad.appendChild(lettersField());
        field.focus();
    });

    // --- the page's buttons ------------------------------------------------
    const fullScreenButton = document.getElementById('full-screen');
    const muteButton = document.getElementById('mute');
    const helpButton = document.getElementById('help-toggle');
    // A button pressed with the pointer gives the focus back, so that Space
    // and Enter go on going to the game.
    function pressed(button, action) {
        button.addEventListener('click', function (event) {
            action();
            if (event.detail > 0) button.blur();
        });
    }
    pressed(fullScreenButton, toggleFullScreen);
    document.addEventListener('fullscreenchange', function () {
        fullScreenButton.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
        state.layout();
    });
    pressed(muteButton, function () {
        const muted = !state.muted;
        state.muted = muted;
        muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
        muteButton.setAttribute('aria-label', muted ? words.unmute : words.mute);
        muteButton.setAttribute('title', muted ? words.unmute : words.mute);
        state.applyMute();
    });
    page.muted = function () {
        return state.muted;
    };
    pressed(helpButton, function () {
        const open = document.body.classList.toggle('help-open');
        helpButton.setAttribute('aria-expanded', open ? 'true' : 'false');
    });
})(kavPage, kavState);
