// Where a frame's time goes in headless Chromium (software GL), from the browser's own trace:
// for each build, a run at 1280x720 is traced for a few seconds and the time of a few events
// is summed per frame. A figure, not a test.
//
//   node bench/trace.mjs LABEL=DIR[?QUERY] [LABEL=DIR[?QUERY] ...]
//
// The columns: the page's main-thread frame (animation-frame callbacks and the canvas's read
// back, which waits for the GPU process to draw the frame: with software compositing the two
// do not overlap); the GPU process's WebGL work; the read back; the page's error reads; the
// compositor's software draw. NIMBO_TRACE_SECONDS (default 3), NIMBO_TRACE_RATIO (default 1),
// NIMBO_TRACE_REPEAT (default 1), NIMBO_TRACE_TOP=N also lists the N costliest events.
import * as h from '../test/support.mjs';

const seconds = Number(process.env.NIMBO_TRACE_SECONDS || 3);
const ratio = Number(process.env.NIMBO_TRACE_RATIO || 1);
const repeat = Math.max(1, Number(process.env.NIMBO_TRACE_REPEAT || 1));
const top = Number(process.env.NIMBO_TRACE_TOP || 0);
const builds = h.buildsFrom(process.argv.slice(2), 'usage: node bench/trace.mjs LABEL=DIR[?QUERY] ...');
const categories = ['gpu', 'viz', 'cc', 'benchmark', 'toplevel'];
const columns = [
  ['main-thread frame', 'CrRendererMain :: ProxyMain::BeginMainFrame'],
  ['GPU process WebGL', 'CrGpuMain :: CommandBuffer::Flush'],
  ['read back', 'CrRendererMain :: GLES2::ReadPixels'],
  ['error reads', 'CrRendererMain :: GLES2::GetGLError'],
  ['compositor draw', 'VizCompositorThread :: SoftwareRenderer::DoDrawQuad'],
];

async function trace(browser, build, server) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: ratio });
  await context.addInitScript(() => {
    setInterval(() => { if (window.nimboState && window.nimboState() === 5) window.nimboAction('again'); }, 200);
  });
  const { cdp } = await h.open(context, `${server.origin}/index.html${build.query}`);
  await h.until(cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1', 30000);
  await h.peek(cdp, 'nimboAction("play")');
  await h.sleep(2500);
  const tracing = await browser.newBrowserCDPSession();
  const events = [];
  tracing.on('Tracing.dataCollected', e => events.push(...e.value));
  const done = new Promise(r => tracing.once('Tracing.tracingComplete', r));
  await tracing.send('Tracing.start', { traceConfig: { includedCategories: categories }, transferMode: 'ReportEvents' });
  await h.sleep(seconds * 1000);
  await tracing.send('Tracing.end');
  await done;
  await tracing.detach();
  await context.close();
  const threads = {};
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threads[`${e.pid}:${e.tid}`] = e.args.name;
  const sums = {};
  for (const e of events) {
    if (e.ph !== 'X') continue;
    const key = `${threads[`${e.pid}:${e.tid}`] || e.tid} :: ${e.name}`;
    const s = (sums[key] ||= { n: 0, us: 0 });
    s.n++;
    s.us += e.dur || 0;
  }
  const frames = sums[columns[0][1]]?.n || 1;
  return { frames, perFrame: k => (sums[k] ? sums[k].us / 1000 / frames : 0), sums };
}

const servers = await Promise.all(builds.map(b => h.serve(b.dir)));
const browser = await h.launch();
const rows = [];
try {
  for (let k = 0; k < repeat * builds.length; k++) {
    const i = k % builds.length;
    const t = await trace(browser, builds[i], servers[i]);
    rows.push({ build: builds[i].label, frames: t.frames, values: columns.map(([, key]) => t.perFrame(key)) });
    if (top) {
      console.error(`\n${builds[i].label}: the costliest events, ms a frame`);
      for (const [key, s] of Object.entries(t.sums).sort((a, b) => b[1].us - a[1].us).slice(0, top))
        console.error(`${(s.us / 1000 / t.frames).toFixed(2).padStart(7)}  ${key}`);
    }
  }
} finally {
  await browser.close();
  servers.forEach(s => s.close());
}
console.log(`\n1280×720, ratio ${ratio}, in a run; milliseconds a frame\n`);
console.log(`| build | frames traced | ${columns.map(c => c[0]).join(' | ')} |`);
console.log(`|---|---|${columns.map(() => '---|').join('')}`);
for (const r of rows) console.log(`| ${r.build} | ${r.frames} | ${r.values.map(v => v.toFixed(2)).join(' | ')} |`);
