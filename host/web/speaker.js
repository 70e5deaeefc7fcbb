// The page's speaker (page_sound.js): an audio worklet that plays the blocks of
// samples the page hands it, each from the audio frame it names, and
// silence between them. A block that comes after its frame starts late
// rather than cut, and says so.
class KavSpeaker extends AudioWorkletProcessor {
    constructor() {
        super();
        this.blocks = [];
        this.tapping = false; // sends back what it plays (for tests)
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
