// What the browser tests and benchmarks share: the reference ad service serving the built site
// and the demo catalogue from one origin on 127.0.0.1, and Debian's Chromium, headless, in a
// fresh profile. CHROMIUM names another browser binary; none is ever downloaded.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const file = join(dir, 'chromium');
    if (dir && existsSync(file)) return file;
  }
  return '/usr/bin/chromium';
}

// Starts serve.py on a free port; resolves to { origin, stop }.
export async function startService(site) {
  const scratch = mkdtempSync(join(tmpdir(), 'skypop-web-'));
  const portFile = join(scratch, 'port');
  const service = spawn('python3', [join(root, 'tools/ad-service/serve.py'), '--quiet', '--site', site,
                                    '--port-file', portFile], { stdio: 'inherit' });
  for (let i = 0; i < 200 && !existsSync(portFile); i++) {
    if (service.exitCode !== null) throw new Error('the ad service did not start');
    await new Promise((r) => setTimeout(r, 50));
  }
  const origin = 'http://127.0.0.1:' + readFileSync(portFile, 'utf8').trim();
  return {
    origin,
    stop() { service.kill(); rmSync(scratch, { recursive: true, force: true }); },
  };
}

// The screen a test gets unless it asks for one: SKYPOP_VIEWPORT=WxH@RATIO runs the suite on
// another (412x915@2.625, a dense phone; 915x412@2.625, the same held sideways).
const [defaultWidth, defaultHeight, defaultRatio] =
  (process.env.SKYPOP_VIEWPORT || '540x960@1').split(/[x@]/).map(Number);

// A browser on a profile of its own, removed with it, with a phone's touch screen of that size
// and pixel ratio.
export async function launch({ width = defaultWidth, height = defaultHeight, ratio = defaultRatio } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'skypop-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, args,
    viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: ratio,
  });
  return {
    context,
    async close() { await context.close(); rmSync(profile, { recursive: true, force: true }); },
  };
}

// A page of `context` at the game's address, its catalogue from `adService` (the page's own
// origin unless told); `before` runs in it ahead of the page's own scripts. Every console
// error and uncaught exception of the page lands in page.problems, every warning in
// page.warnings.
export async function openPage(context, origin, before, adService = origin) {
  const page = await context.newPage();
  page.problems = [];
  page.warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'error') page.problems.push(m.text());
    if (m.type() === 'warning') page.warnings.push(m.text());
  });
  page.on('pageerror', (e) => page.problems.push(e.message));
  if (before) await page.addInitScript(before);
  await page.goto(origin + '/?ad-service=' + encodeURIComponent(adService));
  return page;
}

// The program of `page` is given `text` as its configuration file, as a desktop is with --config.
// The loader makes Module; before the program reads it, the file joins its arguments and its file
// system. The program's own script sets Module again, to itself: that once is enough.
export function giveConfig(page, text) {
  return page.addInitScript((text) => {
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set(m) {
        if (m !== module) {
          m.arguments = [...(m.arguments || []), '--config', '/given-config.json'];
          m.preRun = [...(m.preRun || []), () => m.FS_createDataFile('/', 'given-config.json', text, true, false)];
        }
        module = m;
      },
    });
  }, text);
}

// Waits are for conditions, never for a fixed time, and generous: a machine with two busy
// cores takes several times as long as a quiet one.
const patience = 30000;

// Until the page's game has drawn its first picture (again, after a reload).
export function firstFrame(page) {
  return page.waitForFunction(() => performance.getEntriesByName('skypop-first-frame').length > 0, null,
                              { timeout: 2 * patience });
}

// The game, once its first picture is drawn.
export async function openGame(context, origin, before, adService = origin) {
  const page = await openPage(context, origin, before, adService);
  await firstFrame(page);
  return page;
}

export async function state(page) {
  return JSON.parse(await page.evaluate(() => Module.skypopQuery('state')));
}

// Page points (CSS pixels) of the objects with that name or tag that are in view.
export async function where(page, name) {
  return page.evaluate((n) => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return JSON.parse(Module.skypopQuery('where ' + n)).map(([x, y]) => [box.left + x * box.width, box.top + y * box.height]);
  }, name);
}

// The CSS pixels [width, height] a finger hits on each object of that name or tag in view.
export async function hitSizes(page, name) {
  return page.evaluate((n) => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return JSON.parse(Module.skypopQuery('where ' + n)).map(([, , w, h]) => [w * box.width, h * box.height]);
  }, name);
}

// Waits for the object (or tag) to be in view, then touches it with a finger.
export async function tap(page, name, timeout = patience) {
  const until = Date.now() + timeout;
  for (;;) {
    const points = await where(page, name);
    if (points.length > 0) return page.touchscreen.tap(points[0][0], points[0][1]);
    if (Date.now() > until) throw new Error('nothing named ' + name + ' came into view');
    await page.waitForTimeout(50);
  }
}

export async function waitFor(what, check, timeout = patience) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error('waited in vain for ' + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The page is under the service worker, which keeps the game for offline play.
export const kept = (page) => waitFor('the service worker to keep the game', () =>
  page.evaluate(() => navigator.serviceWorker.controller !== null));

// Taps balloons in a game under way until one pops. A balloon moves between the question and
// the touch, so it taps again until one is caught; an interstitial over the game (an earlier
// page's close counts as a quit) is closed first. A balloon that has just come in may stand
// behind the pause or music button, which takes the touch: those are passed over, and a game
// paused all the same is resumed.
export async function popABalloon(page) {
  const before = (await state(page)).game.score;
  const buttons = async () => {
    const boxes = [];
    for (const name of ['PauseButton', 'MusicButton']) {
      const points = await where(page, name), sizes = await hitSizes(page, name);
      points.forEach(([x, y], i) => boxes.push([x, y, sizes[i][0] / 2, sizes[i][1] / 2]));
    }
    return boxes;
  };
  await waitFor('a balloon to pop', async () => {
    const close = await where(page, 'CloseInterstitialButton');
    const resume = (await state(page)).gameState === 'Paused' ? await where(page, 'ResumeButton') : [];
    if (close.length || resume.length) {
      for (const [x, y] of close.length ? close : resume) await page.touchscreen.tap(x, y);
    } else {
      const covered = await buttons();
      for (const [x, y] of await where(page, 'balloon')) {
        if (covered.some(([bx, by, hw, hh]) => Math.abs(x - bx) <= hw && Math.abs(y - by) <= hh)) continue;
        await page.touchscreen.tap(x, y);
      }
    }
    return (await state(page)).game.score > before;
  }, 2 * patience);
}
