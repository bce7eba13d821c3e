// The game in a real browser: Debian's Chromium, headless, with a phone's touch screen, the
// built site and the demo catalogue served from one origin by the reference ad service.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { root, startService, launch, openPage, openGame, state, where, hitSizes, tap, waitFor, popABalloon, firstFrame } from './browser.mjs';

const site = process.env.SKYPOP_SITE || join(root, 'build/web/site');
let service, browser;

before(async () => {
  service = await startService(site);
  browser = await launch();
  // Nothing leaves the machine: an app's page opened from an ad is answered here.
  await browser.context.route((url) => !url.href.startsWith(service.origin), (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>app page</title>' }));
});
// A test that failed half-way leaves its page open: that page would own the saved game, and
// every later one would wait to take it over.
afterEach(async () => {
  for (const page of browser?.context.pages() ?? []) await page.close();
});
after(async () => {
  await browser?.close();
  service?.stop();
});

// Counts the colours of the page's screenshot, and how much of it is the title's banner pink
// and the play button's green, in the page's own canvas.
async function titleColours(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data;
    const colours = new Set();
    let pink = 0, green = 0;
    for (let i = 0; i < px.length; i += 4) {
      const [r, gr, b] = [px[i], px[i + 1], px[i + 2]];
      colours.add((r << 16) | (gr << 8) | b);
      const y = (i / 4) / img.width;
      if (y < img.height / 3 && r > 200 && gr < 150 && b > 100 && b < 200) pink++;
      if (y > img.height / 2 && gr > 150 && r < 120 && b < 120) green++;
    }
    return { colours: colours.size, pink: pink / (img.width * img.height), green: green / (img.width * img.height) };
  }, png);
}

async function assertTitleDrawn(page) {
  await page.waitForTimeout(500);
  const seen = await titleColours(page);
  assert.ok(seen.colours > 500, `only ${seen.colours} colours`);
  assert.ok(seen.pink > 0.02, `banner pink covers ${seen.pink}`);
  assert.ok(seen.green > 0.01, `button green covers ${seen.green}`);
  assert.equal((await state(page)).scenes.join(), 'Home');
}

test('the title draws: the banner and the play button, not a blank canvas', async () => {
  const page = await openGame(browser.context, service.origin);
  await assertTitleDrawn(page);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// What a browser may lack, and what the player then sees. On a phone's dense screen too: SDL's
// own surface for a browser window has its size in CSS pixels, which filled only the top-left
// of a canvas of 2.625 pixels a CSS pixel.
test('without WebGL the title still draws, in software, over the whole canvas of a phone too', async () => {
  const phone = await launch({ width: 412, height: 915, ratio: 2.625 });
  for (const context of [browser.context, phone.context]) {
    const page = await openGame(context, service.origin, () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
      };
    });
    await assertTitleDrawn(page);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
  await phone.close();
});

test('with storage refused the game plays on and says once that scores are not kept', async () => {
  const page = await openGame(browser.context, service.origin, () => {
    Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
  });
  await tap(page, 'StartButton');
  await waitFor('the level screen', async () => (await state(page)).scenes.join() === 'Level');
  assert.equal(page.warnings.filter((w) => /scores are not kept/.test(w)).length, 1, page.warnings.join('\n'));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('without WebAssembly, or with one too old for the program, the page says so', async () => {
  const cases = [
    { name: 'no WebAssembly', stub: () => { delete window.WebAssembly; }, says: /no WebAssembly/ },
    // As a browser without WebAssembly's exceptions answers for a module that uses them.
    { name: 'no exceptions', stub: () => { const validate = WebAssembly.validate; WebAssembly.validate = (b) => b.length !== 19 && validate(b); }, says: /too old/ },
  ];
  for (const c of cases) {
    const page = await openPage(browser.context, service.origin, c.stub);
    await page.waitForSelector('#problem:not([hidden])');
    assert.match(await page.textContent('#problem'), c.says, c.name);
    await page.close();
  }
});

test('a tap path from the title to a popped balloon changes the score, and the best score survives a reload', async () => {
  const page = await openGame(browser.context, service.origin);
  await tap(page, 'StartButton');
  // Headless Chromium lets sound start without a touch, so this shows the device plays, not
  // that it waited for the tap.
  await waitFor('sound', async () => (await page.evaluate(() => Module.SDL2?.audioContext?.state)) === 'running');
  await tap(page, 'EasyButton');
  await tap(page, 'HTP');
  await waitFor('the game to start', async () => (await where(page, 'balloon')).length > 0);
  const before = (await state(page)).game.score;
  assert.equal(before, 0);
  await popABalloon(page);
  const best = (await state(page)).settings.MaxScore;
  assert.ok(best > 0);
  assert.deepEqual(page.problems, []);

  await page.reload();
  await firstFrame(page);
  assert.ok((await state(page)).settings.MaxScore >= best, 'the best score came back after the reload');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('thumbnails come with the catalogue, and a thumbnail then yes opens the app in a new tab', async () => {
  const apps = JSON.parse(readFileSync(join(root, 'tools/ad-service/catalogues/skypop/Ads.json'), 'utf8'))
    .map((ad) => ad.AppUrl);
  const page = await openGame(browser.context, service.origin);
  await waitFor('thumbnails', async () => (await where(page, 'ZebThumbAd')).length > 0);
  // Its picture comes from the browser's own decoder, between frames.
  await waitFor('a thumbnail picture', async () =>
    (await state(page)).objects.some((o) => o.name === 'ZebThumbAd' && /^ad\//.test(o.sprite ?? '')));
  await tap(page, 'ZebThumbAd');
  await tap(page, 'DownloadButton');
  // The grown-up gate stands between yes and the address: answered, the tab opens.
  const gate = await waitFor('the gate', async () => (await state(page)).gate);
  const opened = browser.context.waitForEvent('page');
  await tap(page, gate.answer);
  const tab = await opened;
  await tab.waitForLoadState();
  assert.ok(apps.includes(tab.url()), `opened ${tab.url()}`);
  assert.deepEqual(page.problems, []);
  await tab.close();
  await page.close();
});

// A phone may end a hidden tab without another event: what the folder holds must be in the
// browser's storage by then, the analytics line of the level chosen just before included.
test('a hidden page writes the persistent folder back', async () => {
  const fresh = await launch();  // a profile no earlier page has written to
  const page = await openGame(fresh.context, service.origin);
  const stored = () => page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = reject;
    open.onsuccess = () => {
      const keys = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => { resolve(keys.result); open.result.close(); };
    };
  }));
  await tap(page, 'StartButton');
  await tap(page, 'EasyButton');
  await waitFor('the play scene', async () => (await state(page)).scenes.join() === 'Main');
  // The level's line may already have gone out with a save of the settings; hiding must leave
  // it in storage either way.
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitFor('the analytics file in storage', async () => (await stored()).includes('/data/analytics.jsonl'));
  assert.deepEqual(page.problems, []);
  await fresh.close();
});

test('closing the page counts as quitting: the next game starts with an interstitial', async () => {
  // Into a game first, which uses up any quit an earlier page left behind.
  let page = await openGame(browser.context, service.origin);
  await tap(page, 'StartButton');
  await tap(page, 'MediumButton');
  await waitFor('the game', async () => (await state(page)).settings.msLoad !== 1);
  await page.close({ runBeforeUnload: true });

  page = await openGame(browser.context, service.origin);
  assert.equal((await state(page)).settings.msLoad, 1);
  await tap(page, 'StartButton');
  await tap(page, 'MediumButton');
  await tap(page, 'CloseInterstitialButton');
  await waitFor('the interstitial to close', async () => (await where(page, 'CloseInterstitialButton')).length === 0);
  assert.equal((await state(page)).settings.msLoad, 0);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('turned to landscape, every button stays on screen', async () => {
  const page = await openGame(browser.context, service.origin);
  const onScreen = async (names) => {
    const size = page.viewportSize();
    for (const name of names) {
      const points = await waitFor(name, async () => { const p = await where(page, name); return p.length && p; });
      for (const [x, y] of points) assert.ok(x > 0 && x < size.width && y > 0 && y < size.height, `${name} at ${x},${y}`);
    }
  };
  await page.setViewportSize({ width: 960, height: 540 });
  await onScreen(['StartButton']);
  await tap(page, 'StartButton');
  await onScreen(['HomeButton', 'EasyButton', 'MediumButton', 'HighButton', 'ChallengeButton']);
  await page.setViewportSize({ width: 540, height: 960 });
  await onScreen(['HomeButton', 'EasyButton', 'MediumButton', 'HighButton', 'ChallengeButton']);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// A phone whose GPU can't fill every pixel of its dense screen at the display's pace: here
// every drawn frame costs a millisecond a hundred thousand pixels, so 26 ms at 2.625 pixels a
// CSS pixel. The page draws at fewer, laid out and tapped as before.
test('a GPU too slow for every pixel gets fewer, and the game plays on as before', async () => {
  const phone = await launch({ width: 412, height: 915, ratio: 2.625 });
  try {
    const page = await openGame(phone.context, service.origin, () => {
      const draw = WebGLRenderingContext.prototype.drawArrays, raf = window.requestAnimationFrame.bind(window);
      let paid = false;
      window.requestAnimationFrame = (call) => raf((t) => { paid = false; call(t); });
      WebGLRenderingContext.prototype.drawArrays = function (...args) {
        if (!paid) {
          paid = true;
          const until = performance.now() + (this.drawingBufferWidth * this.drawingBufferHeight) / 1e5;
          while (performance.now() < until);
        }
        return draw.apply(this, args);
      };
    });
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    const width = () => page.evaluate(() => document.getElementById('canvas').width);
    assert.equal(await width(), 1081);
    await tap(page, 'StartButton');
    await tap(page, 'EasyButton');
    await tap(page, 'HTP');
    await waitFor('fewer pixels', async () => (await width()) < 1081, 30000);
    const w = await width();
    assert.ok(w >= 412, `${w} pixels across`);
    assert.ok(lines.some((l) => /^Skypop: drawing at \d\.\d\d pixels per dp/.test(l)), lines.join('\n'));
    // Laid out for the new screen: the buttons are as big to a finger, and a tap lands.
    for (const [bw, bh] of await hitSizes(page, 'PauseButton')) assert.ok(bw >= 47.9 && bh >= 47.9, `${bw}x${bh}`);
    await waitFor('playing', async () => (await state(page)).gameState === 'Playing');
    await tap(page, 'PauseButton');
    await waitFor('paused', async () => (await state(page)).gameState === 'Paused');
    assert.deepEqual(page.problems, []);
  } finally {
    await phone.close();
  }
});

// A finger is 48 CSS pixels (the page's CSS pixel is the dp) on a sharp phone held either way,
// and on a tablet's shape held either way: every button of the title, the levels and the game.
test('every button is a fingertip on a phone and a tablet, held either way', async () => {
  const phone = await launch({ width: 412, height: 915, ratio: 2.625 });
  try {
    const page = await openGame(phone.context, service.origin);
    const shapes = [[412, 915], [915, 412], [800, 1280], [1280, 800]];
    const check = async (names) => {
      for (const [width, height] of shapes) {
        await page.setViewportSize({ width, height });
        for (const name of names) {
          let sizes = [];
          // Laid out again at the next frame after the turn.
          await waitFor(`${name} at ${width}x${height}`, async () => {
            sizes = await hitSizes(page, name);
            return sizes.length > 0 && sizes.every(([w, h]) => w >= 47.9 && h >= 47.9);
          }, 5000).catch(() => assert.fail(`${name} at ${width}x${height}: ${JSON.stringify(sizes)} CSS px`));
        }
      }
      await page.setViewportSize({ width: 412, height: 915 });
    };
    await check(['StartButton']);
    await tap(page, 'StartButton');
    await check(['HomeButton', 'EasyButton', 'MediumButton', 'HighButton', 'ChallengeButton']);
    await tap(page, 'EasyButton');
    await tap(page, 'HTP');
    await check(['PauseButton', 'MusicButton']);
    assert.deepEqual(page.problems, []);
  } finally {
    await phone.close();
  }
});
