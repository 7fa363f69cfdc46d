// A gamepad in the browser, read through the Gamepad API: headless Chromium has no pads, so a
// stand-in pad is put behind navigator.getGamepads before the page's scripts run. Plugged in,
// its south button starts a run, Start pauses and resumes, and the east button goes from the
// pause screen back to the menu; pulled out, it presses nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, waitFor, sleep, State } from './support.mjs';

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

// Runs before the page's scripts: one pad in the standard layout, unplugged at first.
const standInPad = () => {
  const pad = {
    id: 'Stand-in pad (STANDARD GAMEPAD)', index: 0, connected: false, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.__pad = {
    plug(on) { pad.connected = on; },
    set(i, down) {
      pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: () => [pad.connected ? pad : null, null, null, null],
  });
};

const SOUTH = 0, EAST = 1, START = 9;

test('a pad plugged into the page plays, and pulled out presses nothing', async (t) => {
  const context = await browser.newContext({ viewport: { width: 960, height: 540 } });
  t.after(() => context.close());
  await context.addInitScript(standInPad);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(`${server.origin}/index.html`);
  const state = () => page.evaluate(() => window.nimboState());
  const waitState = (s) => waitFor(page, (s) => window.Module?.calledRun && window.nimboState() === s, s, 20000);
  // A press held for a few frames, as a thumb does.
  const press = async (i) => {
    await page.evaluate((i) => window.__pad.set(i, true), i);
    await sleep(120);
    await page.evaluate((i) => window.__pad.set(i, false), i);
    await sleep(120);
  };
  await waitState(State.Menu);

  await press(SOUTH);
  assert.equal(await state(), State.Menu, 'an unplugged pad pressed play');
  await page.evaluate(() => window.__pad.plug(true));
  await press(SOUTH);
  await waitState(State.Playing);
  await press(START);
  await waitState(State.Paused);
  await press(START);
  await waitState(State.Playing);
  await press(START);
  await waitState(State.Paused);
  await press(EAST);
  await waitState(State.Menu);

  await page.evaluate(() => window.__pad.plug(false));
  await press(SOUTH);
  assert.equal(await state(), State.Menu, 'a pad pulled out still pressed play');
  assert.deepEqual(errors, []);
});
