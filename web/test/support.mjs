// Shared by the browser tests and the benchmark: a static server on a folder, Debian's
// Chromium, a tap on the game's sound output, phone emulation with a finger through the
// DevTools protocol, and a small PNG reader for looking at screenshots.
import { spawn, execSync } from 'node:child_process';
import { inflateSync } from 'node:zlib';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      const p = execSync(`command -v ${name}`, { encoding: 'utf8' }).trim();
      if (p) return p;
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH');
}

// A plain static host, as a portal's file server is: no CORS headers.
export async function serve(dir) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const proc = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1'], { cwd: dir, stdio: 'ignore' });
  const origin = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try { await fetch(origin + '/'); break; } catch { await new Promise(r => setTimeout(r, 100)); }
  }
  return { origin, close: () => proc.kill() };
}

// `autoplay`: Chromium's autoplay policy; 'document-user-activation-required' is an ordinary
// browser's, where no sound starts before the player touches the page; null leaves Chromium's own.
export function launch({ autoplay = 'no-user-gesture-required' } = {}) {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(autoplay ? [`--autoplay-policy=${autoplay}`] : []),
      // The benchmarks' way to see what a frame costs where vsync would hide it.
      ...(process.env.NIMBO_BENCH_UNCAPPED ? ['--disable-gpu-vsync', '--disable-frame-rate-limit'] : [])],
  });
}

// Runs in every frame before the page's scripts: wraps the script processor the game plays
// through, so a test can read the loudness of what actually went out, block by block.
export const audioTap = () => {
  const AC = window.AudioContext || window.webkitAudioContext;
  if (!AC || !window.ScriptProcessorNode) return;
  const tap = window.__nimboSound = { blocks: [] };
  const desc = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  const create = AC.prototype.createScriptProcessor;
  AC.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    let handler = null;
    Object.defineProperty(node, 'onaudioprocess', {
      configurable: true,
      get() { return handler; },
      set(fn) {
        handler = fn;
        desc.set.call(node, function (ev) {
          fn.call(this, ev);
          const out = ev.outputBuffer.getChannelData(0);
          let peak = 0;
          for (let i = 0; i < out.length; i++) peak = Math.max(peak, Math.abs(out[i]));
          tap.blocks.push({ t: performance.now(), peak });
          if (tap.blocks.length > 400) tap.blocks.splice(0, 100);
        });
      },
    });
    return node;
  };
};

// The loudest sample the game sent out over the last `ms` milliseconds (-1: no sound output).
export function loudness(frame, ms) {
  return frame.evaluate((ms) => {
    const tap = window.__nimboSound;
    if (!tap || !tap.blocks.length) return -1;
    const since = performance.now() - ms;
    return tap.blocks.filter(b => b.t >= since).reduce((m, b) => Math.max(m, b.peak), 0);
  }, ms);
}

export async function waitFor(target, fn, arg, timeout = 20000) {
  await target.waitForFunction(fn, arg, { timeout, polling: 50 });
}

export const State = { Loading: 0, Menu: 1, Playing: 2, Paused: 3, Dying: 4, GameOver: 5 };

// The builds a benchmark compares, from its command line: LABEL=DIR[?QUERY] each (a bare DIR is
// labelled by its name); the query goes on the page's address. Exits with `usage` when none.
export function buildsFrom(args, usage) {
  const builds = args.map(a => {
    const [label, where] = a.includes('=') ? a.split(/=(.*)/s) : [path.basename(a), a];
    const [dir, query = ''] = where.split(/\?(.*)/s);
    return { label, dir: path.resolve(dir), query: query ? `?${query}` : '' };
  });
  if (!builds.length) {
    console.error(usage);
    process.exit(2);
  }
  return builds;
}

// The benchmarks' way of measuring: each build served, one browser, and for each case every
// build measured `repeat` times, the builds taking turns so that a busy machine slows them
// alike. `measure(browser, build, server, c)` gives a row; `tell(c, build, row)` a line of
// progress. Returns the rows, each with `c` and `build` (the build's label), and the machine's
// load average before and after.
export async function takeTurns(builds, cases, repeat, measure, tell) {
  const load = () => os.loadavg().map(v => v.toFixed(1)).join(' ');
  const loadBefore = load();
  const servers = await Promise.all(builds.map(b => serve(b.dir)));
  const browser = await launch();
  const rows = [];
  try {
    for (const c of cases) {
      for (let k = 0; k < repeat * builds.length; k++) {
        const i = k % builds.length;
        const r = await measure(browser, builds[i], servers[i], c);
        rows.push({ c, build: builds[i].label, ...r });
        console.error(tell(c, builds[i], r));
      }
    }
  } finally {
    await browser.close();
    servers.forEach(s => s.close());
  }
  return { rows, load: `${loadBefore} before, ${load()} after; ${os.cpus().length} cores` };
}

export const sleep = ms => new Promise(r => setTimeout(r, ms));

export const PHONE_UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/126.0.0.0 Mobile Safari/537.36';

export async function phoneContext(browser, { width = 390, height = 844, ratio = 3 } = {}) {
  return browser.newContext({
    viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true, userAgent: PHONE_UA,
  });
}

// A page with a DevTools session of its own. Reading the page goes through the protocol's
// Runtime.evaluate, which (unlike page.evaluate) grants no user activation, so nothing is
// unlocked before the first real tap.
export async function open(context, url) {
  const page = await context.newPage();
  const lines = [];
  page.on('console', m => lines.push(m.text()));
  page.on('pageerror', e => lines.push('pageerror: ' + e.message));
  const cdp = await context.newCDPSession(page);
  await page.goto(url);
  return { page, cdp, lines };
}

export async function peek(cdp, expression) {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}

export async function until(cdp, expression, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    let v;
    try { v = await peek(cdp, expression); } catch { v = false; }
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
    await sleep(50);
  }
}

export const stateOf = cdp => peek(cdp, 'window.nimboState && window.Module && Module.calledRun ? window.nimboState() : -1');

// A finger: down at `from`, along to `to` in `steps` moves `ms` apart in all, then up. With
// `ms` 0 the whole flick is sent at once, so it reaches the page between two frames.
export async function swipe(cdp, from, to, { steps = 4, ms = 60 } = {}) {
  const pt = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  const sent = [cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: pt(from.x, from.y) })];
  for (let i = 1; i <= steps; i++) {
    if (ms > 0) await sleep(ms / steps);
    const x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
    sent.push(cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: pt(x, y) }));
  }
  sent.push(cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }));
  await Promise.all(sent);
}

export async function tap(cdp, p) {
  await swipe(cdp, p, p, { steps: 0, ms: 0 });
}

// Where the start button sits on a phone page of w x h CSS pixels: the game lays out in units
// of the shorter side / 540 (portrait) or / 640 (landscape); the button is 460 x 100 units at
// 0.66 of the height.
export function startButton(w, h) {
  const s = Math.min(w, h) / (h > w ? 540 : 640);
  const H = h / s;
  return { x: w / 2, y: (0.66 * H + 50) * s };
}

// PNG (8-bit RGB or RGBA, not interlaced, as Chromium writes them) to RGBA pixels.
export function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error(`PNG colour type ${data[9]}`);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) out[(y * width + x) * 4 + k] = cur[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? cur[x * channels + 3] : 255;
    }
    [prev, cur] = [cur, prev];
  }
  return { width, height, data: out };
}

// The save record the game keeps in localStorage, as an object ({} when there is none). The
// store sits under two keys written in turn, each holding the number of its write, a newline
// and the store; the newer one that reads counts (a key from before there were two holds the
// bare store, the oldest write). Runs in the page: page.evaluate(storedSave), or through the
// protocol as `(${storedSave})()`.
export function storedSave() {
  let best = null;
  for (const key of ['nimbo:prefs', 'nimbo:prefs:2']) {
    const v = localStorage.getItem(key);
    if (v === null) continue;
    const m = /^(\d+)\n/.exec(v);
    try {
      const store = JSON.parse(m ? v.slice(m[0].length) : v);
      const turn = m ? Number(m[1]) : 0;
      if (!best || turn > best.turn) best = { turn, store };
    } catch { /* a damaged key */ }
  }
  try { return best && best.store.orvane_save ? JSON.parse(best.store.orvane_save) : {}; } catch { return {}; }
}
