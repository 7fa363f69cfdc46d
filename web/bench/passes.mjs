// Where the browser's frame goes, pass by pass, in headless Chromium (software GL): the page
// runs with "time-passes" (every pass ends with a finish, so each one's time includes what
// the GPU process did for it) at fixed render scales, in a run, and prints the mean
// milliseconds of each pass beside the frame's interval. A figure, not a test; the finishes
// make the frame slower than it is without them.
//
//   node bench/passes.mjs LABEL=DIR [LABEL=DIR ...]
//
// NIMBO_BENCH_SCALES (default "0.42,0.7,1"), NIMBO_BENCH_SECONDS (default 3), NIMBO_BENCH_RATIO
// (default 1), NIMBO_BENCH_PAGE ("phone" for 390x844 at ratio 3) and NIMBO_BENCH_REPEAT (each
// build measured that many times at each scale, the builds taking turns); NIMBO_BENCH_STATE=menu
// measures the menu instead of a run.
import * as h from '../test/support.mjs';

const seconds = Number(process.env.NIMBO_BENCH_SECONDS || 3);
const scales = (process.env.NIMBO_BENCH_SCALES || '0.42,0.7,1').split(',').map(Number);
const ratio = Number(process.env.NIMBO_BENCH_RATIO || 1);
const phone = process.env.NIMBO_BENCH_PAGE === 'phone';
const builds = h.buildsFrom(process.argv.slice(2), 'usage: node bench/passes.mjs LABEL=DIR [LABEL=DIR ...]');
const inMenu = process.env.NIMBO_BENCH_STATE === 'menu';
const repeat = Math.max(1, Number(process.env.NIMBO_BENCH_REPEAT || 1));
const passes = ['shadow', 'opaque', 'transparent', 'sprite', 'bloom', 'post', 'gui'];

const countFrames = () => {
  window.__frames = 0;
  const raf = window.requestAnimationFrame.bind(window);
  const tick = () => { window.__frames++; raf(tick); };
  raf(tick);
  setInterval(() => { if (window.nimboState && window.nimboState() === 5) window.nimboAction('again'); }, 200);
};

async function measure(browser, build, server, scale) {
  const context = phone ? await h.phoneContext(browser, { width: 390, height: 844, ratio: 3 })
    : await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: ratio });
  await context.addInitScript(countFrames);
  const sep = build.query ? '&' : '?';
  const { cdp } = await h.open(context, `${server.origin}/index.html${build.query || ''}${sep}time-passes&render-scale=${scale}`);
  await h.until(cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1', 30000);
  if (!inMenu) await h.peek(cdp, 'nimboAction("play")');
  await h.sleep(2000);
  await h.peek(cdp, 'Module.ccall("nimbo_pass_ms", "string", [], [])');
  const f0 = await h.peek(cdp, 'window.__frames'), t0 = Date.now();
  await h.sleep(seconds * 1000);
  const f1 = await h.peek(cdp, 'window.__frames'), t1 = Date.now();
  const ms = JSON.parse(await h.peek(cdp, 'Module.ccall("nimbo_pass_ms", "string", [], [])'));
  await context.close();
  return { interval: (t1 - t0) / Math.max(1, f1 - f0), ms };
}

const { rows, load } = await h.takeTurns(builds, scales, repeat, measure,
  (scale, build, r) => `scale ${scale} ${build.label}: ${r.interval.toFixed(1)} ms a frame`);
console.log(`\nload average (1, 5, 15 min) ${load}`);
console.log(`\n${phone ? '390×844 ratio 3' : `1280×720 ratio ${ratio}`}, ${inMenu ? 'in the menu' : 'in a run'}: milliseconds a frame, each pass ended by a finish`);
console.log(`\n| scale | build | frame interval | ${passes.join(' | ')} | passes' sum |`);
console.log(`|---|---|---|${passes.map(() => '---|').join('')}---|`);
for (const r of rows) {
  const sum = passes.reduce((s, p) => s + r.ms[p], 0);
  console.log(`| ${r.c} | ${r.build} | ${r.interval.toFixed(1)} | ${passes.map(p => r.ms[p].toFixed(2)).join(' | ')} | ${sum.toFixed(2)} |`);
}
