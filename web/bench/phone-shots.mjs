// Screenshots of the browser build as a phone with a notch: the menu, a run and the game-over
// screen, upright and on its side. For looking at, not for comparing.
//
//   node bench/phone-shots.mjs BUILD_DIR OUT_DIR
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import * as h from '../test/support.mjs';

const [dir, out] = process.argv.slice(2);
if (!dir || !out) {
  console.error('usage: node bench/phone-shots.mjs BUILD_DIR OUT_DIR');
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const sides = [
  { name: 'portrait', width: 390, height: 844, insets: { top: 47, left: 0, bottom: 34, right: 0 } },
  { name: 'landscape', width: 844, height: 390, insets: { top: 0, left: 47, bottom: 21, right: 47 } },
];
const server = await h.serve(path.resolve(dir));
const browser = await h.launch();
try {
  for (const side of sides) {
    const context = await h.phoneContext(browser, side);
    // A player past the tutorial, so an idle run meets its first BUG soon.
    await context.addInitScript(() => {
      if (!localStorage.getItem('nimbo:prefs'))
        localStorage.setItem('nimbo:prefs', JSON.stringify({ orvane_save: JSON.stringify({ tutorialDone: true, best: 240 }) }));
    });
    const { page, cdp } = await h.open(context, `${server.origin}/index.html`);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: side.insets });
    await h.until(cdp, 'window.nimboState && window.Module && Module.calledRun && nimboState() === 1', 30000);
    const shoot = async what => {
      const file = path.join(out, `${side.name}-${what}.png`);
      writeFileSync(file, await page.screenshot());
      console.log(file);
    };
    await h.sleep(1500);
    await shoot('menu');
    await h.tap(cdp, h.startButton(side.width, side.height));
    await h.until(cdp, 'nimboState() === 2', 5000);
    await h.sleep(1800);
    await shoot('run');
    await h.until(cdp, 'nimboState() === 5', 60000);
    await h.sleep(1200);
    await shoot('gameover');
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
