// Frame rates of the browser build in headless Chromium (software GL), before and after, side
// by side: for each page size it loads every build in turn, lets the menu run, starts a run
// (and another whenever one ends), and counts frames over the last seconds of each once the
// render scale has settled. A figure, not a test: it prints a table.
//
//   node bench/fps.mjs LABEL=DIR[?QUERY] [LABEL=DIR[?QUERY] ...]
//   e.g. before=../base/build-web after=build-web device=build-web?density=device
//
// NIMBO_BENCH_SECONDS sets the length of each measurement (default 3); NIMBO_BENCH_PAGES picks
// pages by their number (1, 2, 3: "1,2" for the two 1280x720 pages) and NIMBO_BENCH_REPEAT
// measures each page that many times, the builds taking turns. NIMBO_BENCH_UNCAPPED=1 starts
// Chromium without vsync or its frame-rate limit: a page that would hold 60 fps then shows
// what its frame costs (give the builds a fixed render-scale=S to compare them so).
import * as h from '../test/support.mjs';

const seconds = Number(process.env.NIMBO_BENCH_SECONDS || 3);
const builds = h.buildsFrom(process.argv.slice(2), 'usage: node bench/fps.mjs LABEL=DIR [LABEL=DIR ...]');
const allPages = [
  { name: '1280×720, ratio 1', make: b => b.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 }) },
  { name: '1280×720, ratio 2', make: b => b.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 2 }) },
  { name: '390×844, ratio 3, phone', make: b => h.phoneContext(b, { width: 390, height: 844, ratio: 3 }) },
];
const picked = (process.env.NIMBO_BENCH_PAGES || '').split(',').map(Number).filter(n => n >= 1 && n <= allPages.length);
const pages = picked.length ? picked.map(n => allPages[n - 1]) : allPages;
const repeat = Math.max(1, Number(process.env.NIMBO_BENCH_REPEAT || 1));

// Counts animation frames from the page's start (the game draws once per animation frame),
// and once asked, starts another run whenever one has ended, so a slow page that takes long to
// settle is still measured in a run.
// The time spent in animation-frame callbacks (the game's frame: its update and its GL calls,
// not what the GPU process does with them) is summed too.
const countFrames = () => {
  window.__frames = 0;
  window.__busy = 0;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = cb => raf(t => {
    const s = performance.now();
    try { cb(t); } finally { window.__busy += performance.now() - s; }
  });
  const tick = () => { window.__frames++; raf(tick); };
  raf(tick);
  setInterval(() => {
    if (window.__keepRunning && window.nimboState && window.nimboState() === 5) window.nimboAction('again');
  }, 200);
};

// Frames a second, and milliseconds of the page's own frame work per frame.
async function fps(cdp) {
  const [f0, b0] = await h.peek(cdp, '[window.__frames, window.__busy]'), t0 = Date.now();
  await h.sleep(seconds * 1000);
  const [f1, b1] = await h.peek(cdp, '[window.__frames, window.__busy]');
  return { rate: (f1 - f0) / ((Date.now() - t0) / 1000), busy: f1 > f0 ? (b1 - b0) / (f1 - f0) : 0 };
}

const scaleOf = cdp => h.peek(cdp, 'Module._nimbo_render_scale ? Module._nimbo_render_scale() : null');
// Extras the render scale dropped below its floor (null: a build that drops none).
const shedOf = cdp => h.peek(cdp, 'Module._nimbo_render_detail_shed ? Module._nimbo_render_detail_shed() : null');

// Waits until the render scale has held for `hold` seconds and `frames` frames (a decision of
// the scale takes a window of frames, long at a few frames a second), at most `limit` seconds.
async function settle(cdp, { hold = 3, frames = 75, limit = 40 } = {}) {
  const end = Date.now() + limit * 1000;
  const frame = () => h.peek(cdp, 'window.__frames');
  // The render scale, the extras it dropped and the buffer's size all count (the density may
  // follow the frame time).
  const keyOf = () => h.peek(cdp, '[Module._nimbo_render_scale ? Module._nimbo_render_scale() : 1, ' +
    'Module._nimbo_render_detail_shed ? Module._nimbo_render_detail_shed() : 0, Module.canvas.width].join()');
  let last = await keyOf(), since = Date.now(), sinceFrame = await frame();
  while (Date.now() < end && (Date.now() - since < hold * 1000 || await frame() - sinceFrame < frames)) {
    await h.sleep(250);
    const s = await keyOf();
    if (s !== last) {
      last = s;
      since = Date.now();
      sinceFrame = await frame();
    }
  }
}

async function measure(browser, page, build, server) {
  const context = await page.make(browser);
  await context.addInitScript(countFrames);
  const { cdp } = await h.open(context, `${server.origin}/index.html${build.query}`);
  await h.until(cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1', 30000);
  await h.sleep(1000);
  await settle(cdp);
  const { rate: menu } = await fps(cdp);
  const menuScale = await scaleOf(cdp);
  const menuShed = await shedOf(cdp);
  await h.peek(cdp, 'window.__keepRunning = true, nimboAction("play")');
  await h.sleep(1000);
  await settle(cdp);
  const { rate: run, busy } = await fps(cdp);
  const runScale = await scaleOf(cdp);
  const runShed = await shedOf(cdp);
  const density = await h.peek(cdp, 'Module.canvas.width / Module.canvas.getBoundingClientRect().width');
  // What the page itself tells (a build with nimboStats()): the names of the extras dropped.
  const stats = await h.peek(cdp, 'window.nimboStats ? JSON.stringify(nimboStats()) : null');
  await context.close();
  const shedNames = stats ? (JSON.parse(stats).shed.join(', ') || 'none') : null;
  return { menu, run, busy, menuScale, runScale, menuShed, runShed, density, shedNames };
}

// Software GL shares the machine's cores with whatever else runs: the load goes with the figures.
const taken = await h.takeTurns(builds, pages, repeat, (browser, build, server, page) => measure(browser, page, build, server),
  (page, build, r) => `${page.name} ${build.label}: menu ${r.menu.toFixed(1)} fps, run ${r.run.toFixed(1)} fps (page ${r.busy.toFixed(1)} ms a frame), scale ${r.runScale ?? '—'}, extras dropped ${r.runShed ?? '—'}`);
const rows = taken.rows.map(r => ({ ...r, page: r.c.name }));

const sc = v => (v == null ? '1 (fixed)' : v.toFixed(2));
console.log(`\nload average (1, 5, 15 min) ${taken.load}`);
console.log(`\n| page | build | menu fps | run fps | render scale (menu; run) | extras dropped (menu; run) | dropped in the run, by name | buffer px per CSS px | page ms a frame, run |`);
console.log('|---|---|---|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.page} | ${r.build} | ${r.menu.toFixed(1)} | ${r.run.toFixed(1)} | ${sc(r.menuScale)}; ${sc(r.runScale)} | ${r.menuShed ?? '—'}; ${r.runShed ?? '—'} | ${r.shedNames ?? '—'} | ${r.density.toFixed(2)} | ${r.busy.toFixed(1)} |`);
}
if (builds.length >= 2) {
  const others = builds.slice(1).map(b => b.label);
  console.log(`\n| page | ${others.map(l => `run fps, ${l} / ${builds[0].label}`).join(' | ')} |`);
  console.log(`|---|${others.map(() => '---|').join('')}`);
  // With repeats, each build's mean over its measurements of the page.
  const mean = (page, label) => {
    const rs = rows.filter(r => r.page === page && r.build === label);
    return rs.reduce((s, r) => s + r.run, 0) / rs.length;
  };
  for (const p of pages) {
    const a = mean(p.name, builds[0].label);
    console.log(`| ${p.name} | ${others.map(l => (mean(p.name, l) / a).toFixed(2)).join(' | ')} |`);
  }
}
