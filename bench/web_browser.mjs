// The browser's side of the web budgets, one JSON object a line on stdout:
//   {"raw", "gzip", "brotli"}                        the site's bytes, compressed as a static host serves them
//   {"firstFrame": ms}                                navigation to the first picture, headless Chromium
//   {"play": "WxH", "p50", "p99", "frames"}           frame times over SECONDS of scripted play
// Usage: node bench/web_browser.mjs SITE [SECONDS]
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { startService, launch, openGame, tap, where } from '../tests/web/browser.mjs';

const site = process.argv[2];
const seconds = Number(process.argv[3] || 20);

const size = { raw: 0, gzip: 0, brotli: 0 };
// The .gz copies are what a host sends in place of their files, not more files to send.
for (const name of readdirSync(site).filter((n) => !n.endsWith('.gz'))) {
  const bytes = readFileSync(join(site, name));
  size.raw += bytes.length;
  size.gzip += gzipSync(bytes, { level: 9 }).length;
  size.brotli += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
console.log(JSON.stringify(size));

const service = await startService(site);
const browser = await launch();
try {
  // The first of three loads pays for the browser's own start-up; the best of the rest counts.
  const loads = [];
  for (let i = 0; i < 3; i++) {
    const page = await openGame(browser.context, service.origin);
    loads.push(await page.evaluate(() => performance.getEntriesByName('skypop-first-frame')[0].startTime));
    await page.close();
  }
  console.log(JSON.stringify({ firstFrame: Math.round(Math.min(...loads.slice(1))) }));

  for (const [width, height] of [[540, 960], [1080, 1920]]) {
    const page = await openGame(browser.context, service.origin);
    await page.setViewportSize({ width, height });
    await tap(page, 'StartButton');
    await tap(page, 'EasyButton');
    await tap(page, 'HTP');
    // Frame to frame, as the browser calls the game; a tap every 0.7 s over the field.
    await page.evaluate(() => {
      window.frameTimes = [];
      let last = performance.now();
      const step = (now) => { window.frameTimes.push(now - last); last = now; requestAnimationFrame(step); };
      requestAnimationFrame(step);
    });
    const until = Date.now() + seconds * 1000;
    for (let i = 0; Date.now() < until; i++) {
      const close = await where(page, 'CloseInterstitialButton');
      const [x, y] = close.length ? close[0] : [width * (0.2 + 0.6 * ((i * 0.37) % 1)), height * (0.4 + 0.45 * ((i * 0.61) % 1))];
      await page.touchscreen.tap(x, y);
      await page.waitForTimeout(700);
    }
    const times = (await page.evaluate(() => window.frameTimes)).slice(60).sort((a, b) => a - b);
    const at = (q) => Number(times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(1));
    console.log(JSON.stringify({ play: `${width}x${height}`, p50: at(0.5), p99: at(0.99), frames: times.length }));
    await page.close();
  }
} finally {
  await browser.close();
  service.stop();
}
