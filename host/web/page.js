// The page's side of the web host, loaded before the program (kavalorium.js):
// the picture, the keys (the keyboard's and the on-screen ones), the sound,
// the game's waits and its clock, the start and the end, and what the page
// says when the program cannot run. The game calls in through the EM_JS
// functions of host/web/*.cpp; the page's events call the game through the
// exported kav_web_* functions, which return at once whatever the game does.
'use strict';

// Read by kavalorium.js, which adds the program to it.
var Module = { noInitialRun: true };

var kavPage = (function () {
    const page = {};
    let host = 0;  // the WebHost's address, while the game runs
    let runtimeReady = false;
    let failed = false;
    page.presents = 0;  // pictures put on the canvas (for measurements)

    const stage = document.getElementById('stage');
    const cover = document.getElementById('cover');
    const coverText = document.getElementById('cover-text');
    const startButton = document.getElementById('start');
    const keysHelp = document.getElementById('keys');
    const pad = document.getElementById('pad');
    const typing = document.getElementById('typing');

    // --- what went wrong ---------------------------------------------------
    // The first failure is the one shown: what happened, and what to do.
    function fail(text) {
        if (failed) return;
        failed = true;
        host = 0;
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
        if (runtimeReady) return;
        const reason = event.reason;
        fail(loadFailure(String((reason && reason.message) || reason || 'the download failed').slice(0, 160)));
    });
    Module['onAbort'] = function (what) {
        fail(loadFailure(String(what || 'the program stopped').replace(/^abort\(|\)$/g, '').slice(0, 160)));
    };

    // --- the clock ---------------------------------------------------------
    // The game's time is the browser's monotonic time without the time the
    // tab was hidden: a hidden tab stops the game where it is, its sound
    // with it, and the game goes on from there when the tab is shown again.
    let hiddenSince = document.hidden ? performance.now() : null;
    let hiddenFor = 0;
    page.now = function () {
        return (hiddenSince !== null ? hiddenSince : performance.now()) - hiddenFor;
    };

    // --- waiting -----------------------------------------------------------
    // The game's one pending sleep: its timer, or a wake (a key, the sound),
    // ends it. A wake resumes the game through a message, so that it never
    // resumes inside its own call; so does the timer of a sleep shorter than
    // 4 ms, whose next sleep's timer would otherwise be one nested in a timer
    // (browsers make those last at least 4 ms). A sleep without a deadline
    // (a negative ms) has no timer: only a wake ends it. While the tab is
    // hidden no timer runs: the sleep waits for the tab to be shown.
    let resume = null;
    let sleepTimer = 0;
    let sleepUntil = 0;  // page.now() at which the pending sleep ends, or Infinity
    let woken = false;
    const resumeChannel = new MessageChannel();
    function resumeGame() {
        const r = resume;
        resume = null;
        if (r) r();
    }
    resumeChannel.port1.onmessage = resumeGame;
    function armSleep() {
        if (sleepUntil === Infinity) return;
        const ms = Math.max(0, sleepUntil - page.now());
        sleepTimer = setTimeout(function () {
            sleepTimer = 0;
            if (ms < 4) resumeChannel.port2.postMessage(0);
            else resumeGame();
        }, ms);
    }
    page.sleep = function (ms, wakeUp) {
        if (woken) {
            woken = false;
            wakeUp();
            return;
        }
        resume = wakeUp;
        sleepUntil = ms < 0 ? Infinity : page.now() + ms;
        if (!document.hidden) armSleep();
    };
    page.wake = function () {
        if (!resume) {
            woken = true;
        } else if (document.hidden) {
            sleepUntil = 0;  // at once when shown
        } else if (sleepTimer || sleepUntil === Infinity) {
            clearTimeout(sleepTimer);
            sleepTimer = 0;
            sleepUntil = 0;
            resumeChannel.port2.postMessage(0);
        }
    };

    page.attach = function (address) {
        host = address;
        fullNext = true;
        page.requestFrame();
    };

    // --- picture -----------------------------------------------------------
    // The canvas holds the console's own pixels (640 x 200 or 320 x 200);
    // the browser scales it, without smoothing, to the picture's place, and
    // the stage around it shows the border colour. The game hands over only
    // the parts that changed since the last picture; nothing when nothing
    // did.
    const view = document.getElementById('screen');
    const viewContext = view.getContext('2d', { alpha: false });
    let framePending = false;
    let fullNext = true;  // the canvas lost what it showed
    let blinkTimer = 0;
    let shownBorder = -1;

    function drawFrame() {
        framePending = false;
        if (!host) return;
        clearTimeout(blinkTimer);
        const next = Module['_kav_web_draw'](host, fullNext ? 1 : 0);
        fullNext = false;
        // A blink is drawn from its timer at once: an animation frame
        // would only add a frame of the browser's to each.
        if (next >= 0) blinkTimer = setTimeout(drawFrame, next + 1);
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
    // that changed, and only those go into the canvas, each straight from
    // the rows of the program's memory it lies in.
    page.present = function (heap, at, width, height, border, rects) {
        if (view.width !== width || view.height !== height) {
            view.width = width;
            view.height = height;
        }
        for (let i = 0; i + 3 < rects.length; i += 4) {
            const y = rects[i + 1];
            const h = rects[i + 3];
            const rows = new ImageData(new Uint8ClampedArray(heap.buffer, at + y * width * 4, width * h * 4), width, h);
            viewContext.putImageData(rows, 0, y, rects[i], 0, rects[i + 2], h);
        }
        if (border !== shownBorder) {
            stage.style.backgroundColor = cssColour(border);
            shownBorder = border;
        }
        page.presents += 1;
    };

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
    let touch = false;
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
        if (touch) {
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
    window.addEventListener('resize', layout);
    window.addEventListener('orientationchange', layout);

    function useTouch() {
        if (touch) return;
        touch = true;
        document.body.classList.add('touch');
        pad.hidden = false;
        startButton.textContent = startButton.textContent.replace('Click', 'Tap');
        layout();
    }
    if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) useTouch();
    window.addEventListener('pointerdown', function (event) {
        if (event.pointerType === 'touch') useTouch();
    }, true);

    // --- keys --------------------------------------------------------------
    // The game's key rule (host/web/key_input.cpp) says at once, for every
    // key, whether the game takes it: those it takes go to it, and the
    // browser does nothing else with them; all others keep the browser's
    // meaning and never reach the game. Left and right Alt are told apart
    // by the keys held (the rules differ for them).
    const held = new Set();
    const modifier = {
        shift: 1, ctrl: 2, leftAlt: 4, rightAlt: 8, altGraph: 16, meta: 32,
        capsLock: 64, numLock: 128, scrollLock: 256,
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
        if (!runtimeReady) return use.browser;
        const size = code.length * 3 + 1;
        const stack = Module['stackSave']();
        const text = Module['stackAlloc'](size);
        Module['stringToUTF8'](code, text, size);
        const result = Module['_kav_web_key'](host, text, typed, modifiers);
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
        return target && target !== typing && (target.tagName === 'BUTTON' || target.tagName === 'INPUT');
    }
    window.addEventListener('keydown', function (event) {
        held.add(event.code);
        if (event.isComposing || event.keyCode === 229) return;
        if (!host) {
            // Before the game and after it: Enter or Space starts it.
            if (!startButton.hidden && event.target !== startButton &&
                (event.key === 'Enter' || event.key === ' ') && !event.ctrlKey && !event.altKey &&
                !event.metaKey) {
                event.preventDefault();
                start();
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
    }, true);
    window.addEventListener('keyup', function (event) { held.delete(event.code); }, true);
    window.addEventListener('blur', function () { held.clear(); });

    // The on-screen keys: each press goes to the game as the key it names,
    // without taking the focus from the text field of the system's keyboard.
    pad.addEventListener('pointerdown', function (event) {
        const button = event.target.closest('button');
        if (!button) return;
        event.preventDefault();
        button.classList.add('down');
        setTimeout(function () { button.classList.remove('down'); }, 120);
        if (button.id === 'letters') return;
        if (!host) return;
        sendKey(button.dataset.code, button.dataset.typed ? button.dataset.typed.codePointAt(0) : 0, 0);
    });
    pad.addEventListener('mousedown', function (event) { event.preventDefault(); });
    // Letters come from the system's keyboard, which a text field calls up;
    // what it types there goes to the game as typed characters.
    document.getElementById('letters').addEventListener('click', function () {
        typing.focus();
    });
    function typeText() {
        if (!host) {
            typing.value = '';
            return;
        }
        for (const character of Array.from(typing.value)) sendKey('', character.codePointAt(0), 0);
        typing.value = '';
    }
    typing.addEventListener('input', function (event) {
        if (!event.isComposing) typeText();
    });
    typing.addEventListener('compositionend', typeText);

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
        layout();
    });
    let muted = false;
    pressed(muteButton, function () {
        muted = !muted;
        muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
        muteButton.setAttribute('aria-label', muted ? 'Sound of the page on' : 'Mute the page');
        if (audio) audio.gain.gain.value = muted ? 0 : 1;
    });
    page.muted = function () { return muted; };
    pressed(helpButton, function () {
        const open = document.body.classList.toggle('help-open');
        helpButton.setAttribute('aria-expanded', open ? 'true' : 'false');
    });

    // --- sound -------------------------------------------------------------
    // The samples come from the game's renderer in blocks, each with the page
    // time of its first sample; the worklet (speaker.js) plays each block
    // from the audio frame that it renders `lead` after that time (the
    // browser's own output buffer and the system's then follow). The first
    // block after silence fixes the frame; the blocks that follow it join on
    // without a gap. Everything goes through one gain, the page's mute.
    const lead = 0.035;  // seconds from a change of the speaker to its rendering
    let audio = null;      // { context, node, gain } once the worklet runs
    const suspendAfter = 2000;  // ms without sound before the device is let go
    let suspendTimer = 0;
    let suspending = false;      // the device is being let go
    let nextFrame = 0;
    let pumpTimer = 0;
    let pumping = false;
    page.audioStats = { blocks: 0, lateFrames: 0, lateBlocks: 0 };

    page.startAudio = function () {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        let context;
        try {
            context = new Context({ latencyHint: 'interactive', sampleRate: 48000 });
        } catch (error) {
            return;
        }
        context.resume();
        const gain = context.createGain();
        gain.gain.value = muted ? 0 : 1;
        gain.connect(context.destination);
        const ready = function (node) {
            audio = { context: context, node: node, gain: gain };
            page.audioStats.worklet = node !== null;
            suspendLater();
        };
        // Worklets need a secure context (https, or a page of this
        // machine); elsewhere each block is an AudioBuffer of its own.
        if (!context.audioWorklet || !window.isSecureContext) {
            ready(null);
            return;
        }
        context.audioWorklet.addModule('speaker.js').then(function () {
            const node = new AudioWorkletNode(context, 'kav-speaker',
                                              { numberOfInputs: 0, outputChannelCount: [1] });
            node.port.onmessage = function (event) {
                if (event.data.played) {
                    if (window.kavAudioPlayedTap) window.kavAudioPlayedTap(event.data.frame, event.data.played);
                    return;
                }
                page.audioStats.lateBlocks += 1;
                page.audioStats.lateFrames += event.data.late;
            };
            // A test that listens (window.kavAudioPlayedTap) hears what the
            // worklet plays, as well as what it is handed (kavAudioTap).
            if (window.kavAudioPlayedTap) node.port.postMessage({ tap: true });
            node.connect(gain);
            ready(node);
        }, function () { ready(null); });
    };
    page.audioReady = function () {
        return audio !== null;
    };
    page.audioLead = lead;
    page.audioContext = function () {
        return audio ? audio.context : null;
    };

    // The first block of a run goes to the frame that the worklet renders
    // `lead` after the page time of its first sample, or, when that has
    // passed (the device was resuming), as soon as possible: a late sound
    // starts late rather than cut.
    function startFrame(pageMs) {
        const context = audio.context;
        const rate = context.sampleRate;
        const now = context.currentTime + 128 / rate;
        const at = context.currentTime + (pageMs - page.now()) / 1000 + lead;
        return Math.round(Math.max(at, now) * rate);
    }

    const pendingBlocks = [];  // while the device resumes, or the tab is hidden
    function send(block, startsRun) {
        if (startsRun) nextFrame = startFrame(block.pageMs);
        const frame = nextFrame;
        nextFrame += block.samples.length;  // before the samples move to the worklet
        page.audioStats.blocks += 1;
        if (audio.node) {
            audio.node.port.postMessage({ frame: frame, samples: block.samples }, [block.samples.buffer]);
            return;
        }
        const context = audio.context;
        const buffer = context.createBuffer(1, block.samples.length, context.sampleRate);
        buffer.copyToChannel(block.samples, 0);
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(audio.gain);
        const when = frame / context.sampleRate;
        if (when >= context.currentTime) {
            source.start(when);
        } else {
            page.audioStats.lateBlocks += 1;
            page.audioStats.lateFrames += Math.round((context.currentTime - when) * context.sampleRate);
            source.start(0, context.currentTime - when);
        }
    }
    function resumeAudio() {
        if (!audio || document.hidden) return;
        const context = audio.context;
        context.resume().then(function () {
            if (audio && audio.context === context && !document.hidden) {
                pendingBlocks.splice(0).forEach(function (b, i) { send(b, i === 0 || b.startsRun); });
            }
        }, function () {});
    }
    page.audioPush = function (samples, pageMs, startsRun) {
        if (!audio) return;
        const block = { samples: new Float32Array(samples), pageMs: pageMs, startsRun: startsRun };
        if (window.kavAudioTap) window.kavAudioTap(block.samples.slice(), pageMs, startsRun);
        clearTimeout(suspendTimer);
        if (audio.context.state === 'running' && !suspending && pendingBlocks.length === 0 &&
            !document.hidden) {
            send(block, startsRun);
            return;
        }
        pendingBlocks.push(block);
        if (pendingBlocks.length === 1) resumeAudio();
    };

    // Between sounds nothing is rendered; a while after the last one, the
    // device is let go until the next sound, so a waiting page costs no
    // audio.
    function pump() {
        pumpTimer = 0;
        if (!host) return;
        if (Module['_kav_web_audio_pump'](host)) {
            pumpTimer = setTimeout(pump, 5);
            return;
        }
        pumping = false;
        suspendLater();
    }
    function suspendLater() {
        clearTimeout(suspendTimer);
        suspendTimer = setTimeout(function () {
            if (!audio || pendingBlocks.length > 0 || audio.context.state !== 'running') return;
            suspending = true;
            audio.context.suspend().then(function () { suspending = false; },
                                         function () { suspending = false; });
        }, suspendAfter);
    }
    page.audioStartPump = function () {
        pumping = true;
        if (!pumpTimer && !document.hidden) pumpTimer = setTimeout(pump, 5);
    };

    // --- a hidden tab ------------------------------------------------------
    let soundingWhenHidden = false;
    document.addEventListener('visibilitychange', function () {
        if (document.hidden) {
            if (hiddenSince === null) hiddenSince = performance.now();
            clearTimeout(sleepTimer);
            sleepTimer = 0;
            clearTimeout(pumpTimer);
            pumpTimer = 0;
            clearTimeout(suspendTimer);
            soundingWhenHidden = audio !== null && audio.context.state === 'running';
            if (soundingWhenHidden) audio.context.suspend().catch(function () {});
            return;
        }
        if (hiddenSince !== null) hiddenFor += performance.now() - hiddenSince;
        hiddenSince = null;
        if (resume && !sleepTimer) armSleep();
        if (pumping && !pumpTimer) pumpTimer = setTimeout(pump, 5);
        if (audio && (soundingWhenHidden || pendingBlocks.length > 0)) resumeAudio();
        if (audio) suspendLater();
        page.requestFrame();
    });

    // --- reading -----------------------------------------------------------
    // The game's text for a screen reader, as the terminal's screen-reader
    // mode writes it (host::ScreenReader): a paragraph a line in a polite
    // live region; a question's line grows as the player types the answer.
    const reading = document.getElementById('reading');
    let openLine = null;
    page.read = function (text) {
        text.split('\n').forEach(function (part, i) {
            if (i > 0) openLine = null;
            if (part === '') return;
            if (!openLine) openLine = reading.appendChild(document.createElement('p'));
            openLine.appendChild(document.createTextNode(part));
        });
        while (reading.childElementCount > 200) reading.firstElementChild.remove();
    };

    // --- start and end -----------------------------------------------------
    function offerStart(text, label) {
        coverText.textContent = text;
        startButton.textContent = (touch ? 'Tap' : 'Click') + label;
        startButton.hidden = false;
        cover.hidden = false;
        startButton.focus();
    }
    function start() {
        if (!runtimeReady || failed || host) return;
        cover.hidden = true;
        startButton.hidden = true;
        if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
        // The game's screen has the focus while it runs: a screen reader
        // there passes the keys to the game.
        view.focus({ preventScroll: true });
        page.status = undefined;
        page.startAudio();
        Module['callMain']([]);
    }
    startButton.addEventListener('click', start);
    Module['onRuntimeInitialized'] = function () {
        if (failed) return;
        runtimeReady = true;
        offerStart('', ' to start');
    };
    page.ended = function (status, message) {
        host = 0;  // the game's objects go once this returns
        clearTimeout(pumpTimer);
        clearTimeout(blinkTimer);
        clearTimeout(suspendTimer);
        pumpTimer = 0;
        pumping = false;
        pendingBlocks.length = 0;
        if (audio) audio.context.close();
        audio = null;
        page.status = status;
        offerStart((message ? message + '\n' : '') + 'The game has ended.', ' or press Enter to play again');
    };

    // --- installing --------------------------------------------------------
    // The service worker keeps the page's files, so that it starts offline
    // after one visit (only where the browser allows one: https, or this
    // machine).
    if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
        window.addEventListener('load', function () {
            navigator.serviceWorker.register('service-worker.js').catch(function () {});
        });
    }

    layout();
    return page;
})();
