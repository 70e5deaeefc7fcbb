// The page's side of the web host, put before the program's own JavaScript:
// the canvas, the keys, the sound and the waits. The game calls in through
// the EM_JS functions of host/web/*.cpp; the page's events call the game
// through the exported kav_web_* functions.
Module['noInitialRun'] = true;

var kavPage = (function () {
    'use strict';
    const page = {};
    let host = 0;  // the WebHost's address, once the game runs
    let ended = false;

    // --- waiting -----------------------------------------------------------
    // The game's one pending sleep: its timer, or a wake (a key, the sound),
    // ends it. A wake resumes the game through a message, so that it never
    // resumes inside its own call; so does the timer of a sleep shorter than
    // 4 ms, whose next sleep's timer would otherwise be one nested in a timer
    // (browsers make those last at least 4 ms). A sleep without a deadline
    // (a negative ms) has no timer: only a wake ends it.
    let resume = null;
    let sleepTimer = 0;
    let untimed = false;
    let woken = false;
    const resumeChannel = new MessageChannel();
    function resumeGame() {
        const r = resume;
        resume = null;
        if (r) r();
    }
    resumeChannel.port1.onmessage = resumeGame;
    page.sleep = function (ms, wakeUp) {
        if (woken) {
            woken = false;
            wakeUp();
            return;
        }
        resume = wakeUp;
        if (ms < 0) {
            untimed = true;
            return;
        }
        sleepTimer = setTimeout(function () {
            sleepTimer = 0;
            if (ms < 4) resumeChannel.port2.postMessage(0);
            else resumeGame();
        }, ms);
    };
    page.wake = function () {
        if (!resume) {
            woken = true;
        } else if (sleepTimer || untimed) {
            clearTimeout(sleepTimer);
            sleepTimer = 0;
            untimed = false;
            resumeChannel.port2.postMessage(0);
        }
    };

    page.attach = function (address) {
        host = address;
        page.requestFrame();
    };

    // --- picture -----------------------------------------------------------
    // The console's picture (640 x 200 or 320 x 200) is put into a canvas of
    // its own, then copied, without smoothing, into the place the host gives
    // in the visible canvas, whose backing store has the screen's own pixels;
    // the rest of it is the border.
    const view = document.getElementById('screen');
    const viewContext = view.getContext('2d', { alpha: false });
    const picture = document.createElement('canvas');
    const pictureContext = picture.getContext('2d', { alpha: false });
    let framePending = false;
    let blinkTimer = 0;

    function drawFrame() {
        framePending = false;
        if (!host) return;
        clearTimeout(blinkTimer);
        const ratio = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(view.clientWidth * ratio));
        const height = Math.max(1, Math.round(view.clientHeight * ratio));
        if (view.width !== width || view.height !== height) {
            view.width = width;
            view.height = height;
            filled = '';
        }
        const next = Module['_kav_web_draw'](host, width, height);
        if (next >= 0) blinkTimer = setTimeout(page.requestFrame, next + 1);
    }
    page.requestFrame = function () {
        if (framePending) return;
        framePending = true;
        requestAnimationFrame(drawFrame);
    };
    window.addEventListener('resize', page.requestFrame);

    function cssColour(rgb) {
        return '#' + (0x1000000 + rgb).toString(16).slice(1);
    }
    // The border is filled again only when it changed (its colour, the
    // picture's place, or the canvas, which a resize clears).
    let image = null;
    let filled = '';
    page.present = function (rgba, width, height, border, x, y, w, h) {
        if (picture.width !== width || picture.height !== height) {
            picture.width = width;
            picture.height = height;
        }
        if (!image || image.width !== width || image.height !== height) {
            image = new ImageData(width, height);
        }
        image.data.set(rgba);
        pictureContext.putImageData(image, 0, 0);
        const colour = cssColour(border);
        const fill = [colour, view.width, view.height, x, y, w, h].join();
        if (fill !== filled) {
            viewContext.fillStyle = colour;
            viewContext.fillRect(0, 0, view.width, view.height);
            view.parentElement.style.backgroundColor = colour;
            filled = fill;
        }
        viewContext.imageSmoothingEnabled = false;
        viewContext.drawImage(picture, 0, 0, width, height, x, y, w, h);
        page.placed = { x: x, y: y, w: w, h: h };
    };

    // --- keys --------------------------------------------------------------
    // Left and right Alt are told apart by the keys held (the window's rules
    // differ for them); each key down goes to the game, which says whether
    // the browser may still act on it.
    const held = new Set();
    const modifier = {
        shift: 1, ctrl: 2, leftAlt: 4, rightAlt: 8, altGraph: 16, meta: 32,
        capsLock: 64, numLock: 128, scrollLock: 256,
    };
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
    function toggleFullScreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function () {});
        } else if (document.documentElement.requestFullscreen) {
            document.documentElement.requestFullscreen().catch(function () {});
        }
    }
    window.addEventListener('keydown', function (event) {
        held.add(event.code);
        if (!host || ended || event.isComposing) return;
        const characters = Array.from(event.key);
        const typed = characters.length === 1 ? characters[0].codePointAt(0) : 0;
        const use = Module['ccall']('kav_web_key', 'number', ['number', 'string', 'number', 'number'],
                                    [host, event.code, typed, modifiersOf(event)]);
        if (use === 0) return;
        event.preventDefault();
        if (use === 2 && !event.repeat) toggleFullScreen();
    }, true);
    window.addEventListener('keyup', function (event) { held.delete(event.code); }, true);
    window.addEventListener('blur', function () { held.clear(); });

    // --- sound -------------------------------------------------------------
    // The samples come from the game's renderer in blocks, each with the page
    // time of its first sample; a worklet plays each block from the audio
    // frame that it renders `lead` after that time (the browser's own output
    // buffer and the system's then follow). The first block after silence
    // fixes the frame; the blocks that follow it join on without a gap.
    const lead = 0.035;  // seconds from a change of the speaker to its rendering
    const worklet = `
        class KavSpeaker extends AudioWorkletProcessor {
            constructor() {
                super();
                this.blocks = [];
                this.tapping = false;  // sends back what it plays (for tests)
                this.port.onmessage = (event) => {
                    if (event.data.tap !== undefined) this.tapping = event.data.tap;
                    else this.blocks.push(event.data);
                };
            }
            process(inputs, outputs) {
                const out = outputs[0][0];
                out.fill(0);
                let i = 0;
                while (this.blocks.length > 0 && i < out.length) {
                    const block = this.blocks[0];
                    const offset = currentFrame + i - block.frame;
                    if (offset >= block.samples.length) {
                        this.blocks.shift();
                        continue;
                    }
                    if (offset < 0) {
                        i = Math.min(out.length, i - offset);
                        continue;
                    }
                    if (!block.started) {
                        block.started = true;
                        if (offset > 0) this.port.postMessage({ late: offset });
                    }
                    const n = Math.min(out.length - i, block.samples.length - offset);
                    out.set(block.samples.subarray(offset, offset + n), i);
                    i += n;
                }
                if (this.tapping && out.some((x) => x !== 0)) {
                    this.port.postMessage({ frame: currentFrame, played: out.slice() });
                }
                return true;
            }
        }
        registerProcessor('kav-speaker', KavSpeaker);
    `;
    let audio = null;      // { context, node } once the worklet runs
    const suspendAfter = 10000;  // ms without sound before the device is let go
    let suspendTimer = 0;
    let suspending = false;      // the device is being let go
    let nextFrame = 0;
    let pumpTimer = 0;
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
        const ready = function (node) {
            audio = { context: context, node: node };
            page.audioStats.worklet = node !== null;
            suspendLater();
        };
        // Worklets need a secure context (https, or a page of this
        // machine); elsewhere each block is an AudioBuffer of its own.
        if (!context.audioWorklet || !window.isSecureContext) {
            ready(null);
            return;
        }
        const url = URL.createObjectURL(new Blob([worklet], { type: 'application/javascript' }));
        context.audioWorklet.addModule(url).then(function () {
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
            node.connect(context.destination);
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
        const at = context.currentTime + (pageMs - performance.now()) / 1000 + lead;
        return Math.round(Math.max(at, now) * rate);
    }

    const pendingBlocks = [];  // while the device resumes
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
        source.connect(context.destination);
        const when = frame / context.sampleRate;
        if (when >= context.currentTime) {
            source.start(when);
        } else {
            page.audioStats.lateBlocks += 1;
            page.audioStats.lateFrames += Math.round((context.currentTime - when) * context.sampleRate);
            source.start(0, context.currentTime - when);
        }
    }
    page.audioPush = function (samples, pageMs, startsRun) {
        if (!audio) return;
        const block = { samples: new Float32Array(samples), pageMs: pageMs, startsRun: startsRun };
        if (window.kavAudioTap) window.kavAudioTap(block.samples.slice(), pageMs, startsRun);
        clearTimeout(suspendTimer);
        if (audio.context.state === 'running' && !suspending && pendingBlocks.length === 0) {
            send(block, startsRun);
            return;
        }
        pendingBlocks.push(block);
        if (pendingBlocks.length === 1) {
            audio.context.resume().then(function () {
                pendingBlocks.splice(0).forEach(function (b, i) { send(b, i === 0 || b.startsRun); });
            }, function () {});
        }
    };

    // Between sounds nothing is rendered; after a while without any, the
    // device is let go until the next sound, so an idle page costs no audio.
    function pump() {
        pumpTimer = 0;
        if (!host) return;
        if (Module['_kav_web_audio_pump'](host)) {
            pumpTimer = setTimeout(pump, 5);
            return;
        }
        suspendLater();
    }
    function suspendLater() {
        clearTimeout(suspendTimer);
        suspendTimer = setTimeout(function () {
            if (!audio || pendingBlocks.length > 0) return;
            suspending = true;
            audio.context.suspend().then(function () { suspending = false; },
                                         function () { suspending = false; });
        }, suspendAfter);
    }
    page.audioStartPump = function () {
        if (!pumpTimer) pumpTimer = setTimeout(pump, 5);
    };

    // --- start and end -----------------------------------------------------
    const cover = document.getElementById('cover');
    const coverText = document.getElementById('cover-text');
    function start() {
        cover.removeEventListener('click', start);
        cover.hidden = true;
        page.startAudio();
        Module['callMain']([]);
    }
    Module['onRuntimeInitialized'] = function () {
        coverText.textContent = 'Click to start';
        cover.classList.add('ready');
        cover.addEventListener('click', start);
    };
    page.ended = function (status, message) {
        ended = true;
        host = 0;  // the game's objects go once this returns
        clearTimeout(pumpTimer);
        if (audio) audio.context.close();
        coverText.textContent = (message ? message + '\n' : '') + 'The game has ended. Click to play again.';
        cover.hidden = false;
        cover.addEventListener('click', function () { location.reload(); });
        page.status = status;
    };
    return page;
})();
