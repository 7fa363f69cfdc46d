// Start-up of the page as a player meets it, under the normal browser's autoplay policy: the
// menu comes up with no Web Audio context at all (making one costs tens of milliseconds and
// it could not play yet anyway), the first key or touch makes it and it runs, and the
// download is the small one, with .gz and .br copies beside every file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { gunzipSync, brotliDecompressSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, peek, serve } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.NIMBO_WEB_DIR || path.resolve(here, '../../build-web');
let server, browser;

before(async () => {
  assert.ok(existsSync(path.join(site, 'nimbo.js')), `build the page first: ${site}/nimbo.js`);
  server = await serve(site);
  browser = await launch({ autoplay: 'document-user-activation-required' });
});

after(async () => {
  await browser?.close();
  server?.close();
});

for (const how of ['key', 'touch']) {
  test(`no audio context before the first gesture; the first ${how} makes one that plays`, async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, hasTouch: how === 'touch' });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    // The game's own warnings ("nimbo: ...": a font it cannot read, a shader that did not build,
    // a wasm it had to load another way) mean a start that only looks fine.
    const warnings = [];
    page.on('console', m => { if (m.text().startsWith('nimbo:')) warnings.push(m.text()); });
    await page.goto(`${server.origin}/index.html`);
    for (let i = 0; i < 400 && !(await peek(cdp, 'window.Module?.calledRun === true && window.nimboState() === 1')); i++)
      await new Promise(r => setTimeout(r, 25));
    assert.equal(await peek(cdp, 'window.nimboState()'), 1, 'the menu never came');
    await new Promise(r => setTimeout(r, 300));
    assert.equal(await peek(cdp, 'typeof Module.nimboAudio'), 'undefined', 'an audio context was made before any gesture');

    if (how === 'key') {
      await page.keyboard.press('ArrowLeft');
    } else {
      // touchstart is no activation; the lift of the finger is.
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 400, y: 300 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    let state = null;
    for (let i = 0; i < 100 && state !== 'running'; i++) {
      state = await peek(cdp, 'Module.nimboAudio ? Module.nimboAudio.state : null');
      await new Promise(r => setTimeout(r, 20));
    }
    assert.equal(state, 'running');
    assert.equal(await peek(cdp, 'window.nimboState()'), 1);
    assert.deepEqual(errors, []);
    assert.deepEqual(warnings, []);
    await context.close();
  });
}

test('every file of the page has its .gz and .br beside it, with the same bytes inside', () => {
  let gz = 0;
  for (const f of ['index.html', 'nimbo.js', 'nimbo.wasm', 'nimbo.data']) {
    const p = path.join(site, f);
    if (!existsSync(p)) continue;
    const raw = readFileSync(p);
    assert.ok(existsSync(p + '.gz') && existsSync(p + '.br'), `${f} has no .gz or .br`);
    assert.ok(gunzipSync(readFileSync(p + '.gz')).equals(raw), `${f}.gz is stale`);
    assert.ok(brotliDecompressSync(readFileSync(p + '.br')).equals(raw), `${f}.br is stale`);
    gz += statSync(p + '.gz').size;
  }
  console.log(`download, gzip: ${(gz / 1000).toFixed(1)} KB`);
});
