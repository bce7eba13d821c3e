// The browser build as a phone and a tablet meet it: every figure of the mobile goals beside
// its goal, with a verdict, from the built site (nothing is built here). Debian's Chromium,
// headless, with a touch screen; where a slow phone matters the CPU is slowed 4x and the
// network held to a mobile line (150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up). WebGL
// here is software (SwiftShader), so the frame figures are the game's own time per frame and
// its count of frames, not the GL's.
//
// Given a second site (an earlier build) it measures both in the same run, side by side.
// Each figure is the median of RUNS runs (default 3), with their spread after it.
//
// Needs npm ci. Ends within 8 minutes a run and site, whatever happens.
//
// Usage: node bench/phone_goals.mjs [SITE] [BEFORE_SITE]      (SITE: build/web/site)
import { join } from 'node:path';
import { root, startService, launch as launchBrowser } from '../tests/web/browser.mjs';

const sites = [process.argv[2] || join(root, 'build/web/site'), process.argv[3]].filter(Boolean);
const runs = Number(process.env.RUNS || 3);
const seconds = Number(process.env.SECONDS_PER_FIGURE || 5);
setTimeout(() => {
  console.error('phone_goals: out of time');
  process.exit(2);
}, 8 * 60000 * runs * sites.length).unref();

const devices = [
  { name: 'phone', width: 412, height: 915, ratio: 2.625 },
  { name: 'tablet', width: 800, height: 1280, ratio: 2 },
];
const slowNetwork = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };

// Ahead of the page's own scripts: times every call the browser makes to the game's frame
// (its requestAnimationFrame callbacks) and notes whether it drew anything.
function frameProbe() {
  window.skypopProbe = { frames: [], draws: 0, lines: [] };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    const before = window.skypopProbe.draws, start = performance.now();
    callback(t);
    window.skypopProbe.frames.push([start, performance.now() - start, window.skypopProbe.draws > before ? 1 : 0]);
  });
  const count = () => { window.skypopProbe.draws++; };
  for (const kind of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!kind) continue;
    for (const name of ['drawArrays', 'drawElements']) {
      const call = kind.prototype[name];
      kind.prototype[name] = function (...a) { count(); return call.apply(this, a); };
    }
  }
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) { count(); return put.apply(this, a); };
}

async function launch(device) {
  const b = await launchBrowser(device);
  await b.context.addInitScript(frameProbe);
  return b;
}

// A page with its console lines counted and the CPU and network slowed as asked, at `url`.
async function open(context, url, { cpu = 1, network = null, drawn = true } = {}) {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  await cdp.send('Network.enable');
  page.wire = 0;
  cdp.on('Network.loadingFinished', (e) => { page.wire += e.encodedDataLength; });
  if (network) await cdp.send('Network.emulateNetworkConditions', network);
  await cdp.send('Performance.enable');
  page.cdp = cdp;
  await page.goto(url);
  // A second tab may wait, offering to take the game over, before it draws anything.
  if (!drawn) return page;
  await page.waitForFunction(() => performance.getEntriesByName('skypop-first-frame').length > 0, null, { timeout: 120000 });
  page.firstFrame = await page.evaluate(() => performance.getEntriesByName('skypop-first-frame')[0].startTime);
  return page;
}

const query = (page, q) => page.evaluate((text) => Module.skypopQuery(text), q);
const state = async (page) => JSON.parse(await query(page, 'state'));
async function tap(page, name) {
  for (let i = 0; i < 600; i++) {
    const points = await page.evaluate((n) => {
      const box = document.getElementById('canvas').getBoundingClientRect();
      return JSON.parse(Module.skypopQuery('where ' + n)).map(([x, y]) => [box.left + x * box.width, box.top + y * box.height]);
    }, name);
    if (points.length) return page.touchscreen.tap(points[0][0], points[0][1]);
    await page.waitForTimeout(50);
  }
  throw new Error('nothing named ' + name + ' came into view');
}
async function untilScene(page, scene) {
  for (let i = 0; i < 600 && (await state(page)).scenes.join() !== scene; i++) await page.waitForTimeout(50);
}
async function intoPlay(page) {
  await tap(page, 'StartButton');
  await tap(page, 'EasyButton');
  await tap(page, 'HTP');
  await untilScene(page, 'Main');
  await page.waitForTimeout(1000);
}

// Over `seconds` from now: the frames the browser asked for, the share of them that drew, the
// game's time per frame, the main thread's share spent in the game's frames and the console
// lines. (The browser's own count of busy time, CDP's TaskDuration, reads as fully busy under
// CPU throttling whatever the page does, so the game's frames are timed instead.)
async function watch(page, tapping = false) {
  const lines = page.lines.length;
  const from = await page.evaluate(() => performance.now());
  const wallFrom = Date.now();
  for (let i = 0; Date.now() - wallFrom < seconds * 1000; i++) {
    if (tapping) {
      const v = page.viewportSize();
      await page.touchscreen.tap(v.width * (0.2 + 0.6 * ((i * 0.37) % 1)), v.height * (0.3 + 0.4 * ((i * 0.61) % 1)));
    }
    await page.waitForTimeout(tapping ? 700 : 250);
  }
  const wall = (Date.now() - wallFrom) / 1000;
  const frames = await page.evaluate((t) => window.skypopProbe.frames.filter((f) => f[0] >= t), from);
  const times = frames.map((f) => f[1]).sort((a, b) => a - b);
  const busyShare = times.reduce((sum, t) => sum + t, 0) / 1000 / wall;
  // Frames a second while the picture moves: the gaps between frames that both drew. A still
  // moment (no balloon in the air) draws nothing, rightly, and says nothing of the pace.
  let moving = 0, movingTime = 0;
  for (let i = 1; i < frames.length; i++)
    if (frames[i - 1][2] && frames[i][2]) {
      moving++;
      movingTime += (frames[i][0] - frames[i - 1][0]) / 1000;
    }
  return {
    perSecond: frames.length / wall,
    drawnPerSecond: frames.filter((f) => f[2]).length / wall,
    movingPerSecond: movingTime > 0 ? moving / movingTime : 0,
    p95: times.length ? times[Math.min(times.length - 1, Math.floor(0.95 * times.length))] : 0,
    busyShare,
    lines: page.lines.slice(lines),
    wall,
  };
}

// The figures of one device on one site, one run.
async function measure(origin, device) {
  const out = {};
  const url = origin + '/?ad-service=' + encodeURIComponent(origin);
  let b = await launch(device);
  try {
    // First visit on a fresh profile, slow phone; then the repeat visit from the service worker.
    let page = await open(b.context, url, { cpu: 4, network: slowNetwork });
    out.firstVisit = page.firstFrame;
    out.wire = page.wire / 1e6;
    for (let i = 0; i < 1200 && !(await page.evaluate(() => navigator.serviceWorker.controller !== null)); i++)
      await page.waitForTimeout(100);
    await page.close();
    page = await open(b.context, url, { cpu: 4, network: slowNetwork });
    out.repeatVisit = page.firstFrame;
    await page.waitForTimeout(1000);
    out.heap = (await page.evaluate(() => Module.HEAP8.length)) / 2 ** 20;
    await page.close();

    // The title, slow phone: busy share and frames drawn while its clouds drift, then once it
    // has come to rest (15 s of the game's clock without a touch, which 4x stretches to about 30 s).
    page = await open(b.context, url, { cpu: 4 });
    await page.waitForTimeout(1000);
    const moving = await watch(page);
    out.movingBusy = 100 * moving.busyShare;
    await page.waitForTimeout(Math.max(0, 30000 - 1000 - moving.wall * 1000));
    const still = await watch(page);
    out.stillBusy = 100 * still.busyShare;
    out.stillDrawn = still.drawnPerSecond;
    await page.close();

    // Play at full speed: frames drawn a second and the pause button's layout lines.
    page = await open(b.context, url);
    await intoPlay(page);
    // A device that can't draw every pixel at the display's pace draws fewer, once a second or
    // two of play has shown it: the figure is the pace it then keeps.
    await page.waitForTimeout(3000);
    const play = await watch(page, true);
    out.playFps = play.movingPerSecond;
    out.mmPerSecond = play.lines.filter((l) => l.startsWith('MM:')).length / play.wall;
    await page.close();

    // Play on the slow phone: the game's own time per frame.
    page = await open(b.context, url, { cpu: 4 });
    await intoPlay(page);
    out.slowP95 = (await watch(page, true)).p95;
    await page.close();

    // Two tabs: both open, the first scores, the second (taking over if it is offered) then
    // saves; a fresh tab afterwards shows what the folder kept.
    const first = await open(b.context, url);
    const second = await open(b.context, url, { drawn: false });
    await first.bringToFront();
    await intoPlay(first);
    for (let i = 0; i < 200 && ((await state(first)).settings.MaxScore ?? 0) < 1; i++) {
      const close = JSON.parse(await query(first, 'where CloseInterstitialButton'));
      for (const [x, y] of close.length ? close : JSON.parse(await query(first, 'where balloon'))) {
        const v = first.viewportSize();
        await first.touchscreen.tap(x * v.width, y * v.height);
      }
      await first.waitForTimeout(100);
    }
    out.bestStored = (await state(first)).settings.MaxScore ?? 0;
    await second.bringToFront();
    const offer = await second.$('#elsewhere button');
    if (offer) {
      await offer.click();
    }
    await second.waitForFunction(() => performance.getEntriesByName('skypop-first-frame').length > 0, null, { timeout: 120000 });
    await intoPlay(second);
    await tap(second, 'MusicButton');  // a save
    await second.waitForTimeout(1500);
    await first.close({ runBeforeUnload: true });
    await second.close({ runBeforeUnload: true });
    page = await open(b.context, url);
    out.bestAfter = (await state(page)).settings.MaxScore ?? 0;
    await page.close();
  } finally {
    await b.close();
  }
  return out;
}

const figures = [
  ['"MM:" lines a second in play', 'mmPerSecond', 1, (v) => v === 0, '0 (once per button)'],
  ['play frames a second while things move, CPU 1x', 'playFps', 1, (v) => v >= 57, '60'],
  ['frame callback p95 ms, play, CPU 4x', 'slowP95', 1, (v) => v <= 8, '<= 8'],
  ['title while its clouds drift: game\'s share of main thread %, CPU 4x', 'movingBusy', 1, () => true, '(shown)'],
  ['still title: game\'s share of main thread %, CPU 4x', 'stillBusy', 1, (v) => v <= 10, '<= 10'],
  ['still title frames drawn a second', 'stillDrawn', 1, (v) => v <= 1, 'none new: ~0'],
  ['first frame ms, repeat visit', 'repeatVisit', 0, (v) => v <= 1500, '<= 1500'],
  ['first frame ms, first visit', 'firstVisit', 0, (v) => v <= 6000, '<= 6000'],
  ['MB on the wire, first visit', 'wire', 2, () => true, '(shown)'],
  ['wasm heap MB after load', 'heap', 1, (v) => v <= 64, '<= 64'],
  ['two tabs: best stored by the first', 'bestStored', 0, () => true, '(shown)'],
  ['two tabs: best after the second saved', 'bestAfter', 0, null, '>= the first\'s'],
];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const results = {};  // site -> device -> [run]
for (const site of sites) {
  const service = await startService(site);
  try {
    results[site] = {};
    for (const device of devices) {
      results[site][device.name] = [];
      for (let r = 0; r < runs; r++) {
        const one = await measure(service.origin, device);
        console.error(JSON.stringify({ site, device: device.name, ...one }));  // each run, for a closer look
        results[site][device.name].push(one);
      }
    }
  } finally {
    service.stop();
  }
}

const cell = (list, key, digits) => {
  const xs = list.map((o) => o[key]).filter((x) => typeof x === 'number');
  if (!xs.length) return { text: '?', value: NaN };
  const m = median(xs);
  const spread = xs.length > 1 ? ` (${Math.min(...xs).toFixed(digits)}-${Math.max(...xs).toFixed(digits)})` : '';
  return { text: m.toFixed(digits) + spread, value: m };
};
for (const device of devices) {
  console.log(`\n${device.name} ${device.width}x${device.height} at ratio ${device.ratio}, median of ${runs} (min-max)`);
  const header = ['figure', ...sites.slice().reverse().map((s, i) => (sites.length > 1 && i === 0 ? 'before' : 'now')), 'goal', 'verdict'];
  const rows = [header];
  for (const [label, key, digits, ok, goal] of figures) {
    const cells = sites.slice().reverse().map((s) => cell(results[s][device.name], key, digits));
    const now = cells[cells.length - 1].value;
    const met = ok ? ok(now) : now >= cell(results[sites[0]][device.name], 'bestStored', 0).value;
    rows.push([label, ...cells.map((c) => c.text), goal, ok === null || ok.length ? (met ? 'met' : 'MISSED') : '']);
  }
  const widths = header.map((_, i) => Math.max(...rows.map((r) => String(r[i]).length)));
  for (const r of rows) console.log(r.map((c, i) => String(c).padEnd(widths[i])).join(' | '));
}
