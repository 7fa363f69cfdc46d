// The ceiling a machine's browser allows, with no game at all: a bare page that holds a WebGL2
// canvas made as the game makes its own (no alpha, no depth, no multisampling) and, every
// animation frame, clears it and presents it, at each page size of bench/fps.mjs and at
// several drawing-buffer densities. With "copy" it also draws one full-size textured triangle
// from a texture at 0.42 of the buffer's size: the least a frame with a scaled-up world pays.
// Where a bare page runs below a goal's frame rate, no game can meet it on that machine.
// A figure, not a test: it prints a table.
//
//   node bench/ceiling.mjs
//
// NIMBO_BENCH_SECONDS sets the length of each measurement (default 3), NIMBO_BENCH_REPEAT how
// many times each case is measured, and NIMBO_BENCH_UNCAPPED=1 starts Chromium without vsync or
// its frame-rate limit, so a frame's cost shows past 60 fps.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as h from '../test/support.mjs';

const seconds = Number(process.env.NIMBO_BENCH_SECONDS || 3);
const repeat = Math.max(1, Number(process.env.NIMBO_BENCH_REPEAT || 1));

const PAGE = `<!doctype html><html><head><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}canvas{display:block;width:100vw;height:100vh}</style>
</head><body><canvas id="c"></canvas><script>
const q = new URLSearchParams(location.search), density = Number(q.get('density')), copy = q.has('copy');
const c = document.getElementById('c');
c.width = Math.round(innerWidth * density);
c.height = Math.round(innerHeight * density);
const gl = c.getContext('webgl2', { alpha: false, depth: false, stencil: false, antialias: false, preserveDrawingBuffer: false });
let draw = () => {};
if (copy) {
  const sh = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
  const p = gl.createProgram();
  gl.attachShader(p, sh(gl.VERTEX_SHADER, '#version 300 es\\nout vec2 uv; void main() { vec2 v = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2); uv = v; gl_Position = vec4(v * 2.0 - 1.0, 0.0, 1.0); }'));
  gl.attachShader(p, sh(gl.FRAGMENT_SHADER, '#version 300 es\\nprecision highp float; in vec2 uv; uniform sampler2D t; out vec4 o; void main() { o = vec4(texture(t, uv).rgb, 1.0); }'));
  gl.linkProgram(p);
  const w = Math.round(c.width * 0.42), hh = Math.round(c.height * 0.42), px = new Uint8Array(w * hh * 4);
  for (let i = 0; i < px.length; i++) px[i] = (i * 37) & 255;
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, w, hh, 0, gl.RGBA, gl.UNSIGNED_BYTE, px);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.useProgram(p);
  gl.bindVertexArray(gl.createVertexArray());
  draw = () => gl.drawArrays(gl.TRIANGLES, 0, 3);
}
window.frames = 0;
const frame = t => {
  gl.viewport(0, 0, c.width, c.height);
  gl.clearColor(0.02, 0.02, 0.05 + 0.01 * (window.frames & 1), 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  draw();
  window.frames++;
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
</script></body></html>`;

const pages = [
  { name: '1280×720, ratio 1', densities: [1], make: b => b.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 }) },
  { name: '1280×720, ratio 2', densities: [1, 2], make: b => b.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 2 }) },
  { name: '390×844, ratio 3, phone', densities: [1, 2, 3], make: b => h.phoneContext(b, { width: 390, height: 844, ratio: 3 }) },
];
const cases = pages.flatMap(p => p.densities.flatMap(d => ['clear', 'copy'].map(mode => ({ page: p, density: d, mode }))));

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbo-ceiling-'));
fs.writeFileSync(path.join(dir, 'index.html'), PAGE);
try {
  const taken = await h.takeTurns([{ label: 'bare', dir, query: '' }], cases, repeat, async (browser, build, server, c) => {
    const context = await c.page.make(browser);
    const { cdp } = await h.open(context, `${server.origin}/index.html?density=${c.density}${c.mode === 'copy' ? '&copy' : ''}`);
    await h.until(cdp, 'window.frames > 10', 30000);
    await h.sleep(1000);
    const f0 = await h.peek(cdp, 'window.frames'), t0 = Date.now();
    await h.sleep(seconds * 1000);
    const f1 = await h.peek(cdp, 'window.frames');
    const buffer = await h.peek(cdp, '[c.width, c.height].join("×")');
    await context.close();
    return { fps: (f1 - f0) / ((Date.now() - t0) / 1000), buffer };
  }, (c, build, r) => `${c.page.name}, density ${c.density}, ${c.mode}: ${r.fps.toFixed(1)} fps (${r.buffer})`);
  console.log(`\nload average (1, 5, 15 min) ${taken.load}${process.env.NIMBO_BENCH_UNCAPPED ? '; no vsync' : '; vsync'}`);
  console.log('\n| page | buffer px per CSS px | drawing buffer | clear and present, fps | with a full-size scale-up, fps |');
  console.log('|---|---|---|---|---|');
  const mean = (c, mode) => {
    const rs = taken.rows.filter(r => r.c.page === c.page && r.c.density === c.density && r.c.mode === mode);
    return rs.reduce((s, r) => s + r.fps, 0) / rs.length;
  };
  for (const c of cases.filter(c => c.mode === 'clear')) {
    const buffer = taken.rows.find(r => r.c === c).buffer;
    console.log(`| ${c.page.name} | ${c.density} | ${buffer} | ${mean(c, 'clear').toFixed(1)} | ${mean(c, 'copy').toFixed(1)} |`);
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
