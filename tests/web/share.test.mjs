// Sharing in a real browser: the game-over panel's share button, the popup, the grown-up gate,
// then the Web Share API where the browser has it, or a download and the clipboard where it
// has not. Nothing leaves the machine: the share sheet is a stub of the page's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { root, startService, launch, openGame, state, where, tap, waitFor } from './browser.mjs';

const site = process.env.SKYPOP_SITE || join(root, 'build/web/site');
let service, browser;

before(async () => {
  service = await startService(site);
  browser = await launch();
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: service.origin });
});
after(async () => {
  await browser?.close();
  service?.stop();
});

// A game of Medium left alone: its balloons fly away with the three lives. Interstitials that
// come up on the way are closed.
async function playToGameOver(page) {
  await tap(page, 'StartButton');
  await tap(page, 'MediumButton');
  await waitFor('the game over panel', async () => {
    for (const name of ['CloseInterstitialButton', 'HTP']) {
      const [first] = await where(page, name);
      if (first) await page.touchscreen.tap(first[0], first[1]);
    }
    return (await where(page, 'ShareButton')).length > 0;
  }, 90000);
}

// Game over, the share button, the popup's share button, and the gate passed with the answer
// the game names in its state.
async function shareThroughGate(page) {
  await playToGameOver(page);
  await tap(page, 'ShareButton');
  await tap(page, 'SharePostButton');
  const gate = await waitFor('the gate', async () => (await state(page)).gate);
  await tap(page, gate.answer);
}

// Width and height from a PNG's header, after its signature.
function pngSize(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'a PNG signature');
  assert.equal(bytes.subarray(12, 16).toString('latin1'), 'IHDR');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('where the browser shares files, the share sheet gets the picture and the words', async () => {
  const page = await openGame(browser.context, service.origin, () => {
    window.skypopShared = [];
    navigator.canShare = (data) => Array.isArray(data?.files) && data.files.every((f) => f instanceof File);
    navigator.share = async (data) => {
      const [file] = data.files;
      const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
      window.skypopShared.push({ name: file.name, type: file.type, size: file.size, bytes, text: data.text,
                                 files: data.files.length });
    };
  });
  await shareThroughGate(page);
  const [got] = await waitFor('the share call', () => page.evaluate(() => window.skypopShared.length && window.skypopShared));
  assert.match(got.name, /^skypop-\d{4}-\d\d-\d\d-\d{6}\.png$/);
  assert.equal(got.type, 'image/png');
  assert.equal(got.files, 1);
  assert.equal(got.size, got.bytes.length);
  const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  assert.deepEqual(pngSize(Buffer.from(got.bytes)), canvas);
  const s = await state(page);
  assert.match(got.text, new RegExp(`^I popped ${s.game.score} in Skypop! My best is \\d+\\.`));
  assert.deepEqual(page.problems, []);
  await page.close();
});

// SKYPOP_SHOTS names a folder for the page as the player sees it, to be looked at by eye.
async function shoot(page, name) {
  const png = await page.screenshot();
  if (process.env.SKYPOP_SHOTS) {
    mkdirSync(process.env.SKYPOP_SHOTS, { recursive: true });
    writeFileSync(join(process.env.SKYPOP_SHOTS, name + '.png'), png);
  }
  return png;
}

test('without the Web Share API the picture is downloaded and the words copied', async () => {
  const page = await openGame(browser.context, service.origin, () => {
    delete Navigator.prototype.share;
    delete Navigator.prototype.canShare;
  });
  assert.equal(await page.evaluate(() => 'share' in navigator || 'canShare' in navigator), false);
  await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  // Asked for before the game is played to its end, which on a busy machine takes longer than
  // the default half a minute.
  const downloaded = page.waitForEvent('download', { timeout: 120000 });
  await shareThroughGate(page);
  const download = await downloaded;
  assert.match(download.suggestedFilename(), /^skypop-\d{4}-\d\d-\d\d-\d{6}\.png$/);
  const bytes = readFileSync(await download.path());
  const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  assert.deepEqual(pngSize(bytes), canvas);
  // The picture decodes, and is no blank: the game-over panel over the sky.
  const colours = await page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height), g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data, seen = new Set();
    for (let i = 0; i < px.length; i += 4) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return seen.size;
  }, bytes.toString('base64'));
  assert.ok(colours > 100, `only ${colours} colours`);

  const s = await state(page);
  const words = await waitFor('the words on the clipboard', async () => {
    const text = await page.evaluate(() => navigator.clipboard.readText());
    return text !== 'nothing yet' && text;
  });
  assert.match(words, new RegExp(`^I popped ${s.game.score} in Skypop! My best is \\d+\\.`));
  assert.deepEqual(s.sharedPosts, [{ picture: download.suggestedFilename(), text: words }]);

  await shoot(page, 'share-popup-9x16');
  await page.setViewportSize({ width: 960, height: 540 });
  await page.waitForTimeout(300);
  await shoot(page, 'share-popup-16x9');
  for (const name of ['SharePostButton', 'CloseShareButton']) {
    const [[x, y]] = await where(page, name);
    assert.ok(x > 0 && x < 960 && y > 0 && y < 540, `${name} at ${x},${y}`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});
