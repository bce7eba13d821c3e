// The web's ad network in the browser (src/platform/web/H5AdNetwork.cpp), against our own
// stand-in for the network's script (standin-adsbygoogle.js), served by this test on 127.0.0.1
// in place of the network's: every breakStatus, a slow onReady, a script that never loads and
// one that is blocked, a break asked while another runs, the banner's display unit, and the
// game held still and silent exactly from beforeAd to afterAd. Without a publisher id the page
// loads nothing from anywhere. The live network is never reached.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { root, startService, launch, state, tap, waitFor, firstFrame } from './browser.mjs';

const site = process.env.SKYPOP_SITE || join(root, 'build/web/site');
const standin = readFileSync(join(root, 'tests/web/standin-adsbygoogle.js'), 'utf8');
const client = 'ca-pub-0000000000000001';
let service, network, networkOrigin;
const asked = [];  // every path the stand-in's server was asked for

before(async () => {
  service = await startService(site);
  network = createServer((req, res) => {
    asked.push(req.url);
    if (req.url.startsWith('/adsbygoogle.js')) {
      res.writeHead(200, { 'Content-Type': 'text/javascript', 'Access-Control-Allow-Origin': '*' });
      return res.end(standin);
    }
    if (req.url.startsWith('/never.js')) return;  // accepts, never answers
    res.statusCode = 404;
    res.end();
  });
  await new Promise((r) => network.listen(0, '127.0.0.1', r));
  networkOrigin = 'http://127.0.0.1:' + network.address().port;
});
after(async () => {
  network?.closeAllConnections();
  network?.close();
  service?.stop();
});

// Each test in a browser of its own: the data folder and its stored values start empty.
async function inBrowser(body) {
  const browser = await launch();
  try {
    await body(browser.context);
  } finally {
    await browser.close();
  }
}

// The game's page, with `config` as its configuration file (given to the program on its command
// line, as --config is on the desktop) when there is one. Every console line is kept in
// page.lines, every address the page asked for in page.requests.
async function open(context, config) {
  const page = await context.newPage();
  page.lines = [];
  page.requests = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('request', (r) => page.requests.push(r.url()));
  if (config) {
    await page.addInitScript((json) => {
      let module;
      Object.defineProperty(window, 'Module', {
        configurable: true,
        get() { return module; },
        set(m) {
          if (m !== module && m && Array.isArray(m.arguments)) {
            m.arguments.push('--config', '/test-config.json');
            m.preRun = [].concat(m.preRun || [], () => FS.writeFile('/test-config.json', json));
          }
          module = m;
        },
      });
    }, JSON.stringify(config));
  }
  await page.goto(service.origin + '/');
  await firstFrame(page);
  return page;
}

const withStandin = (more = {}) => ({ webAdClient: client, webAdScript: networkOrigin + '/adsbygoogle.js',
                                      webBannerAdSlot: '1234567890', adRequestChildDirectedTreatment: true, ...more });

const lineCount = (page, line) => page.lines.filter((l) => l === line).length;
const seen = (page, line, times = 1) => waitFor(`"${line}" ${times}x in the log`, () => lineCount(page, line) >= times);
// The ad lines of the log, in order.
const adLines = (page) => page.lines.filter((l) => l.startsWith('Handle') || l.startsWith('Interstitial is not'));

async function toPlayScene(page) {
  await tap(page, 'StartButton');
  await tap(page, 'EasyButton');
  await waitFor('the play scene', async () => (await state(page)).scenes.includes('Main'));
}

// One interstitial asked for by the game's pacing, as its start rule asks.
const askInterstitial = (page) => page.evaluate(() => Module.skypopQuery('message GoogleAd InvokeInterstitialCall'));
const held = (page) => page.evaluate(() => Module.skypopQuery('held'));
const frame = async (page) => (await state(page)).frame;

test('without a publisher id the simulation stays and nothing is loaded from anywhere', () => inBrowser(async (context) => {
  const page = await open(context);
  await toPlayScene(page);
  await seen(page, 'HandleAdLoaded event received.');
  assert.deepEqual(page.requests.filter((u) => !u.startsWith(service.origin + '/')), []);
  assert.equal(await page.evaluate(() => typeof window.adBreak + ' ' + document.querySelectorAll('script[src*="adsbygoogle"], ins').length),
               'undefined 0');
  assert.deepEqual(asked, []);
  await page.close();
}));

test('the start rule is an ad break: the game is held still and silent from beforeAd to afterAd', () => inBrowser(async (context) => {
  const page = await open(context, withStandin());
  // The script's tag, as the network documents it, with a children's game's tags set before it.
  const tags = await page.evaluate(() => window.standin.tags);
  assert.deepEqual(tags, { ageTreatment: 1, childDirected: 1, nonPersonalized: 1, scriptChildDirected: '1', client });
  assert.ok(asked.some((p) => p === '/adsbygoogle.js?client=' + client), asked.join());
  await toPlayScene(page);
  // The banner: the display unit over the bottom strip, a smart banner's height (50 points of a
  // 360-point-wide phone: 75 pixels on this 540-pixel page), and no test banner of ours.
  await seen(page, 'HandleAdLoaded event received.');
  const strip = await page.evaluate(() => {
    const r = document.querySelector('ins.adsbygoogle').getBoundingClientRect();
    return [Math.round(r.top), Math.round(r.bottom), Math.round(r.width), innerHeight,
            getComputedStyle(document.querySelector('ins.adsbygoogle')).visibility];
  });
  assert.deepEqual(strip, [960 - 75, 960, 540, 960, 'visible']);
  assert.equal(await page.evaluate(() => Module.skypopQuery('where BannerAd')), '[]');
  assert.equal((await state(page)).settings.msLoad, undefined, 'the very first start asks for none');
  assert.deepEqual(await page.evaluate(() => window.standin.breaks), []);

  // Closing the page is quitting: the next start asks for one interstitial.
  await page.reload();
  await firstFrame(page);
  await page.evaluate(() => {
    window.standin.hold = true;
    window.standin.probe = () => Module.skypopQuery('held') + ' @' + JSON.parse(Module.skypopQuery('state')).frame;
  });
  const lines = page.lines.length;
  await toPlayScene(page);
  await waitFor('the ad to come up', () => page.evaluate(() => window.standin.release !== null));
  assert.equal(await held(page), 'frames sound');
  const during = await frame(page);
  await page.waitForTimeout(400);
  assert.equal(await frame(page), during, 'no frame runs under the ad');
  const upState = await state(page);
  await page.evaluate(() => window.standin.release());
  await waitFor('frames again', async () => (await frame(page)) > during);
  assert.equal(await held(page), '');

  const trace = await page.evaluate(() => window.standin.trace);
  assert.deepEqual(trace.map(([step, probe]) => [step, probe.split(' @')[0]]),
                   [['beforeAd', 'frames sound'], ['ad gone', 'frames sound'], ['afterAd', ''], ['adBreakDone viewed', '']]);
  assert.equal(trace[0][1].split(' @')[1], String(during), 'held the moment beforeAd returned');
  assert.deepEqual(await page.evaluate(() => window.standin.breaks), [{ type: 'start', name: 'start-after-quit' }]);
  assert.deepEqual(adLines({ lines: page.lines.slice(lines) }).filter((l) => l.includes('Interstitial')),
                   ['HandleInterstitialLoaded event received.', 'HandleInterstitialOpened event received',
                    'HandleInterstitialClosed event received']);
  const after = await state(page);
  assert.equal(after.settings.msLoad, 0);
  // The how-to-play card held the game paused before the ad; it still does.
  assert.equal(upState.gameState, 'Paused');
  assert.equal(after.gameState, 'Paused');
  await page.close();
}));

test('each breakStatus: an ad seen opens and closes, any other is a failed load with the status, not retried', () => inBrowser(async (context) => {
  const page = await open(context, withStandin());
  await toPlayScene(page);
  await seen(page, 'HandleAdLoaded event received.');
  const statuses = ['viewed', 'dismissed', 'notReady', 'timeout', 'error', 'noAdPreloaded', 'frequencyCapped', 'other', 'invalid'];
  for (const status of statuses) {
    const from = page.lines.length;
    await page.evaluate((s) => { window.standin.next = s; }, status);
    assert.equal(await askInterstitial(page), 'sent');
    const shown = status === 'viewed' || status === 'dismissed';
    const expected = shown
      ? ['HandleInterstitialLoaded event received.', 'HandleInterstitialOpened event received', 'HandleInterstitialClosed event received']
      : ['HandleInterstitialFailedToLoad event received with message: ' + status];
    await waitFor(status, () => adLines({ lines: page.lines.slice(from) }).length >= expected.length &&
                               page.evaluate(() => window.standin.trace.at(-1)?.[0].startsWith('adBreakDone')));
    await page.waitForTimeout(100);
    assert.deepEqual(adLines({ lines: page.lines.slice(from) }), expected, status);
    assert.equal(await held(page), '', status);
  }
  assert.equal(await page.evaluate(() => window.standin.breaks.length), statuses.length, 'one break each, none again');
  await page.close();
}));

test('a break asked while another runs fails at once; the first, when it comes, acts on the newer one', () => inBrowser(async (context) => {
  const page = await open(context, withStandin());
  await toPlayScene(page);
  await seen(page, 'HandleAdLoaded event received.');
  await page.evaluate(() => { window.standin.delay = 300; });
  const from = page.lines.length;
  await askInterstitial(page);
  await askInterstitial(page);
  await waitFor('the first to close', () => lineCount(page, 'HandleInterstitialClosed event received') === 1);
  await page.waitForTimeout(200);
  assert.deepEqual(adLines({ lines: page.lines.slice(from) }),
                   ['HandleInterstitialFailedToLoad event received with message: another ad break is under way',
                    'HandleInterstitialLoaded event received.', 'Interstitial is not ready yet.',
                    'HandleInterstitialOpened event received', 'HandleInterstitialClosed event received']);
  assert.equal(await page.evaluate(() => window.standin.breaks.length), 1);
  await page.close();
}));

test('the pause rule asks for a "pause" break by its stored draw, and the game stays paused after it', () => inBrowser(async (context) => {
  const page = await open(context, withStandin());
  await toPlayScene(page);
  await tap(page, 'HTP');
  let asks = 0, skips = 0;
  for (let round = 0; round < 16 && (asks < 1 || skips < 1); round++) {
    const before = (await state(page)).settings.pauseLoad ?? 0;
    const breaks = await page.evaluate(() => window.standin.breaks.length);
    await waitFor('playing', async () => (await state(page)).gameState === 'Playing');
    await tap(page, 'PauseButton');
    await waitFor('the draw stored', async () => (await state(page)).settings.pauseLoad !== undefined &&
                                                  (await state(page)).gameState === 'Paused');
    await page.waitForTimeout(300);
    await waitFor('no ad up', async () => (await held(page)) === '');
    const now = await page.evaluate(() => window.standin.breaks);
    assert.equal(now.length - breaks, before === 1 ? 1 : 0, `round ${round}: the previous draw was ${before}`);
    if (before === 1) {
      asks++;
      assert.deepEqual(now.at(-1), { type: 'pause', name: 'pause' });
    } else skips++;
    assert.equal((await state(page)).gameState, 'Paused');
    await tap(page, 'ResumeButton');
  }
  assert.ok(asks > 0 && skips > 0, `${asks} asked, ${skips} not`);
  await page.close();
}));

test('a slow onReady: a break before it is the network\'s own notReady, one after it shows', () => inBrowser(async (context) => {
  const page = await open(context, withStandin({ webAdScript: networkOrigin + '/adsbygoogle.js?ready=4000' }));
  await toPlayScene(page);
  if (!(await page.evaluate(() => window.standin.ready))) {
    await askInterstitial(page);
    await seen(page, 'HandleInterstitialFailedToLoad event received with message: notReady');
  }
  await waitFor('the network ready', () => page.evaluate(() => window.standin.ready));
  await askInterstitial(page);
  await seen(page, 'HandleInterstitialClosed event received');
  await page.close();
}));

test('blocked, or a script that never comes: the game plays on and says once that ads are unavailable', () => inBrowser(async (context) => {
  const unavailable = 'Ads: the ad network\'s script did not load (offline, blocked or too slow); playing on without ads';
  // The network's own address, which the configuration names unless told otherwise, blocked.
  await context.route('https://pagead2.googlesyndication.com/**', (route) => route.abort('blockedbyclient'));
  const cases = [['blocked', { webAdScript: undefined }], ['never loads', { webAdScript: networkOrigin + '/never.js' }]];
  for (const [name, more] of cases) {
    const config = withStandin(more);
    if (config.webAdScript === undefined) delete config.webAdScript;
    const page = await open(context, config);
    await toPlayScene(page);
    await tap(page, 'HTP');
    await askInterstitial(page);
    await seen(page, 'HandleInterstitialFailedToLoad event received with message: notReady');
    await waitFor('the game playing on', async () => (await state(page)).gameState === 'Playing' && (await held(page)) === '');
    await seen(page, unavailable);
    await askInterstitial(page);
    await seen(page, 'HandleInterstitialFailedToLoad event received with message: notReady', 2);
    await seen(page, 'HandleFailedToReceiveAd event received with message: notReady');
    assert.equal(lineCount(page, unavailable), 1, name);
    if (name === 'blocked') {
      assert.ok(page.requests.includes('https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js?client=' + client),
                page.requests.join('\n'));
    }
    await page.close();
  }
}));
