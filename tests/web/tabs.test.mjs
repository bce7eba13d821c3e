// Two tabs (or the home-screen app and a tab) on one saved game: one plays at a time, and
// nothing either saved is lost or lowered when the other takes over.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { root, startService, launch, openPage, openGame, state, where, tap, waitFor, popABalloon, firstFrame } from './browser.mjs';

const site = process.env.SKYPOP_SITE || join(root, 'build/web/site');
let service;

before(async () => { service = await startService(site); });
after(() => service?.stop());

const shown = (page, selector) => page.evaluate((s) => !document.querySelector(s).hidden, selector);

test('a second tab plays only once it has taken over, with the best score, the music choice and the counters', async () => {
  const browser = await launch();
  const first = await openGame(browser.context, service.origin);
  const second = await openPage(browser.context, service.origin);
  await waitFor('the offer to play here', () => shown(second, '#elsewhere'));
  assert.equal(await second.evaluate(() => performance.getEntriesByName('skypop-first-frame').length), 0);

  // Back to the first, which must be showing again to play (a hidden tab gets no frames).
  await first.bringToFront();
  await waitFor('the first tab shown', () => first.evaluate(() => document.visibilityState === 'visible'));
  await tap(first, 'StartButton');
  await tap(first, 'EasyButton');
  await tap(first, 'HTP');
  await popABalloon(first);
  await tap(first, 'MusicButton');
  await waitFor('the music choice saved', async () => (await state(first)).settings.MusicState === 1);
  const best = (await state(first)).settings.MaxScore;
  assert.ok(best > 0);

  // Taken over with a finger, as on a phone.
  await second.bringToFront();
  await second.tap('#play-here');
  await firstFrame(second);
  await waitFor('the first tab to stop', () => shown(first, '#elsewhere'));
  assert.match(await first.textContent('#elsewhere'), /playing in another tab/);
  const left = await state(first);
  await first.waitForTimeout(300);
  assert.equal((await state(first)).frame, left.frame, 'the first tab draws no more frames');
  assert.deepEqual((await state(second)).settings, left.settings, 'the second tab starts from all the first saved');

  // What the second saves now is kept, whatever the stopped first does as it closes.
  await tap(second, 'StartButton');
  await tap(second, 'EasyButton');
  await tap(second, 'HTP');
  await tap(second, 'MusicButton');
  await waitFor('the music choice saved', async () => (await state(second)).settings.MusicState === 0);
  await first.close({ runBeforeUnload: true });
  await second.close();
  const third = await openGame(browser.context, service.origin);
  const kept = (await state(third)).settings;
  // The second's own game may have raised it (a tap on its way to the music button can pop one).
  assert.ok(kept.MaxScore >= best, `best ${best}, then ${kept.MaxScore}`);
  assert.equal(kept.MusicState, 0, 'the second tab\'s music choice, not the stopped first\'s');
  for (const page of [first, second, third]) assert.deepEqual(page.problems, []);
  await browser.close();
});

// The log and the analytics change all the time; a save of the settings writes them no more
// (they go out when the page is hidden or closed).
test('a save writes back the settings file alone', async () => {
  const browser = await launch();
  const page = await openGame(browser.context, service.origin, () => {
    window.written = [];
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) { window.written.push(key); return put.call(this, value, key); };
  });
  await tap(page, 'StartButton');
  await tap(page, 'EasyButton');
  await tap(page, 'HTP');
  await waitFor('the game', async () => (await where(page, 'balloon')).length > 0);
  await page.evaluate(() => { window.written = []; });
  await tap(page, 'MusicButton');
  const written = await waitFor('a save', async () => {
    const keys = await page.evaluate(() => window.written);
    return keys.length && keys;
  });
  assert.deepEqual([...new Set(written)], ['/data/settings.db']);
  assert.deepEqual(page.problems, []);
  await browser.close();
});
