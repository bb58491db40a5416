// The speaker's voice on the audio thread: plays the samples the page renders (the
// machine's own square wave, in quirk.wasm) and asks for more before they run out.
// A chunk the page sends unasked starts a tone: the silence queued before it goes, so
// the tone is heard at once.
class QuirkSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.chunkFrames = options.processorOptions.chunkFrames;
    this.queue = []; // { samples, silent }, oldest first
    this.at = 0; // frames of queue[0] played
    this.queued = 0;
    this.asked = 0;
    this.port.onmessage = (event) => {
      const chunk = event.data;
      if (chunk.fresh) {
        while (this.queue.length > 0 && this.queue[this.queue.length - 1].silent) {
          const dropped = this.queue.pop();
          this.queued -= dropped.samples.length - (this.queue.length === 0 ? this.at : 0);
          if (this.queue.length === 0) this.at = 0;
        }
      } else {
        this.asked = Math.max(0, this.asked - chunk.samples.length);
      }
      this.queue.push(chunk);
      this.queued += chunk.samples.length;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length > 0) {
      const samples = this.queue[0].samples;
      const n = Math.min(out.length - i, samples.length - this.at);
      out.set(samples.subarray(this.at, this.at + n), i);
      i += n;
      this.at += n;
      this.queued -= n;
      if (this.at === samples.length) {
        this.queue.shift();
        this.at = 0;
      }
    }
    out.fill(0, i);
    while (this.queued + this.asked < 2 * this.chunkFrames) {
      this.port.postMessage(this.chunkFrames);
      this.asked += this.chunkFrames;
    }
    return true;
  }
}

registerProcessor('quirk-speaker', QuirkSpeaker);
