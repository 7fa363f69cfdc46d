// Where the page's way to its first frame goes, function by function, from the browser's
// sampling profiler: cold loads in fresh contexts, each profiled from navigation to the menu;
// the samples under main() are split into those before the first frame and those of the first
// frame (the one main runs itself), and the wasm's functions are named from the build's symbol
// map (nimbo.js.symbols). A figure, not a test; the profiler slows the page a little.
//
//   node bench/start-profile.mjs DIR
//
// NIMBO_PROFILE_RUNS (default 5) loads, averaged; NIMBO_PROFILE_TOP (default 25) rows a part;
// NIMBO_PROFILE_RATIO (default 1).
import fs from 'node:fs';
import path from 'node:path';
import * as h from '../test/support.mjs';

const dir = path.resolve(process.argv[2] || '../build-web');
const runs = Number(process.env.NIMBO_PROFILE_RUNS || 5);
const top = Number(process.env.NIMBO_PROFILE_TOP || 25);
const ratio = Number(process.env.NIMBO_PROFILE_RATIO || 1);

// "index:mangled name" lines; the names keep emscripten's escapes (\20 for a space).
const names = new Map();
for (const line of fs.readFileSync(path.join(dir, 'nimbo.js.symbols'), 'utf8').split('\n')) {
  const at = line.indexOf(':');
  if (at > 0) names.set(`wasm-function[${line.slice(0, at)}]`, line.slice(at + 1).replace(/\\([0-9a-f]{2})/g, (_, x) => String.fromCharCode(parseInt(x, 16))));
}
const nameOf = f => names.get(f) || f || '(anonymous)';
const find = want => [...names.values()].find(n => want.test(n));
// With link-time optimisation main keeps its own name. A build linked with --profiling-funcs
// names its functions itself, and the stacks are compared by name either way.
const mainFn = find(/^__original_main$/) || find(/^main$/);
const frameFn = find(/^\(anonymous namespace\)::Frame\(\)$/);
if (!mainFn || !frameFn) {
  console.error('start-profile: the symbol map names no __original_main or Frame()');
  process.exit(2);
}

const server = await h.serve(dir);
const browser = await h.launch();
const parts = { 'before the first frame': new Map(), 'the first frame': new Map() };
const totals = { 'before the first frame': 0, 'the first frame': 0 };
for (let run = 0; run < runs; run++) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: ratio });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await page.goto(`${server.origin}/index.html`);
  await h.until(cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1', 30000);
  const { profile } = await cdp.send('Profiler.stop');
  await context.close();
  const byId = new Map(profile.nodes.map(n => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const stacks = new Map();
  const stackOf = id => {
    if (!stacks.has(id)) {
      const s = [];
      for (let x = id; x !== undefined; x = parent.get(x)) s.push(nameOf(byId.get(x).callFrame.functionName));
      stacks.set(id, s);
    }
    return stacks.get(id);
  };
  for (let i = 0; i < profile.samples.length; i++) {
    const stack = stackOf(profile.samples[i]);
    if (!stack.includes(mainFn)) continue;
    const part = stack.includes(frameFn) ? 'the first frame' : 'before the first frame';
    const ms = (profile.timeDeltas[i + 1] || 0) / 1000 / runs;
    totals[part] += ms;
    // Self time for the function sampled, time under it for each function on the stack once.
    const rows = parts[part];
    const self = stack[0];
    const row = rows.get(self) || { self: 0, under: 0 };
    row.self += ms;
    rows.set(self, row);
    for (const f of new Set(stack)) {
      const r = rows.get(f) || { self: 0, under: 0 };
      r.under += ms;
      rows.set(f, r);
    }
  }
}
await browser.close();
server.close?.();

const cut = s => (s.length > 110 ? s.slice(0, 107) + '...' : s);
console.log(`load average ${os_load()}; ${runs} loads at ratio ${ratio}, milliseconds a load\n`);
for (const [part, rows] of Object.entries(parts)) {
  console.log(`${part}: ${totals[part].toFixed(1)} ms of samples\n`);
  console.log('| self | with what it calls | function |\n|---|---|---|');
  for (const [f, r] of [...rows.entries()].sort((a, b) => b[1].self - a[1].self).slice(0, top))
    console.log(`| ${r.self.toFixed(2)} | ${r.under.toFixed(2)} | ${cut(f).replace(/\|/g, '\\|')} |`);
  console.log('');
}
process.exit(0);

function os_load() {
  try { return fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' '); } catch { return '?'; }
}
