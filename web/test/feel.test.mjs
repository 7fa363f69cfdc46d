// What the page adds to the feel of the game: its own icon (the browser asks for no
// /favicon.ico), the phone's vibration at a crash and the revive and a pad's rumble at a crash
// (none while muted), and prefers-reduced-motion, read at start and followed when it changes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, waitFor, State } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.NIMBO_WEB_DIR || path.resolve(here, '../../build-web');
let server, browser;

before(async () => {
  assert.ok(existsSync(path.join(site, 'nimbo.js')), `build the page first: ${site}/nimbo.js`);
  server = await serve(site);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Before the page's scripts: a save whose tutorial is done (a crash ends the run), a record of
// every vibration asked, and a plugged-in pad whose actuator records its effects.
const motors = (muted) => {
  const record = { tutorialDone: true, muted };
  localStorage.setItem('nimbo:prefs', JSON.stringify({ orvane_save: JSON.stringify(record) }));
  window.__buzz = [];
  window.__rumble = [];
  Object.defineProperty(Navigator.prototype, 'vibrate', {
    configurable: true,
    value: (ms) => { window.__buzz.push(ms); return true; },
  });
  const pad = {
    id: 'Stand-in pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 1,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    vibrationActuator: {
      type: 'dual-rumble',
      playEffect: (type, p) => { window.__rumble.push({ type, ...p }); return Promise.resolve('complete'); },
    },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => [pad, null, null, null] });
};

async function crashAndRevive(muted) {
  const context = await browser.newContext({ viewport: { width: 960, height: 540 } });
  await context.addInitScript(motors, muted);
  const page = await context.newPage();
  const errors = [], runs = [];
  page.on('pageerror', e => errors.push(e.message));
  page.on('console', m => { if (m.text().startsWith('{"run":')) runs.push(JSON.parse(m.text())); });
  await page.goto(`${server.origin}/index.html`);
  const waitState = (s, timeout = 20000) => waitFor(page, (s) => window.Module?.calledRun && window.nimboState() === s, s, timeout);
  await waitState(State.Menu);
  await page.evaluate(() => window.nimboAction('play'));
  // With nobody steering, the cat runs into a BUG in its lane; a run that ran dry instead (no
  // crash, so no buzz) is played again.
  for (let tries = 0; ; ++tries) {
    await waitState(State.GameOver, 60000);
    await waitFor(page, (n) => true, null, 100).catch(() => {});
    if (!runs.at(-1)?.depleted || tries >= 4) break;
    await page.evaluate(() => { window.__buzz.length = 0; window.__rumble.length = 0; window.nimboAction('again'); });
    await waitState(State.Playing);
  }
  assert.equal(runs.at(-1)?.depleted, false, 'no run ended on a crash');
  const atCrash = await page.evaluate(() => ({ buzz: [...window.__buzz], rumble: [...window.__rumble] }));
  await page.evaluate(() => window.nimboAction('revive'));
  await waitState(State.Playing);
  const atRevive = await page.evaluate(() => [...window.__buzz]);
  await context.close();
  assert.deepEqual(errors, []);
  return { atCrash, atRevive };
}

test('a crash buzzes the phone and rumbles the pad, the revive buzzes, and muted nothing', async () => {
  const loud = await crashAndRevive(false);
  assert.deepEqual(loud.atCrash.buzz, [70]);
  assert.equal(loud.atCrash.rumble.length, 1);
  assert.equal(loud.atCrash.rumble[0].type, 'dual-rumble');
  assert.ok(loud.atCrash.rumble[0].strongMagnitude > 0.5 && loud.atCrash.rumble[0].duration > 0);
  assert.deepEqual(loud.atRevive, [70, 35]);

  const quiet = await crashAndRevive(true);
  assert.deepEqual(quiet.atCrash, { buzz: [], rumble: [] });
  assert.deepEqual(quiet.atRevive, []);
});

test('prefers-reduced-motion is read at start and followed when it changes', async () => {
  for (const [start, then] of [['reduce', 'no-preference'], ['no-preference', 'reduce']]) {
    const context = await browser.newContext({ viewport: { width: 640, height: 360 }, reducedMotion: start });
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html`);
    await waitFor(page, () => window.Module?.calledRun && window.nimboState() === 1);
    const seen = () => page.evaluate(() => window.Module._nimbo_reduced_motion());
    assert.equal(await seen(), start === 'reduce' ? 1 : 0, start);
    await page.emulateMedia({ reducedMotion: then });
    await waitFor(page, (want) => window.Module._nimbo_reduced_motion() === want, then === 'reduce' ? 1 : 0, 5000);
    await context.close();
  }
});

test('the page declares its own icon and the browser asks for no /favicon.ico', async () => {
  const context = await browser.newContext({ viewport: { width: 640, height: 360 } });
  const page = await context.newPage();
  const asked = [];
  page.on('request', r => asked.push(new URL(r.url()).pathname));
  await page.goto(`${server.origin}/index.html`);
  await waitFor(page, () => window.Module?.calledRun && window.nimboState() === 1);
  await page.waitForTimeout(500);
  const icon = await page.evaluate(() => document.querySelector('link[rel="icon"]')?.href || '');
  assert.match(icon, /^data:image\/png;base64,/);
  const size = await page.evaluate(() => new Promise(done => {
    const img = new Image();
    img.onload = () => done([img.width, img.height]);
    img.onerror = () => done([0, 0]);
    img.src = document.querySelector('link[rel="icon"]').href;
  }));
  assert.deepEqual(size, [64, 64]);
  assert.ok(!asked.includes('/favicon.ico'), asked.join(' '));
  await context.close();
});
