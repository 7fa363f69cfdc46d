// Cold loads of browser builds in headless Chromium, side by side: each load is a new browser
// context (empty cache, empty storage) that opens the page and waits for the bridge's ready
// line; the time is the page's own clock (milliseconds since navigation start) when the line
// is printed. The builds take turns, load by load, so both see the same machine.
//
// A build that knows how (window.nimboTrace) also reports its marks on the way to the first
// frame and how long its synthesis took; their medians come along as "trace".
//
// Usage: node bench/web_startup.mjs [--runs N] [--ratios 1,2] NAME=DIR [NAME=DIR ...]
// Prints one JSON line per build and ratio: {"build","ratio","runs","medianMs","ms":[...],
// "shownMedianMs","shownMs":[...],"shown2MedianMs","trace":{...}}: the ready line, the first menu
// frame shown, and the start of the second animation frame after it.
import path from 'node:path';
import { launch, serve } from '../web/test/support.mjs';

let runs = 10;
let ratios = [1, 2];
const builds = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else if (args[i] === '--ratios') ratios = args[++i].split(',').map(Number);
  else {
    const [name, dir] = args[i].split('=');
    builds.push({ name, dir: path.resolve(dir) });
  }
}
if (!builds.length) {
  console.error('usage: web_startup.mjs [--runs N] [--ratios 1,2] NAME=DIR ...');
  process.exit(2);
}

const servers = [];

// The page's clock when the ready line goes to the console, and when the first menu frame
// has reached the screen: the start of the animation frame after it (the game draws its first
// frame before it first asks for an animation frame, and the browser has taken that frame by
// the next one).
const stamp = () => {
  window.nimboTrace = true;
  window.__nimboReadyMs = null;
  window.__nimboShownMs = null;
  window.__nimboShown2Ms = null;
  const raf = window.requestAnimationFrame.bind(window);
  let armed = false;
  window.requestAnimationFrame = cb => {
    if (!armed) {
      armed = true;
      raf(() => {
        window.__nimboShownMs = performance.now();
        // And the frame after that: a browser may start an animation frame while the GPU still
        // draws the one before, never two.
        raf(() => { window.__nimboShown2Ms = performance.now(); });
      });
    }
    return raf(cb);
  };
  const log = console.log;
  console.log = function (...a) {
    if (window.__nimboReadyMs === null && String(a[0]).includes('LoadingAPI.ready()')) window.__nimboReadyMs = performance.now();
    return log.apply(this, a);
  };
};

const median = a => {
  const s = [...a].sort((x, y) => x - y);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const browser = await launch({ autoplay: null });
try {
  for (const b of builds) {
    const s = await serve(b.dir);
    servers.push(s);
    b.url = `${s.origin}/index.html`;
  }
  for (const ratio of ratios) {
    const times = Object.fromEntries(builds.map(b => [b.name, []]));
    const shown = Object.fromEntries(builds.map(b => [b.name, []]));
    const shown2 = Object.fromEntries(builds.map(b => [b.name, []]));
    const traces = Object.fromEntries(builds.map(b => [b.name, {}]));
    // One load of each first, not counted: the machine's disk cache and Chromium's code cache
    // of the process warm up, so that the first build measured is not the one that pays.
    for (let r = -1; r < runs; r++) {
      for (const b of builds) {
        const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: ratio });
        const page = await context.newPage();
        const marks = {};
        page.on('console', m => {
          const t = m.text();
          if (!t.startsWith('{"')) return;
          try {
            const j = JSON.parse(t);
            if (j.mainAtMs !== undefined) marks.mainAtMs = j.mainAtMs;
            if (j.startup) Object.assign(marks, j.startup);
            if (j.synthesis) for (const [k, v] of Object.entries(j.synthesis)) marks['synthesis ' + k] = v;
          } catch { /* a run line */ }
        });
        await page.addInitScript(stamp);
        await page.goto(b.url);
        await page.waitForFunction(() => window.__nimboReadyMs !== null && window.__nimboShown2Ms !== null, null,
          { timeout: 30000, polling: 20 });
        const [ms, shownMs, shown2Ms] = await page.evaluate(() => [window.__nimboReadyMs, window.__nimboShownMs, window.__nimboShown2Ms]);
        // The music is made in the frames after the first; give it a moment to report.
        for (let i = 0; i < 40 && marks.mainAtMs !== undefined && marks['synthesis afterFirstFrameMs'] === undefined; i++)
          await page.waitForTimeout(50);
        if (r >= 0) {
          times[b.name].push(ms);
          shown[b.name].push(shownMs);
          shown2[b.name].push(shown2Ms);
          for (const [k, v] of Object.entries(marks)) (traces[b.name][k] ??= []).push(v);
        }
        await context.close();
      }
    }
    for (const b of builds) {
      const ms = times[b.name];
      const trace = Object.fromEntries(Object.entries(traces[b.name]).map(([k, v]) => [k, Math.round(median(v) * 10) / 10]));
      console.log(JSON.stringify({ build: b.name, ratio, runs: ms.length, medianMs: Math.round(median(ms) * 10) / 10,
        ms: ms.map(x => Math.round(x)), shownMedianMs: Math.round(median(shown[b.name]) * 10) / 10,
        shownMs: shown[b.name].map(x => Math.round(x)), shown2MedianMs: Math.round(median(shown2[b.name]) * 10) / 10,
        trace }));
    }
  }
} finally {
  await browser.close();
  for (const s of servers) s.close();
}
