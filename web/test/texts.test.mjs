// The texts that cross from the page into the game, as a hostile portal or a damaged storage
// hands them over, one row a case: what the player plays on with (the record of the first run
// after start-up), what the game says in the console, and what is stored afterwards, on the
// portal's side and in localStorage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, waitFor, State, storedSave } from './support.mjs';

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

const record = (r) => JSON.stringify({ best: 0, totalBatteries: 0, runs: 0, bestCombo: 0, tutorialDone: true, muted: false, ...r });
const store = (r) => JSON.stringify({ orvane_save: record(r) });
const GOOD = { best: 5000, runs: 40 };

// `host`: the portal adapter's answers (none: the page has no adapter); `keys`: localStorage
// before the page opens. Each row's `load` and `lang` are made in the page, so a 10 M-character
// text need not travel through the test's own channel.
const rows = [
  {
    name: 'a 10 M-character load answer over a good local copy is refused; the local copy is played on',
    host: { load: "'x'.repeat(10000000)" }, keys: { 'nimbo:prefs': store(GOOD) },
    plays: GOOD, says: /saved record from the host was refused \(10000000 bytes or more, over the 4 MiB.*playing on from the copy kept here/,
  },
  {
    // Under the limit: it reaches the game whole, as a language the game does not know.
    name: 'a 2 M-character language answer starts the game (in English), and nothing is said',
    host: { lang: "'r'.repeat(2000000)", load: `${JSON.stringify(record(GOOD))}` }, keys: {},
    plays: GOOD, says: null,
  },
  {
    name: 'a 10 M-character language answer is refused; the system language stands in',
    host: { lang: "'r'.repeat(10000000)", load: `${JSON.stringify(record(GOOD))}` }, keys: {},
    plays: GOOD, says: /language from the host was refused \(10000000 bytes or more.*using the system's, "en"/,
  },
  {
    // Cut short at the NUL the host's text would read as best 9.
    name: 'a NUL in the load answer does not cut it short: the whole text is damaged, and the local copy is played on',
    host: { load: `${JSON.stringify(record({ best: 9 }) + '\u0000junk')}` }, keys: { 'nimbo:prefs': store(GOOD) },
    plays: GOOD, says: /saved record from the host does not read as a record; playing on from the copy kept here/,
  },
  {
    name: 'a damaged host text over a good local copy: the local copy is played on, and the next save mends the host',
    host: { load: "'{\"best\":'" }, keys: { 'nimbo:prefs': store(GOOD) },
    plays: GOOD, says: /saved record from the host does not read as a record; playing on from the copy kept here/,
  },
  {
    name: 'a damaged localStorage key beside a good one: the good one is played on, and the next save replaces the damaged one',
    keys: { 'nimbo:prefs': '7\n{"orvane_sa', 'nimbo:prefs:2': '6\n' + store(GOOD) },
    plays: GOOD, says: /localStorage "nimbo:prefs" is damaged \(it is not a store\); reading localStorage "nimbo:prefs:2"/,
    written: 'nimbo:prefs', kept: 'nimbo:prefs:2',
  },
];

for (const [index, row] of rows.entries()) {
  test(row.name, async (t) => {
    const context = await browser.newContext({ viewport: { width: 960, height: 540 } });
    t.after(() => context.close());
    await context.addInitScript(({ host, keys }) => {
      if (sessionStorage.getItem('opened')) return;
      sessionStorage.setItem('opened', '1');
      localStorage.clear();
      for (const [k, v] of Object.entries(keys)) localStorage.setItem(k, v);
      if (!host) return;
      window.saved = [];
      let answer = null;
      window.nimboHost = {
        connect(fn) { answer = fn; },
        init() { setTimeout(() => answer('OnSdkReady', host.lang ? eval(host.lang) : 'en')); },
        load() { setTimeout(() => answer('OnDataLoaded', eval(host.load))); },
        save(text) { window.saved.push(text); },
      };
    }, { host: row.host, keys: row.keys });
    const page = await context.newPage();
    const lines = [];
    page.on('console', m => lines.push(m.text()));
    page.on('pageerror', e => lines.push('pageerror: ' + e.message));
    await page.goto(`${server.origin}/index.html`);
    await waitFor(page, () => window.Module?.calledRun && window.nimboState() === 1);
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(site, 'texts-shots', `${index + 1}-menu.png`) });
    const said = lines.filter(l => l.startsWith('nimbo: '));
    assert.equal(said.length, row.says ? 1 : 0, lines.join('\n'));
    if (row.says) assert.match(said[0], row.says);

    // The game takes calls as before (an oversized text used to break every later one). Each
    // toggle is a save.
    const before = await page.evaluate(() => ({ ...localStorage }));
    assert.equal(await page.evaluate(() => window.nimboAction('mute')), 1);
    if (row.written) {
      const after = await page.evaluate(() => ({ ...localStorage }));
      assert.equal(after[row.kept], before[row.kept], 'the good key is left alone');
      assert.match(after[row.written], /^7\n\{/, 'the damaged key takes the save, as the newest');
    }
    assert.equal(await page.evaluate(() => window.nimboAction('mute')), 1);
    // A NUL cuts no name short either: "play" with more after it is no action.
    assert.equal(await page.evaluate(() => window.nimboAction('play\u0000x')), 0);
    assert.equal(await page.evaluate(() => window.nimboState()), State.Menu);

    // The first run counts on from the record played on with.
    await page.evaluate(() => window.nimboAction('play'));
    await waitFor(page, () => window.nimboState() === 5, null, 60000);
    const run = lines.filter(l => l.startsWith('{"run":')).map(l => JSON.parse(l))[0];
    assert.equal(run.runs, row.plays.runs + 1, lines.join('\n'));
    assert.equal(run.best, Math.max(row.plays.best, run.score));
    const stored = await page.evaluate(storedSave);
    assert.equal(stored.runs, row.plays.runs + 1);
    if (row.host) {
      const sent = await page.evaluate(() => window.saved);
      assert.equal(sent.length, 3, 'two mute toggles and the run');
      assert.deepEqual(JSON.parse(sent.at(-1)), stored, 'the host got what the page keeps');
    }
    assert.ok(!lines.some(l => l.startsWith('pageerror')), lines.join('\n'));
  });
}
