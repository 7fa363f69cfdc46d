// The game hosted by the test portal (portal.html) through its adapter, one behaviour a test,
// judged by what the game shows and plays and by what reached the adapter.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, audioTap, loudness, waitFor, State, storedSave } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.NIMBO_WEB_DIR || path.resolve(here, '../../build-web');
const shots = path.join(site, 'portal-shots');
let server, browser;

before(async () => {
  assert.ok(existsSync(path.join(site, 'portal.html')), `build the page first: ${site}/portal.html`);
  server = await serve(site);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
});

const noTutorial = JSON.stringify({ tutorialDone: true });

// Opens the portal with the given URL parameters and waits for the game's runtime.
async function open(params, t) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(audioTap);
  const page = await context.newPage();
  const lines = [];
  page.on('console', m => lines.push(m.text()));
  page.on('pageerror', e => lines.push('pageerror: ' + e.message));
  t.after(() => context.close());
  const query = new URLSearchParams(params).toString();
  await page.goto(`${server.origin}/portal.html?${query}`);
  const frame = () => page.frames().find(f => f.url().includes('index.html'));
  await waitFor(page, () => document.getElementById('game').contentWindow.Module?.calledRun);
  const game = {
    page, lines,
    get frame() { return frame(); },
    state: () => frame().evaluate(() => window.nimboState()),
    action: (name) => frame().evaluate((n) => window.nimboAction(n), name),
    waitState: (s, timeout) => waitFor(frame(), (s) => window.nimboState() === s, s, timeout),
    // What the game asked of the portal, in order.
    requests: () => page.evaluate(() => window.portal.requests()),
    log: () => page.evaluate(() => window.portal.log),
    loud: (ms = 300) => loudness(frame(), ms),
    // The player's first key: the game makes its sound output on a gesture (Shift does nothing else).
    async wake() {
      await frame().focus('canvas');
      await page.keyboard.press('Shift');
    },
    shot: (name) => page.screenshot({ path: path.join(shots, name + '.png') }),
    // From the menu, a run that ends on its own (no steering: the first obstacle ends it).
    async runToGameOver() {
      await this.action(await this.state() === State.Menu ? 'play' : 'again');
      await this.waitState(State.GameOver, 30000);
    },
  };
  return game;
}

const markers = (requests) => requests.filter(r => /^(gameplay|show|save)/.test(r));

test('answers after a delay: the loading text until both arrive, then ready once', async (t) => {
  const g = await open({ delay: 1200, lang: 'ru' }, t);
  await waitFor(g.page, () => window.portal.requests().includes('init'));
  await g.shot('loading');
  await g.waitState(State.Menu, 10000);
  await g.page.waitForTimeout(500);
  await g.shot('menu-ru-after-delay');
  const log = await g.log();
  const at = (kind, name) => log.find(e => e.kind === kind && e.name === name)?.t;
  assert.deepEqual((await g.requests()), ['connect', 'init', 'load', 'gameReady']);
  // Loading until the language came, and still until the save came (the portal notes the
  // game's state as each answer arrives).
  assert.deepEqual(log.filter(e => e.kind === 'answer').map(e => [e.name, e.state]),
    [['OnSdkReady', State.Loading], ['OnDataLoaded', State.Loading]]);
  assert.equal(log.find(e => e.name === 'gameReady').state, State.Menu);
  // Each request waited for the answer before it.
  assert.ok(at('answer', 'OnSdkReady') - at('request', 'init') >= 1150);
  assert.ok(at('request', 'load') >= at('answer', 'OnSdkReady'));
  assert.ok(at('request', 'gameReady') >= at('answer', 'OnDataLoaded'));
  assert.ok(at('request', 'gameReady') - at('request', 'init') >= 2300);
  // Menu reached and interactive: a run starts from it.
  await g.action('play');
  assert.equal(await g.state(), State.Playing);
});

test('an interstitial opens, stays, closes: the game waits paused and silent, then plays on', async (t) => {
  const g = await open({ save: noTutorial, ad: 2500 }, t);
  await g.waitState(State.Menu);
  await g.wake();
  await g.runToGameOver();
  await g.runToGameOver();  // the first "again" goes straight through
  assert.ok(await g.loud(600) > 0.01, 'the game-over screen has sound');
  await g.action('again');  // the second waits for an advertisement
  await waitFor(g.page, () => window.portal.adOpen());
  await g.page.waitForTimeout(500);
  assert.equal(await g.state(), State.GameOver);
  assert.equal(await g.loud(300), 0, 'silent behind the advertisement');
  await g.shot('interstitial-open');
  await waitFor(g.page, () => !window.portal.adOpen(), null, 5000);
  await g.waitState(State.Playing, 3000);
  await g.page.waitForTimeout(400);
  assert.ok(await g.loud(300) > 0.01, 'the new run has sound');
  assert.deepEqual(markers(await g.requests()), ['gameplayStart', 'gameplayStop', 'save', 'gameplayStart', 'gameplayStop',
    'save', 'showFullscreen', 'gameplayStart']);
  // The new run started only once the advertisement closed.
  const log = await g.log();
  const closed = log.find(e => e.name === 'OnAdClosed').t;
  assert.ok(log.filter(e => e.name === 'gameplayStart').at(-1).t >= closed);
});

test("the portal's own advertisement pauses the run and mutes it; its close brings the sound back, the run stays paused", async (t) => {
  const g = await open({ save: noTutorial, ad: 2500 }, t);
  await g.waitState(State.Menu);
  await g.wake();
  await g.action('play');
  await g.page.waitForTimeout(600);
  assert.ok(await g.loud(300) > 0.01);
  await g.page.evaluate(() => window.portal.adNow());
  await g.waitState(State.Paused, 2000);
  await g.page.waitForTimeout(300);
  assert.equal(await g.loud(250), 0);
  await waitFor(g.page, () => !window.portal.adOpen(), null, 5000);
  await g.page.waitForTimeout(500);
  assert.ok(await g.loud(300) > 0.01, 'sound is back');
  assert.equal(await g.state(), State.Paused, 'the player resumes the run');
  await g.shot('own-ad-closed-paused');
  await g.frame.focus('canvas');
  await g.page.keyboard.press('Escape');
  await g.waitState(State.Playing, 2000);
  assert.deepEqual(markers(await g.requests()), ['gameplayStart', 'gameplayStop', 'gameplayStart']);
});

test('a declined rewarded advertisement leaves the game-over screen without a revive', async (t) => {
  const g = await open({ save: noTutorial, ad: 800, reward: 'decline' }, t);
  await g.waitState(State.Menu);
  await g.runToGameOver();
  await g.action('revive');
  await waitFor(g.page, () => window.portal.adOpen());
  await waitFor(g.page, () => !window.portal.adOpen(), null, 5000);
  await g.page.waitForTimeout(600);
  assert.equal(await g.state(), State.GameOver);
  await g.shot('reward-declined');
  const log = await g.log();
  assert.equal(log.filter(e => e.name === 'OnRewardedClosed').map(e => e.arg).join(), '0');
  assert.deepEqual(markers(await g.requests()), ['gameplayStart', 'gameplayStop', 'save', 'showRewarded']);
  // Not revived, so the revive is still offered and can be asked for again.
  await g.action('revive');
  assert.equal((await g.requests()).filter(r => r === 'showRewarded').length, 2);
});

test('advertisements never answered: the player is let go after the wait, and a late answer does nothing', async (t) => {
  const g = await open({ save: noTutorial, never: 'showRewarded,showFullscreen', adwait: '1.5' }, t);
  await g.waitState(State.Menu);
  await g.runToGameOver();
  const rewarded = async () => (await g.requests()).filter(r => r === 'showRewarded').length;
  await g.action('revive');
  const asked = Date.now();
  await g.page.waitForTimeout(600);
  await g.action('revive');  // still waiting: nothing
  assert.equal(await rewarded(), 1);
  // Well past the wait (which runs on the game's frames, so a slow machine stretches it), the
  // portal's answer comes far too late and does nothing.
  await g.page.waitForTimeout(4000 - (Date.now() - asked));
  await g.page.evaluate(() => window.portal.answer('OnRewardedClosed', '1'));
  await g.page.waitForTimeout(300);
  assert.equal(await g.state(), State.GameOver);
  // The game let the player go: the revive can be asked for again.
  await g.action('revive');
  assert.equal(await rewarded(), 2);
  await g.shot('reward-never-answered');

  // Pressed while that second one is waited for, the menu button does nothing; after, it goes
  // straight through (the first of the two gated requests).
  for (let i = 0; i < 100 && await g.state() !== State.Menu; i++) {
    await g.action('menu');
    await g.page.waitForTimeout(100);
  }
  assert.equal(await g.state(), State.Menu);
  await g.runToGameOver();
  await g.action('again');
  await g.page.waitForTimeout(800);
  assert.equal(await g.state(), State.GameOver, 'waiting for the interstitial');
  await g.waitState(State.Playing, 10000);
  assert.deepEqual(markers(await g.requests()), ['gameplayStart', 'gameplayStop', 'save', 'showRewarded', 'showRewarded',
    'gameplayStart', 'gameplayStop', 'save', 'showFullscreen', 'gameplayStart']);
});

test('callbacks that come twice are taken once', async (t) => {
  const g = await open({ save: noTutorial, ad: 500, twice: 1 }, t);
  await g.waitState(State.Menu);
  await g.page.waitForTimeout(300);
  assert.deepEqual(await g.requests(), ['connect', 'init', 'load', 'gameReady']);
  await g.runToGameOver();
  await g.action('revive');
  await g.waitState(State.Playing, 5000);
  await g.page.waitForTimeout(300);
  const log = await g.log();
  assert.equal(log.filter(e => e.name === 'OnRewardedClosed').length, 2);
  assert.deepEqual(markers(await g.requests()), ['gameplayStart', 'gameplayStop', 'save', 'showRewarded', 'gameplayStart']);
  // The run was revived once; after its next end no revive is offered any more.
  await g.waitState(State.GameOver, 30000);
  await g.action('revive');
  await g.shot('revived-run-over');
  assert.equal((await g.requests()).filter(r => r === 'showRewarded').length, 1);
});

test('a pause and resume from the host: the menu freezes and falls silent; a run stays paused after', async (t) => {
  const g = await open({ save: noTutorial }, t);
  await g.waitState(State.Menu);
  await g.wake();
  await g.page.waitForTimeout(600);
  assert.ok(await g.loud(300) > 0.01, 'the menu has music');
  await g.page.evaluate(() => window.portal.pause());
  await g.page.waitForTimeout(300);
  assert.equal(await g.loud(250), 0);
  assert.equal(await g.state(), State.Menu);
  await g.page.evaluate(() => window.portal.resume());
  await g.page.waitForTimeout(400);
  assert.ok(await g.loud(300) > 0.01);

  await g.action('play');
  await g.page.waitForTimeout(400);
  await g.page.evaluate(() => window.portal.pause());
  await g.waitState(State.Paused, 2000);
  await g.page.waitForTimeout(300);
  assert.equal(await g.loud(250), 0);
  await g.page.evaluate(() => window.portal.resume());
  await g.page.waitForTimeout(400);
  assert.ok(await g.loud(300) > 0.01);
  assert.equal(await g.state(), State.Paused);
  await g.action('resume');
  assert.equal(await g.state(), State.Playing);
  assert.deepEqual(markers(await g.requests()), ['gameplayStart', 'gameplayStop', 'gameplayStart']);
});

test("the portal's own storage holds the save: read at start, written unchanged at every run's end", async (t) => {
  const seeded = '{"best":321,"runs":4,"tutorialDone":true,"note":"кот \\"x\\""}';
  const g = await open({ save: seeded, fresh: 1 }, t);
  await g.waitState(State.Menu);
  assert.equal((await g.log()).find(e => e.name === 'OnDataLoaded').arg, seeded);
  await g.page.waitForTimeout(300);
  await g.shot('menu-best-from-portal');
  await g.runToGameOver();
  const saved = (await g.log()).filter(e => e.name === 'save').map(e => e.arg);
  assert.equal(saved.length, 1);
  const record = JSON.parse(saved[0]);
  assert.equal(record.best, 321);
  assert.equal(record.runs, 5);
  assert.equal(await g.page.evaluate(() => window.portal.store.get()), saved[0]);
  // A new start of the game reads the portal's text back and counts on from it.
  await g.page.evaluate(() => document.getElementById('reload').click());
  await waitFor(g.page, () => window.portal.requests().filter(r => r === 'gameReady').length === 2, null, 20000);
  await g.runToGameOver();
  const again = (await g.log()).filter(e => e.name === 'save').map(e => JSON.parse(e.arg));
  assert.equal(again.at(-1).runs, 6);
  assert.ok(!g.lines.some(l => l.startsWith('pageerror')), g.lines.join('\n'));
});

test('an adapter with only some methods, one of which throws: the game answers the rest itself', async (t) => {
  const context = await browser.newContext({ viewport: { width: 960, height: 540 } });
  t.after(() => context.close());
  await context.addInitScript(() => {
    window.asked = [];
    window.nimboHost = {
      connect() { window.asked.push('connect'); },
      init() { window.asked.push('init'); throw new Error('the portal is not ready'); },
      gameplayStart() { window.asked.push('gameplayStart'); },
      save(text) { window.asked.push('save ' + text); },
    };
    localStorage.setItem('nimbo:prefs', JSON.stringify({ orvane_save: '{"tutorialDone":true}' }));
  });
  const page = await context.newPage();
  const lines = [];
  page.on('console', m => lines.push(m.text()));
  await page.goto(`${server.origin}/index.html`);
  await waitFor(page, () => window.nimboState && window.Module?.calledRun && window.nimboState() === 1);
  assert.ok(lines.some(l => l.includes("the host adapter's init failed")), lines.join('\n'));
  await page.evaluate(() => window.nimboAction('play'));
  await waitFor(page, () => window.nimboState() === 5, null, 30000);
  await page.evaluate(() => window.nimboAction('revive'));  // no showRewarded: granted, as offline
  assert.equal(await page.evaluate(() => window.nimboState()), State.Playing);
  const asked = await page.evaluate(() => window.asked);
  assert.deepEqual(asked.map(a => a.split(' ')[0]), ['connect', 'init', 'gameplayStart', 'save', 'gameplayStart']);
  // The save went to the adapter and, as a local copy, to the page's storage.
  const text = asked[3].slice(5);
  assert.equal(JSON.parse(text).runs, 1);
  assert.deepEqual(await page.evaluate(storedSave), JSON.parse(text));
});
