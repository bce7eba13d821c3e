// The game as a phone keeps it: the manifest and its icons, and our service worker, which lets
// the game start with no network and brings a new version in at a start, never a broken one.
// Each test serves a copy of the built site that it may build again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, truncateSync, appendFileSync, statSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, startService, launch, openGame, state, tap, waitFor, popABalloon, firstFrame, kept } from './browser.mjs';

const built = process.env.SKYPOP_SITE || join(root, 'build/web/site');

// A PNG's own width and height, from its header.
function pngSize(file) {
  const head = readFileSync(file).subarray(0, 24);
  assert.equal(head.toString('latin1', 1, 4), 'PNG', `${file} is no PNG`);
  return `${head.readUInt32BE(16)}x${head.readUInt32BE(20)}`;
}

test('the manifest parses, and every icon it names is there at the size it claims', () => {
  const manifest = JSON.parse(readFileSync(join(built, 'manifest.webmanifest'), 'utf8'));
  assert.ok(manifest.name && manifest.short_name);
  assert.match(manifest.display, /^(fullscreen|standalone)$/);
  // Relative, so the site works from a host's sub-folder.
  assert.equal(manifest.start_url, './');
  assert.equal(manifest.scope, './');
  for (const icon of manifest.icons) {
    if (icon.type === 'image/svg+xml') statSync(join(built, icon.src));
    else assert.equal(pngSize(join(built, icon.src)), icon.sizes, icon.src);
  }
  assert.deepEqual(manifest.icons.filter((i) => i.type === 'image/png').map((i) => i.sizes).sort(),
                   ['192x192', '512x512', '512x512']);
  assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'));
});

// A copy of the built site served on 127.0.0.1, a browser of its own, and a way to build the
// next version of the site over the copy, with `change` done to a copy of the page's sources.
async function servedCopy() {
  const work = mkdtempSync(join(tmpdir(), 'skypop-offline-'));
  const site = join(work, 'site');
  cpSync(built, site, { recursive: true });
  const service = await startService(site);
  const browser = await launch();
  return {
    site, service, browser,
    rebuild(change) {
      const source = join(work, 'web');
      rmSync(source, { recursive: true, force: true });
      cpSync(join(root, 'web'), source, { recursive: true });
      change(source);
      execFileSync('cmake', ['-DSOURCE=' + source, '-DSITE=' + site, '-DICON=' + join(root, 'assets/icon.svg'),
                             '-P', join(root, 'cmake/WebSite.cmake')]);
      return readFileSync(join(site, 'sw.js'), 'utf8').match(/VERSION = '(\w+)'/)[1];
    },
    async close() { await browser.close(); service.stop(); rmSync(work, { recursive: true, force: true }); },
  };
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

// On a phone's network every round trip counts: the program, its art and its script are asked
// for while the page is read, before its loader has even arrived, and each only once (the
// loader takes them from those first requests).
test('the page asks for its program, art and script before its loader arrives, once each', async () => {
  const service = await startService(built);
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const asked = [];
    let loaderServed = false;
    page.on('request', (r) => {
      const name = new URL(r.url()).pathname.split('/').pop();
      if (/^skypop\.(wasm|data|js)$/.test(name)) asked.push({ name, early: !loaderServed });
    });
    await page.route('**/loader.js', async (route) => {
      await new Promise((r) => setTimeout(r, 1500));
      loaderServed = true;
      await route.continue();
    });
    await page.goto(service.origin + '/?ad-service=' + encodeURIComponent(service.origin));
    await firstFrame(page);
    assert.deepEqual(asked.map((a) => a.name).sort(), ['skypop.data', 'skypop.js', 'skypop.wasm']);
    assert.ok(asked.every((a) => a.early), JSON.stringify(asked));
  } finally {
    await browser.close();
    service.stop();
  }
});

test('kept by the service worker, the game starts with the network off, best score and all', async () => {
  const copy = await servedCopy();
  try {
    // Persistent storage refused, as a browser may: the game plays on.
    const refuse = () => {
      navigator.storage.persist = () => { window.persistAsked = true; return Promise.resolve(false); };
    };
    const page = await openGame(copy.browser.context, copy.service.origin, refuse);
    await kept(page);
    assert.ok(await page.evaluate(() => window.persistAsked));
    await tap(page, 'StartButton');
    await tap(page, 'EasyButton');
    await tap(page, 'HTP');
    await popABalloon(page);
    const best = (await state(page)).settings.MaxScore;
    assert.ok(best > 0);

    await copy.browser.context.setOffline(true);
    await page.reload();
    await firstFrame(page);
    assert.equal((await state(page)).settings.MaxScore, best);
    await tap(page, 'StartButton');
    await waitFor('the level screen', async () => (await state(page)).scenes.join() === 'Level');
    assert.deepEqual(page.problems, []);
  } finally {
    await copy.close();
  }
});

test('a new version takes over at the next start and the old cache goes; a broken one never', async () => {
  const copy = await servedCopy();
  const { context } = copy.browser;
  const origin = copy.service.origin;
  try {
    let page = await openGame(context, origin);
    await kept(page);
    const first = await cacheNames(page);
    assert.equal(first.length, 1);
    await page.close();

    const second = copy.rebuild((web) => appendFileSync(join(web, 'style.css'), '/* second */\n'));
    page = await openGame(context, origin);
    // The browser checks for a new worker as a page opens, but not again so soon after the
    // last check: this asks, as a start on the next day would. Chromium holds back an update of a
    // registration while a page of it is open, for about a minute here, whether this asks or
    // not (the call, or the wait after it, takes that long), so each is given two.
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await waitFor('the new version to wait', () =>
      page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null), 120000);
    // This game goes on with the version it started with.
    assert.doesNotMatch(await page.evaluate(() => fetch('style.css').then((r) => r.text())), /second/);
    await page.close();

    // The next start: the new version takes over as the old one's last page goes, or the loader
    // hands over before the game loads. Chromium sometimes holds the handover while the old
    // worker serves the opening page (about one round in five here, the waiting worker staying
    // "installed" after it was asked to take over): that game then starts on the version it
    // has, as the loader allows, and the start after it brings the new one in.
    for (let start = 1; ; start++) {
      page = await openGame(context, origin);
      if ((await cacheNames(page)).join() === 'skypop-' + second) break;
      assert.ok(start < 3, 'the new version did not take over in three starts: ' + (await cacheNames(page)).join());
      await page.close();
    }
    assert.match(await page.evaluate(() => fetch('style.css').then((r) => r.text())), /second/);
    assert.deepEqual(page.problems, []);

    // A third version whose program is cut short on the host, as by an upload under way.
    copy.rebuild((web) => appendFileSync(join(web, 'style.css'), '/* third */\n'));
    // The compressed copies a host sends in its place are cut short too.
    for (const name of ['skypop.wasm', 'skypop.wasm.gz', 'skypop.wasm.br']) truncateSync(join(copy.site, name), 1000);
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
      while (registration.installing) await new Promise((r) => setTimeout(r, 50));
    });
    await page.close();
    page = await openGame(context, origin);
    assert.equal((await cacheNames(page)).join(), 'skypop-' + second);
    assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).waiting), null);
    await tap(page, 'StartButton');
    await waitFor('the level screen', async () => (await state(page)).scenes.join() === 'Level');
    assert.deepEqual(page.problems, []);
  } finally {
    await copy.close();
  }
});
