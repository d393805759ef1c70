// The PC speaker in the audio thread. The page sends only the speaker's
// changes (game time in ms and the tone asked for, 0 for silence), a batch
// whenever the tone changes; this renders the soft square wave itself:
// band-limited edges, phase kept across changes, 1 ms fades in and out, a
// gentle low-pass and a DC blocker, at the desktop game's level.
//
// Game time is mapped to the context's frames once a sound starts from a
// rest: the change's game time plus a short lead becomes the next frame to
// render. Later changes keep their spacing exactly, however late the page
// sends them within the lead; a rest of 0.1 s lets the map start again, so
// the two clocks never drift apart audibly.
const PEAK = 0.165;          // the steady tone's level
const LEAD_S = 0.04;         // how far ahead of the page's clock changes are played
const REST_S = 0.1;          // silence after which the map starts again

function speakerHz(hz) {     // the speaker's timer divides 1193182 Hz by 16 bits
  if (hz <= 0) return 0;
  let d = Math.floor(1193182 / hz) & 0xFFFF;
  if (d === 0) d = 65536;
  return 1193182 / d;
}

function blep(t, dt) {
  if (t < dt) { t /= dt; return t + t - t * t - 1; }
  if (t > 1 - dt) { t = (t - 1) / dt; return t * t + t + t + 1; }
  return 0;
}

class Speaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.q = [];               // pending changes: frame, hz, frame, hz, ...
    this.qi = 0;
    this.offset = 0;           // frame of game time 0 (ms * rate / 1000 + offset)
    this.lastSound = -Infinity;
    this.phase = 0; this.inc = 0; this.on = false; this.env = 0;
    this.ramp = 1 / (0.001 * sampleRate);
    this.lpK = 1 - Math.exp(-2 * Math.PI * 7000 / sampleRate);
    this.dcR = 1 - 2 * Math.PI * 4 / sampleRate;
    this.lp = 0; this.dcX = 0; this.dcY = 0;
    this.played = 0; this.peak = 0; this.toldAt = 0; this.toldPlayed = 0; this.wasIdle = true;
    this.port.onmessage = (e) => this.take(e.data);
  }

  take(m) {
    if (m === 'clear') { this.q = []; this.qi = 0; this.on = false; this.env = 0; this.lastSound = -Infinity; return; }
    const rate = sampleRate / 1000;
    // From a rest, or when the page comes later than the lead allows (as
    // after the context was suspended), the map starts again.
    if (this.idle() && m.c.length &&
        (currentFrame - this.lastSound > REST_S * sampleRate || m.c[0] * rate + this.offset < currentFrame))
      this.offset = currentFrame + LEAD_S * sampleRate - m.now * rate;
    let last = this.q.length > this.qi ? this.q[this.q.length - 2] : currentFrame;
    for (let i = 0; i < m.c.length; i += 2) {
      let f = Math.round(m.c[i] * rate + this.offset);
      if (f < last) f = last;                    // late: at once, still in order
      this.q.push(f, m.c[i + 1]);
      last = f;
    }
  }

  idle() { return !this.on && this.env <= 0 && this.qi >= this.q.length; }

  setTone(hz) {
    const f = speakerHz(hz);
    if (f <= 0 || f > 0.45 * sampleRate) { this.on = false; return; }
    if (!this.on && this.env <= 0) this.phase = 0;   // a tone from silence starts at its edge
    this.inc = f / sampleRate;
    this.on = true;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const n = out.length, f0 = currentFrame;
    const quiet = !this.on && this.env <= 0 && this.lp === 0 && this.dcX === 0 && this.dcY === 0;
    if (quiet && (this.qi >= this.q.length || this.q[this.qi] >= f0 + n)) {
      if (this.qi > 0 && this.qi >= this.q.length) { this.q = []; this.qi = 0; }
      return true;                               // the output is silence already
    }
    const q = this.q;
    for (let i = 0; i < n; i++) {
      while (this.qi < q.length && q[this.qi] <= f0 + i) { this.setTone(q[this.qi + 1]); this.qi += 2; }
      let x = 0;
      if (this.on || this.env > 0) {
        this.env = this.on ? Math.min(1, this.env + this.ramp) : Math.max(0, this.env - this.ramp);
        let v = this.phase < 0.5 ? 1 : -1;
        v += blep(this.phase, this.inc);
        let p2 = this.phase + 0.5;
        if (p2 >= 1) p2 -= 1;
        v -= blep(p2, this.inc);
        this.phase += this.inc;
        if (this.phase >= 1) this.phase -= 1;
        x = v * this.env * PEAK;
      }
      this.lp += this.lpK * (x - this.lp);
      let y = this.lp - this.dcX + this.dcR * this.dcY;
      this.dcX = this.lp;
      this.dcY = y;
      if (Math.abs(y) < 1e-12) y = 0;
      if (!this.on && this.env <= 0) {
        if (Math.abs(this.lp) < 1e-9) this.lp = 0;
        if (Math.abs(this.dcX) < 1e-9) this.dcX = 0;
        if (Math.abs(this.dcY) < 1e-9) this.dcY = 0;
      }
      out[i] = y;
      if (y !== 0) { this.played++; const a = Math.abs(y); if (a > this.peak) this.peak = a; }
    }
    if (this.on || this.env > 0) this.lastSound = f0 + n;
    if (this.qi >= q.length && this.qi > 256) { this.q = []; this.qi = 0; }
    // The counts reach the page twice a second while it sounds and once
    // when the tone stops, not with every buffer.
    const idle = this.idle();
    if (this.played !== this.toldPlayed && ((idle && !this.wasIdle) || f0 - this.toldAt > sampleRate / 2)) {
      this.toldAt = f0;
      this.toldPlayed = this.played;
      this.port.postMessage({ played: this.played, peak: this.peak, underruns: 0 });
    }
    this.wasIdle = idle;
    return true;
  }
}
registerProcessor('zumpek-speaker', Speaker);
