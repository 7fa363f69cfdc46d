// Shared by the portal and package tests: a static server on a folder, Debian's Chromium, and
// a tap on the game's sound output.
import { spawn, execSync } from 'node:child_process';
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

export function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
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
