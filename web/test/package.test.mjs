// The upload package as a portal serves it: unpacked into a deep sub-path of a plain static
// host and shown in a sandboxed frame, both ways portals do it. The game has to start, play a
// run and keep its record in memory, with every request staying on the package's own origin.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, waitFor, State } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const zip = process.env.NIMBO_PACKAGE || path.resolve(here, '../../build-web/nimbo-portal.zip');
const sub = 'games/nimbo/v1.2';
let root, server, browser;

before(async () => {
  assert.ok(existsSync(zip), `make the package first (tools/web-package.sh): ${zip}`);
  root = mkdtempSync(path.join(os.tmpdir(), 'nimbo-package-'));
  const dir = path.join(root, sub);
  mkdirSync(dir, { recursive: true });
  const names = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', zip],
    { encoding: 'utf8' }).trim().split('\n');
  // Relative paths only, all at the top: the page, the script, the wasm and its script copy.
  assert.deepEqual(names.sort(), ['index.html', 'nimbo.js', 'nimbo.wasm', 'nimbo.wasm.js']);
  execFileSync('python3', ['-m', 'zipfile', '-e', zip, dir]);
  for (const [name, sandbox] of [['open', 'allow-scripts allow-same-origin'], ['opaque', 'allow-scripts']]) {
    writeFileSync(path.join(root, `frame-${name}.html`), `<!doctype html><meta charset="utf-8">
<link rel="icon" href="data:,">
<style>html,body{margin:0;height:100%;background:#000}iframe{border:0;width:100%;height:100%}</style>
<iframe id="game" sandbox="${sandbox}" allow="autoplay" src="${sub}/index.html"></iframe>`);
  }
  server = await serve(root);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (root) rmSync(root, { recursive: true, force: true });
});

// Third-party storage blocking: inside the frame, touching localStorage throws.
const blockFrameStorage = () => {
  if (window.top === window) return;
  Object.defineProperty(window, 'localStorage', {
    configurable: true,
    get() { throw new DOMException('Access is denied for this document.', 'SecurityError'); },
  });
};

for (const [name, blurb] of [['open', 'allow-scripts allow-same-origin, storage blocked'], ['opaque', 'allow-scripts alone']]) {
  test(`the package in a frame sandboxed ${blurb} starts, plays runs and keeps the record in memory`, async (t) => {
    const context = await browser.newContext({ viewport: { width: 960, height: 540 } });
    t.after(() => context.close());
    if (name === 'open') await context.addInitScript(blockFrameStorage);
    const page = await context.newPage();
    const lines = [], requests = [], errors = [];
    page.on('console', m => {
      lines.push(m.text());
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', e => lines.push('pageerror: ' + e.message));
    page.on('request', r => requests.push(r.url()));
    page.on('requestfailed', r => errors.push(`failed: ${r.url()} (${r.failure()?.errorText})`));
    await page.goto(`${server.origin}/frame-${name}.html`);
    const frame = () => page.frames().find(f => f.url().includes('index.html'));
    await waitFor(page, () => true);
    await waitFor(frame(), () => window.nimboState && window.Module?.calledRun && window.nimboState() === 1, null, 30000);
    if (name === 'opaque') {
      assert.equal(await frame().evaluate(() => { try { localStorage.length; return 'storage'; } catch { return 'no storage'; } }),
        'no storage');
    } else {
      assert.equal(await frame().evaluate(() => { try { localStorage.length; return 'storage'; } catch { return 'blocked'; } }), 'blocked');
    }
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(path.dirname(zip), `package-${name}-menu.png`) });

    // Two runs with no steering: the first is the tutorial, the second counts on from the
    // record the first left in memory.
    await frame().evaluate(() => window.nimboAction('play'));
    await waitFor(frame(), () => window.nimboState() === 5, null, 60000);
    await frame().evaluate(() => window.nimboAction('again'));
    await waitFor(frame(), () => window.nimboState() === 5, null, 60000);
    await page.screenshot({ path: path.join(path.dirname(zip), `package-${name}-over.png`) });
    const runs = lines.filter(l => l.startsWith('{"run":')).map(l => JSON.parse(l));
    assert.deepEqual(runs.map(r => r.runs), [1, 2], lines.join('\n'));

    const own = requests.filter(u => !u.startsWith('data:') && !u.startsWith('blob:'));
    const away = own.filter(u => new URL(u).origin !== server.origin);
    assert.deepEqual(away, [], 'requests off the package origin');
    assert.deepEqual(errors, [], lines.join('\n'));
    const files = own.map(u => new URL(u).pathname);
    // Where the origin is opaque every fetch would be refused: the script copy of the wasm is
    // loaded instead, with no request that fails first, and nothing in the console a portal's
    // reviewer would take for an error.
    assert.equal(files.includes(`/${sub}/nimbo.wasm`), name === 'open');
    assert.equal(files.includes(`/${sub}/nimbo.wasm.js`), name === 'opaque');
    assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  });
}
