// One configuration, read by the headless runner and by the page: each applies all of it, the
// same way (both start through configureGame). The page is given the file as a desktop would
// be, with --config, the file put in the program's own file system before it starts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, startService, launch, firstFrame, state } from './browser.mjs';

const site = process.env.SKYPOP_SITE || join(root, 'build/web/site');
const native = process.env.SKYPOP_NATIVE_PROGRAM || join(root, 'build/release/skypop');
const file = join(root, 'tests/app/every-setting.json');
let service, browser;

before(async () => {
  service = await startService(site);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  service?.stop();
});

function headlessConfiguration() {
  const scratch = mkdtempSync(join(tmpdir(), 'skypop-config-'));
  try {
    const run = spawnSync(native, ['--headless', '--frames', '1', '--config', file, '--data-dir', join(scratch, 'data'),
                                   '--dump-state', join(scratch, 'end.json')], { encoding: 'utf8', timeout: 60000 });
    assert.equal(run.status, 0, run.stderr);
    return JSON.parse(readFileSync(join(scratch, 'end.json'), 'utf8')).configuration;
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

// Skipped, saying so, until the release preset is built.
const waiting = !existsSync(native) && `the desktop program is not built (${native}): build the release preset first`;

test('the page applies every value of a configuration as the headless runner does', { skip: waiting }, async () => {
  const text = readFileSync(file, 'utf8');
  const page = await browser.context.newPage();
  await page.addInitScript((text) => {
    // The loader makes Module; before the program reads it, the file joins its arguments and
    // its file system. The program's own script sets Module again, to itself: that once is enough.
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set(m) {
        if (m !== module) {
          m.arguments = [...(m.arguments || []), '--config', '/every-setting.json'];
          m.preRun = [...(m.preRun || []), () => m.FS_createDataFile('/', 'every-setting.json', text, true, false)];
        }
        module = m;
      },
    });
  }, text);
  // No ad service in the address: the one the file names is the one that counts.
  await page.goto(service.origin + '/');
  await firstFrame(page);
  const applied = (await state(page)).configuration;
  // The file names no client of the browser's ad network, so the page runs the simulated one,
  // as the headless runner does, and the web network's keys (all named web...) apply nowhere.
  const expected = Object.fromEntries(Object.entries(JSON.parse(text)).filter(([key]) => !key.startsWith('web')));
  assert.deepEqual(applied, expected);
  assert.deepEqual(applied, headlessConfiguration());
  await page.close();
});
