// The browser build as a player meets it: loads in headless Chromium, reaches the menu,
// starts a run, pauses when the page is hidden, resumes on Escape, ends a run, and keeps
// the save in localStorage across a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve, storedSave } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.NIMBO_WEB_DIR || path.resolve(here, '../../build-web');
let server, browser;

async function waitFor(page, fn, arg, timeout = 20000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 50 });
}

before(async () => {
  assert.ok(existsSync(path.join(site, 'nimbo.js')), `build the page first: ${site}/nimbo.js`);
  server = await serve(site);
  browser = await launch({ autoplay: null });
});

after(async () => {
  await browser?.close();
  server?.close();
});

test('loads, plays, pauses, ends a run and keeps the save', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  const lines = [];
  page.on('console', m => lines.push(m.text()));
  page.on('pageerror', e => lines.push('pageerror: ' + e.message));
  const t0 = Date.now();
  await page.goto(`${server.origin}/index.html`);
  await waitFor(page, () => window.nimboState && window.Module?.calledRun && window.nimboState() === 1);
  const loadMs = Date.now() - t0;
  console.log(`cold load to the menu: ${loadMs} ms`);
  assert.ok(lines.includes('[OrvikBridge] LoadingAPI.ready()'), lines.join('\n'));
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(site, 'shot-menu.png') });

  await page.evaluate(() => window.nimboAction('play'));
  assert.equal(await page.evaluate(() => window.nimboState()), 2);
  await page.waitForTimeout(500);
  await page.keyboard.press('Space');
  await page.screenshot({ path: path.join(site, 'shot-run.png') });

  // The page is hidden: the run pauses and stays paused when it is shown again.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitFor(page, () => window.nimboState() === 3);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.nimboState()), 3);
  await page.focus('canvas');
  await page.keyboard.press('Escape');
  await waitFor(page, () => window.nimboState() === 2);

  // The run ends (a crash, or the energy runs out), and the record is stored.
  await waitFor(page, () => window.nimboState() >= 4, null, 60000);
  const save = await page.evaluate(storedSave);
  assert.equal(save.runs, 1, 'no record in localStorage');
  assert.ok(lines.some(l => l.startsWith('{"run":1,')), lines.join('\n'));

  await page.reload();
  await waitFor(page, () => window.nimboState && window.Module?.calledRun && window.nimboState() === 1);
  const again = await page.evaluate(storedSave);
  assert.equal(again.runs, 1);
  assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  await context.close();
});
