// The browser build on a phone, as a player meets it: a 390 x 844 portrait screen at device
// pixel ratio 3 with a notch, driven by a finger through the DevTools protocol. A tap on the
// start button starts the run and the sound; swipes steer and jump, as the picture shows; a
// hidden page pauses; the save survives a reload; a turn to landscape lays the screen out
// again; the page neither scrolls, zooms, selects nor opens a menu; a lost WebGL context comes
// back with the run still going; and render-scale in the address fixes the render scale.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as h from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.NIMBO_WEB_DIR || path.resolve(here, '../../build-web');
// Screenshots go beside our own build, never into a build given from elsewhere.
const shotDir = process.env.NIMBO_SHOT_DIR || (process.env.NIMBO_WEB_DIR ? '' : site);
// Notch-sized insets of a tall phone, in CSS pixels, and the same phone turned on its side.
const PORTRAIT = { width: 390, height: 844, insets: { top: 47, left: 0, bottom: 34, right: 0 } };
const LANDSCAPE = { width: 844, height: 390, insets: { top: 0, left: 47, bottom: 21, right: 47 } };
// 0: each flick is sent whole, so it starts and ends between two frames.
const FLICK_MS = Number(process.env.NIMBO_FLICK_MS ?? 0);
let server, browser;

before(async () => {
  assert.ok(existsSync(path.join(site, 'nimbo.js')), `build the page first: ${site}/nimbo.js`);
  server = await h.serve(site);
  browser = await h.launch({ autoplay: 'document-user-activation-required' });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Every AudioContext the page makes, whoever makes it and whenever.
const recordAudioContexts = () => {
  const AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return;
  window.__audioContexts = [];
  const Recorded = class extends AC {
    constructor(...args) {
      super(...args);
      window.__audioContexts.push(this);
    }
  };
  window.AudioContext = Recorded;
  window.webkitAudioContext = Recorded;
};
const SOUND_RUNNING = '(window.__audioContexts || []).some(c => c.state === "running")';
const SOUND_OUT = '!!window.__nimboSound && window.__nimboSound.blocks.some(b => b.peak > 0.01)';

// A browser that refuses fullscreen, as a portal's frame without the permission does.
const refuseFullscreen = () => {
  Element.prototype.requestFullscreen = function () { return Promise.reject(new TypeError('not allowed')); };
};

// The tests below measure the buffer at the device's density; the adaptive density has its own.
async function phone(sizes = PORTRAIT, { noFullscreen = false, query = '?density=device' } = {}) {
  const context = await h.phoneContext(browser, sizes);
  if (noFullscreen) await context.addInitScript(refuseFullscreen);
  await context.addInitScript(recordAudioContexts);
  await context.addInitScript(h.audioTap);
  const p = await h.open(context, `${server.origin}/index.html${query}`);
  await p.cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: sizes.insets });
  await h.until(p.cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1');
  return { context, ...p };
}

// The picture, through the page's own DevTools session: Playwright's page.screenshot would
// hand the page a user activation, and with it the sound, before the first tap.
async function shot(cdp, name) {
  const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
  const png = Buffer.from(data, 'base64');
  if (name && shotDir) writeFileSync(path.join(shotDir, `shot-phone-${name}.png`), png);
  return h.decodePng(png);
}

// The cat is the orange thing low on the road: its centre and the bottom of its feet, as
// fractions of the picture, from the orange pixels between 50 % and 80 % of the height within
// `span` of `nearX` (billboards at the roadside and far ahead are orange too).
function findCat(img, nearX = 0.5, span = 0.3) {
  let n = 0, sx = 0, bottom = 0;
  const x0 = Math.max(0, Math.floor((nearX - span) * img.width)), x1 = Math.min(img.width, (nearX + span) * img.width);
  for (let y = Math.floor(img.height * 0.5); y < img.height * 0.8; y += 2) {
    for (let x = x0; x < x1; x += 2) {
      const i = (y * img.width + x) * 4, r = img.data[i], g = img.data[i + 1], b = img.data[i + 2];
      if (r > 150 && g > 60 && g < 0.75 * r && b < 0.5 * r) {
        n++;
        sx += x;
        bottom = Math.max(bottom, y / img.height);
      }
    }
  }
  return n < 40 ? null : { x: sx / n / img.width, bottom, pixels: n };
}

// Watches every frame the page shows (a screencast at half size, so a jump of half a second
// cannot fall between two looks), from before `act` is done, until `ok(cat)` holds; the last
// cat seen otherwise.
async function watchCat(cdp, ok, { act, timeout = 3000, nearX = 0.5, span = 0.3 } = {}) {
  let last = null, found = false, done;
  const finished = new Promise(resolve => { done = resolve; });
  const onFrame = f => {
    cdp.send('Page.screencastFrameAck', { sessionId: f.sessionId }).catch(() => {});
    if (found) return;
    const cat = findCat(h.decodePng(Buffer.from(f.data, 'base64')), nearX, span);
    if (!cat) return;
    last = cat;
    if (ok(cat)) {
      found = true;
      done();
    }
  };
  cdp.on('Page.screencastFrame', onFrame);
  await cdp.send('Page.startScreencast', { format: 'png', maxWidth: PORTRAIT.width / 2, maxHeight: PORTRAIT.height / 2 });
  if (act) await act();
  const timer = setTimeout(done, timeout);
  await finished;
  clearTimeout(timer);
  cdp.off('Page.screencastFrame', onFrame);
  await cdp.send('Page.stopScreencast');
  return last;
}

// Whether the picture shows the start button's green at both ends of the button whose centre
// is `p`, in CSS pixels of a page `cssWidth` wide (the middle holds its text).
function isGreenButton(img, p, cssWidth, cssHeight) {
  const k = img.width / cssWidth, s = Math.min(cssWidth, cssHeight) / (cssHeight > cssWidth ? 540 : 640);
  return [-190, 190].every(dx => {
    const i = (Math.round(p.y * k) * img.width + Math.round((p.x + dx * s) * k)) * 4;
    const [r, g, b] = [img.data[i], img.data[i + 1], img.data[i + 2]];
    return g > 170 && r < 0.75 * g && b < 0.75 * g;
  });
}

// Mean red, green and blue of the street: a picture that came back white or black is not
// the one that went away.
function colourOf(img) {
  const m = [0, 0, 0];
  let n = 0;
  for (let y = Math.floor(img.height * 0.35); y < img.height * 0.75; y += 2) {
    for (let x = Math.floor(img.width * 0.1); x < img.width * 0.9; x += 2) {
      const i = (y * img.width + x) * 4;
      for (let k = 0; k < 3; k++) m[k] += img.data[i + k];
      n++;
    }
  }
  return m.map(v => v / n);
}
const near = (a, b) => a.every((v, k) => Math.abs(v - b[k]) < 0.35 * b[k] + 12);

test('phone: a tap starts the run and the sound, swipes steer and jump', async () => {
  const { context, page, cdp, lines } = await phone();
  // Nothing may unlock the sound before the player touches the page.
  await h.sleep(500);
  assert.equal(await h.peek(cdp, SOUND_RUNNING), false, 'the sound runs before any touch');
  assert.equal(await h.peek(cdp, SOUND_OUT), false, 'sound went out before any touch');
  const menu = await shot(cdp, 'menu');
  assert.ok(isGreenButton(menu, h.startButton(PORTRAIT.width, PORTRAIT.height), PORTRAIT.width, PORTRAIT.height), 'no start button where it belongs');

  await h.tap(cdp, h.startButton(PORTRAIT.width, PORTRAIT.height));
  await h.until(cdp, 'nimboState() === 2', 5000);
  // The first tap asked for fullscreen, which this browser grants.
  await h.until(cdp, '!!document.fullscreenElement', 3000);
  await h.until(cdp, SOUND_RUNNING, 3000);
  await h.until(cdp, SOUND_OUT, 3000);
  const t0 = await h.peek(cdp, 'window.__audioContexts.find(c => c.state === "running").currentTime');
  await h.sleep(300);
  assert.ok(await h.peek(cdp, 'window.__audioContexts.find(c => c.state === "running").currentTime') > t0, 'the sound clock stands still');

  await h.sleep(800);
  const start = await watchCat(cdp, c => Math.abs(c.x - 0.5) < 0.06);
  assert.ok(start && Math.abs(start.x - 0.5) < 0.06, `the cat is not in the middle lane: ${JSON.stringify(start)}`);
  const row = PORTRAIT.height * 0.62;
  const flick = (from, to) => () => h.swipe(cdp, from, to, { ms: FLICK_MS });
  const toRight = flick({ x: 140, y: row }, { x: 250, y: row }), toLeft = flick({ x: 250, y: row }, { x: 140, y: row });
  // Flicks so quick that a frame sees none of them under way.
  const right = await watchCat(cdp, c => c.x > start.x + 0.1, { act: toRight });
  assert.ok(right && right.x > start.x + 0.1, `a swipe right did not move the cat: ${JSON.stringify({ start, right })}`);
  await toLeft();
  await h.sleep(400);
  const left = await watchCat(cdp, c => c.x < start.x - 0.1, { act: toLeft });
  assert.ok(left && left.x < start.x - 0.1, `two swipes left did not take the cat to the left lane: ${JSON.stringify({ start, left })}`);
  // Back to the middle, and up.
  const middle = await watchCat(cdp, c => Math.abs(c.x - start.x) < 0.06, { act: toRight });
  assert.ok(middle && Math.abs(middle.x - start.x) < 0.06, `a swipe right did not bring the cat back: ${JSON.stringify(middle)}`);
  await h.sleep(300);
  const ground = findCat(await shot(cdp), start.x, 0.12);
  const air = await watchCat(cdp, c => c.bottom < ground.bottom - 0.03,
    { act: flick({ x: 195, y: row + 60 }, { x: 195, y: row - 60 }), timeout: 2500, nearX: start.x, span: 0.12 });
  assert.ok(air && air.bottom < ground.bottom - 0.03, `a swipe up did not lift the cat: ${JSON.stringify({ ground, air })}`);
  await shot(cdp, 'run');
  assert.equal(await h.stateOf(cdp), 2);
  assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  await context.close();
});

test('phone: a hidden page pauses, and the save survives a reload (with fullscreen refused)', async () => {
  const { context, page, cdp, lines } = await phone(PORTRAIT, { noFullscreen: true });
  // The sound toggle, top right inside the safe area, writes the save.
  const s = PORTRAIT.width / 540;
  await h.tap(cdp, { x: PORTRAIT.width - PORTRAIT.insets.right - 66 * s, y: PORTRAIT.insets.top + 64 * s });
  await h.until(cdp, `(${h.storedSave})().muted === true`, 3000);
  await h.tap(cdp, h.startButton(PORTRAIT.width, PORTRAIT.height));
  await h.until(cdp, 'nimboState() === 2', 5000);
  await h.peek(cdp, `(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  await h.until(cdp, 'nimboState() === 3', 3000);

  await page.reload();
  await h.until(cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1');
  const save = await h.peek(cdp, `(${h.storedSave})()`);
  assert.equal(save.muted, true);
  // The game read it back: the next toggle unmutes and stores that.
  await h.tap(cdp, { x: PORTRAIT.width - PORTRAIT.insets.right - 66 * s, y: PORTRAIT.insets.top + 64 * s });
  await h.until(cdp, `(${h.storedSave})().muted === false`, 3000);
  assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  await context.close();
});

test('phone: turned to landscape, the screen is laid out again at once', async () => {
  const { context, page, cdp, lines } = await phone();
  const portraitButton = h.startButton(PORTRAIT.width, PORTRAIT.height);
  const landscapeButton = h.startButton(LANDSCAPE.width, LANDSCAPE.height);
  assert.ok(isGreenButton(await shot(cdp), portraitButton, PORTRAIT.width, PORTRAIT.height));
  await page.setViewportSize({ width: LANDSCAPE.width, height: LANDSCAPE.height });
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: LANDSCAPE.insets });
  await h.until(cdp, 'Module.canvas.width === 844 * 3 && Module.canvas.height === 390 * 3', 3000);
  await h.sleep(300);
  const wide = await shot(cdp, 'landscape-menu');
  assert.equal(wide.width / wide.height, LANDSCAPE.width / LANDSCAPE.height);
  assert.ok(isGreenButton(wide, landscapeButton, LANDSCAPE.width, LANDSCAPE.height), 'no start button where the landscape layout puts it');
  // The sound toggle keeps clear of the side inset now on the right.
  const s = LANDSCAPE.height / 640;
  await h.tap(cdp, { x: LANDSCAPE.width - LANDSCAPE.insets.right - 66 * s, y: LANDSCAPE.insets.top + 64 * s });
  await h.until(cdp, `(${h.storedSave})().muted === true`, 3000);
  // The button works where it is drawn now.
  await h.tap(cdp, landscapeButton);
  await h.until(cdp, 'nimboState() === 2', 5000);
  assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  await context.close();
});

test('phone: the page neither scrolls nor zooms, selects no text and opens no menu on a long press', async () => {
  const { context, cdp, lines } = await phone();
  const viewport = await h.peek(cdp, 'document.querySelector("meta[name=viewport]").content');
  for (const want of ['viewport-fit=cover', 'user-scalable=no', 'maximum-scale=1'])
    assert.ok(viewport.includes(want), `viewport lacks ${want}: ${viewport}`);
  // A pinch out with two fingers and a long drag up the screen.
  const two = (d) => [{ x: 195 - d, y: 400, id: 1 }, { x: 195 + d, y: 420, id: 2 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: two(20) });
  for (let d = 40; d <= 160; d += 40) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: two(d) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await h.swipe(cdp, { x: 200, y: 800 }, { x: 200, y: 100 }, { steps: 8, ms: 200 });
  await h.sleep(300);
  assert.deepEqual(await h.peek(cdp, '[visualViewport.scale, scrollX, scrollY, document.scrollingElement.scrollTop]'), [1, 0, 0, 0]);
  // A long press: the browser's menu and selection are turned away, and no text is selectable.
  const refused = await h.peek(cdp, `(() => {
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    const select = new Event('selectstart', { bubbles: true, cancelable: true });
    Module.canvas.dispatchEvent(menu);
    document.body.dispatchEvent(select);
    const st = getComputedStyle(document.body);
    return [menu.defaultPrevented, select.defaultPrevented, st.userSelect || st.webkitUserSelect, st.touchAction];
  })()`);
  assert.deepEqual(refused, [true, true, 'none', 'none']);
  assert.equal(await h.stateOf(cdp), 1, 'the touches did something to the menu');
  assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  await context.close();
});

test('phone: a lost WebGL context comes back within a second and the run goes on', async () => {
  const { context, page, cdp, lines } = await phone();
  await h.tap(cdp, h.startButton(PORTRAIT.width, PORTRAIT.height));
  await h.until(cdp, 'nimboState() === 2', 5000);
  await h.sleep(1000);
  const before = colourOf(await shot(cdp));
  assert.ok(before[2] > 25, `the street is dark before the loss: ${before}`);
  await h.peek(cdp, `(() => {
    window.__loseContext = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.__loseContext.loseContext();
  })()`);
  await h.until(cdp, 'Module.canvas.getContext("webgl2").isContextLost()', 2000);
  await h.sleep(300);
  assert.equal(await h.stateOf(cdp), 2, 'the game left its run');
  // Timed in the page: from the call that gives the context back to the end of the first
  // animation frame after the restore (the game's frame runs first in it, rebuilding and
  // drawing), so the screenshots' own latency does not count.
  await h.peek(cdp, `(() => {
    window.__drawnAgainIn = null;
    const t0 = performance.now();
    addEventListener('webglcontextrestored', () => {
      requestAnimationFrame(() => { window.__drawnAgainIn = performance.now() - t0; });
    }, { capture: true, once: true });
    window.__loseContext.restoreContext();
  })()`);
  const ms = await h.until(cdp, 'window.__drawnAgainIn', 5000);
  const restoredAt = Date.now();
  let back;
  do {
    back = colourOf(await shot(cdp));
  } while (!near(back, before) && Date.now() - restoredAt < 3000);
  const show = c => c.map(v => v.toFixed(0)).join(',');
  console.log(`context loss: drawn again ${ms.toFixed(0)} ms after the restore; street colour before ${show(before)}, back ${show(back)}`);
  assert.ok(near(back, before), `the picture did not come back: before ${show(before)}, after ${show(back)}`);
  assert.ok(ms < 1000, `the first frame after the restore came ${ms.toFixed(0)} ms after it`);
  // The run goes on: the same state, and the world keeps moving.
  await h.sleep(500);
  const a = await shot(cdp, 'after-context-loss');
  await h.sleep(500);
  const b = await shot(cdp);
  let moved = 0;
  for (let i = 0; i < a.data.length; i += 4) if (Math.abs(a.data[i] - b.data[i]) > 30) moved++;
  assert.ok(moved > a.data.length / 4 * 0.02, 'the picture stands still after the restore');
  assert.ok([2, 4, 5].includes(await h.stateOf(cdp)), 'the run did not go on');
  assert.ok(!lines.some(l => l.startsWith('pageerror') || /INVALID_|GL_INVALID|WebGL: /.test(l)), lines.join('\n'));
  await context.close();
});

test('phone: by default the buffer stays between the CSS size and the device\'s, and taps still land', async () => {
  // The world drawn at a fifth of the side keeps the render scale at its floor, so the density
  // hears of every frame; whether it steps down depends on how fast this machine is.
  const { context, cdp, lines } = await phone(PORTRAIT, { query: '?render-scale=0.05' });
  await h.sleep(3000);
  const [w, hgt] = await h.peek(cdp, '[Module.canvas.width, Module.canvas.height]');
  assert.ok(w >= PORTRAIT.width && w <= PORTRAIT.width * 3, `buffer width ${w}`);
  assert.ok(Math.abs(w / hgt - PORTRAIT.width / PORTRAIT.height) < 0.01, `buffer ${w}x${hgt}`);
  await h.tap(cdp, h.startButton(PORTRAIT.width, PORTRAIT.height));
  await h.until(cdp, 'nimboState() === 2', 5000);
  assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  await context.close();
});

test('render-scale in the address fixes the world\'s render scale; without it the scale adapts; nimboStats() tells both', async () => {
  const context = await browser.newContext({ viewport: { width: 640, height: 360 } });
  const read = async (query) => {
    const { page, cdp, lines } = await h.open(context, `${server.origin}/index.html${query}`);
    await h.until(cdp, 'window.Module && Module.calledRun && window.nimboState && nimboState() === 1');
    await h.sleep(300);
    const [scale, stats] = await h.peek(cdp, '[Module._nimbo_render_scale(), JSON.stringify(nimboStats())]');
    assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
    await page.close();
    const s = JSON.parse(stats);
    assert.deepEqual(Object.keys(s).sort(), ['density', 'fps', 'renderScale', 'shed']);
    assert.ok(Math.abs(s.renderScale - scale) < 1e-3, `nimboStats() says ${s.renderScale}, the renderer ${scale}`);
    assert.equal(s.density, 1);
    assert.ok(s.fps > 0 && s.fps <= 130, `fps ${s.fps}`);
    assert.ok(Array.isArray(s.shed) && s.shed.every(n => n === 'antialiasing' || n === 'shadows'), stats);
    return s;
  };
  const fixed = await read('?render-scale=0.5');
  assert.equal(fixed.renderScale, 0.5);
  assert.deepEqual(fixed.shed, []);
  assert.equal((await read('?render-scale=7')).renderScale, 1);
  const adaptive = await read('?render-scale=none');
  assert.ok(adaptive.renderScale > 0 && adaptive.renderScale <= 1, `adaptive scale ${adaptive.renderScale}`);
  await context.close();
});
