// When the screen first shows the menu, by the browser's own pictures: cold loads in fresh
// contexts, each filmed with the DevTools screencast (a picture each time the browser presents
// one), and the time of the first picture with the menu's lit pixels in it (more than 1% of
// the screen, which the page's loading word alone never is), from navigation start. The page's
// own clock can only guess when a frame was presented; this is what a player sees. The
// screencast costs the browser a little, the same for every build.
//
//   node bench/first-paint.mjs LABEL=DIR [LABEL=DIR ...]     (from web/)
//
// NIMBO_BENCH_REPEAT (default 7) loads a build and ratio, the builds taking turns, at device
// pixel ratios 1 and 2. Prints a line a build and ratio: the median and every load's time.
import * as h from '../test/support.mjs';

const builds = h.buildsFrom(process.argv.slice(2), 'usage: node bench/first-paint.mjs LABEL=DIR [LABEL=DIR ...]');
const repeat = Number(process.env.NIMBO_BENCH_REPEAT || 7);

// Lit: brighter than a third of white, as the GUI's text and buttons are and the night is not.
function menuShown(png) {
  const im = h.decodePng(Buffer.from(png, 'base64'));
  let lit = 0;
  for (let i = 0; i < im.data.length; i += 4) if (im.data[i] + im.data[i + 1] + im.data[i + 2] > 300) lit++;
  const n = im.width * im.height;
  return lit > 0.01 * n && lit < 0.9 * n;  // a white page before the first paint is not the menu
}

const { rows, load } = await h.takeTurns(builds, [1, 2], repeat, async (browser, build, server, ratio) => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: ratio });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const frames = [];
    cdp.on('Page.screencastFrame', f => {
      frames.push({ at: f.metadata.timestamp * 1000, png: f.data });
      cdp.send('Page.screencastFrameAck', { sessionId: f.sessionId }).catch(() => {});
    });
    await cdp.send('Page.startScreencast', { format: 'png', maxWidth: 320, maxHeight: 180, everyNthFrame: 1 });
    await page.goto(`${server.origin}/index.html${build.query}`);
    await h.until(cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1', 30000);
    await h.sleep(600);
    const origin = await page.evaluate(() => performance.timeOrigin);
    const first = frames.find(f => menuShown(f.png));
    return { ms: first ? first.at - origin : null };
  } finally {
    await context.close();
  }
}, (ratio, build, r) => `${build.label} ratio ${ratio}: ${r.ms == null ? 'no menu seen' : r.ms.toFixed(1) + ' ms'}`);

const median = a => {
  const s = a.filter(x => x != null).sort((x, y) => x - y);
  return s.length ? s[(s.length - 1) >> 1] : null;
};
console.log(`load average ${load}`);
for (const ratio of [1, 2]) {
  for (const b of builds) {
    const ms = rows.filter(r => r.c === ratio && r.build === b.label).map(r => r.ms);
    const m = median(ms);
    console.log(JSON.stringify({ build: b.label, ratio, medianMs: m == null ? null : +m.toFixed(1), ms: ms.map(x => (x == null ? null : +x.toFixed(1))) }));
  }
}
process.exit(0);
