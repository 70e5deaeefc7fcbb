// The sound: the game's blocks of samples played by the page's speaker
// (speaker.js), in time with the game, and the device let go between sounds.
'use strict';

(function (page, state) {
    // --- sound -------------------------------------------------------------
    // The samples come from the game's renderer in blocks, each with the page
    // time of its first sample; the worklet (speaker.js) plays each block
    // from the audio frame that it renders `lead` after that time (the
    // browser's own output buffer and the system's then follow). The first
    // block after silence fixes the frame; the blocks that follow it join on
    // without a gap. Everything goes through one gain, the page's mute.
    const lead = 0.035; // seconds from a change of the speaker to its rendering
    let audio = null; // { context, node, gain } once the worklet runs
    const restAfter = 2000; // ms without sound before the device is let go
    let restTimer = 0;
    let nextFrame = 0;
    let pumpTimer = 0;
    let pumping = false;
    page.audioStats = { blocks: 0, lateFrames: 0, lateBlocks: 0 };
    let resting = false; // the device was let go: the next sound makes a new one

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
        gain.gain.value = state.muted ? 0 : 1;
        gain.connect(context.destination);
        const ready = function (node) {
            audio = { context: context, node: node, gain: gain };
            resting = false;
            page.audioStats.worklet = node !== null;
            if (pendingBlocks.length > 0) resumeAudio();
            restLater();
        };
        // Worklets need a secure context (https, or a page of this
        // machine); elsewhere each block is an AudioBuffer of its own.
        if (!context.audioWorklet || !window.isSecureContext) {
            ready(null);
            return;
        }
        context.audioWorklet.addModule('speaker.js').then(
            function () {
                const node = new AudioWorkletNode(context, 'kav-speaker', {
                    numberOfInputs: 0,
                    outputChannelCount: [1],
                });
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
            },
            function () {
                ready(null);
            },
        );
    };
    page.audioReady = function () {
        return audio !== null || resting;
    };
    page.audioLead = lead;
    page.audioContext = function () {
        return audio ? audio.context : null;
    };

    // Lets the device go, with the worklet and its port: a port with a
    // listener stays alive, with its listener, until it is closed, and a
    // device is made anew after each rest (one more listener a race, else).
    function letGo(device) {
        if (device.node) {
            device.node.port.onmessage = null;
            device.node.port.close();
            device.node.disconnect();
        }
        device.context.close().catch(function () {});
    }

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

    const pendingBlocks = []; // while the device starts or resumes
    function send(block, startsRun) {
        if (startsRun) nextFrame = startFrame(block.pageMs);
        const frame = nextFrame;
        nextFrame += block.samples.length; // before the samples move to the worklet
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
        context.resume().then(
            function () {
                if (audio && audio.context === context && !document.hidden) {
                    pendingBlocks.splice(0).forEach(function (b, i) {
                        send(b, i === 0 || b.startsRun);
                    });
                }
            },
            function () {},
        );
    }
    page.audioPush = function (samples, pageMs, startsRun) {
        if (!audio && !resting) return;
        const block = { samples: new Float32Array(samples), pageMs: pageMs, startsRun: startsRun };
        if (window.kavAudioTap) window.kavAudioTap(block.samples.slice(), pageMs, startsRun);
        clearTimeout(restTimer);
        if (!audio) {
            // A new device for the sound after a rest; its blocks wait for it.
            pendingBlocks.push(block);
            if (pendingBlocks.length === 1) page.startAudio();
            return;
        }
        if (audio.context.state === 'running' && pendingBlocks.length === 0 && !document.hidden) {
            send(block, startsRun);
            return;
        }
        pendingBlocks.push(block);
        if (pendingBlocks.length === 1) resumeAudio();
    };

    // Between sounds nothing is rendered; a while after the last one, the
    // device is let go (closed, with its worklet) until the next sound, so a
    // waiting page costs no audio: a suspended one would, in a browser that
    // keeps its audio graph running while the context is suspended (Firefox
    // does, with a worklet in it: 4% of a core).
    function pump() {
        pumpTimer = 0;
        if (!state.host) return;
        if (Module['_kav_web_audio_pump'](state.host)) {
            pumpTimer = setTimeout(pump, 5);
            return;
        }
        pumping = false;
        restLater();
    }
    function restLater() {
        clearTimeout(restTimer);
        restTimer = setTimeout(function () {
            if (!audio) return;
            // Blocks still waiting for the device this long after the last
            // sound are stale: a device that never starts (a browser with no
            // output, or one that will not let the page sound) must not keep
            // the page from resting.
            pendingBlocks.length = 0;
            letGo(audio);
            audio = null;
            resting = true;
        }, restAfter);
    }
    page.audioStartPump = function () {
        pumping = true;
        if (!pumpTimer && !document.hidden) pumpTimer = setTimeout(pump, 5);
    };
    // The page's mute, at once.
    state.applyMute = function () {
        if (audio) audio.gain.gain.value = state.muted ? 0 : 1;
    };
    // The game's end: the sound stops and the device is let go.
    state.stopSound = function () {
        clearTimeout(pumpTimer);
        clearTimeout(restTimer);
        pumpTimer = 0;
        pumping = false;
        pendingBlocks.length = 0;
        if (audio) letGo(audio);
        audio = null;
        resting = false;
    };

    // A hidden tab stops the sound where it is and lets the device go at
    // once, as the rest timer would a while later (suspending it instead
    // would still cost, as above); shown again, the game's sound goes on
    // where it stopped, on a new device, as after any rest.
    document.addEventListener('visibilitychange', function () {
        if (document.hidden) {
            clearTimeout(pumpTimer);
            pumpTimer = 0;
            clearTimeout(restTimer);
            pendingBlocks.length = 0;
            if (audio) {
                letGo(audio);
                audio = null;
                resting = true;
            }
            return;
        }
        if (pumping && !pumpTimer) pumpTimer = setTimeout(pump, 5);
        if (audio && pendingBlocks.length > 0) resumeAudio();
    });
})(kavPage, kavState);
