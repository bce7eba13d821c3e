// The browser build as a publisher serves it: the built site from Debian's nginx with the
// configuration we ship (packaging/nginx/, started by serve-local.sh in a folder of its own,
// its workers as nobody when run as root), and the published catalogues from a second nginx on
// another port, so the page reads them across origins as it would from an ad service of its
// own. Chromium plays the game from the one and shows the other's thumbnails, and once nginx is
// stopped the service worker still starts the game.
//
// Run as a program (node site.test.mjs): it exits 77, skipped, where nginx is missing.
// SKYPOP_SITE names the built site, SKYPOP_CATALOGUES the published archives (the release
// build's), NGINX another nginx binary.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { request } from 'node:http';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gunzipSync, brotliDecompressSync } from 'node:zlib';
import { root, launch, openGame, firstFrame, state, where, tap, waitFor, kept } from '../web/browser.mjs';

const built = process.env.SKYPOP_SITE || join(root, 'build/web/site');
const published = process.env.SKYPOP_CATALOGUES || join(root, 'build/release/catalogues');
const nginx = process.env.NGINX || '/usr/sbin/nginx';
if (!existsSync(nginx)) {
  console.log('nginx is not installed (scripts/install-deps.sh installs it): skipped');
  process.exit(77);
}
if (!existsSync(join(published, 'skypop.zip'))) {
  console.log(`no published catalogue in ${published}: build the release preset first: skipped`);
  process.exit(77);
}
const big = ['skypop.wasm', 'skypop.data', 'skypop.js'];

// The site and the archives copied where nginx's workers may read them, whoever they run as.
const work = mkdtempSync(join(tmpdir(), 'skypop-nginx-'));
cpSync(built, join(work, 'site'), { recursive: true });
cpSync(published, join(work, 'catalogues'), { recursive: true });
execFileSync('chmod', ['-R', 'a+rX', work]);
const running = new Set();
process.on('exit', () => {
  for (const server of running) server.kill();
  rmSync(work, { recursive: true, force: true });
});

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    }).on('error', reject);
  });
}

const listening = (port) => new Promise((resolve) => {
  const socket = connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
  socket.on('error', () => resolve(false));
});

// GET of a path, the body as it came (nothing decoded): { status, headers, body }.
function get(origin, path, encoding = 'identity') {
  return new Promise((resolve, reject) => {
    request(origin + path, { headers: { 'Accept-Encoding': encoding }, timeout: 20000 }, (answer) => {
      const parts = [];
      answer.on('data', (p) => parts.push(p));
      answer.on('end', () => resolve({ status: answer.statusCode, headers: answer.headers, body: Buffer.concat(parts) }));
    }).on('error', reject).on('timeout', function () { this.destroy(new Error(path + ': no answer')); }).end();
  });
}

// nginx with the shipped configuration on a free loopback port: { origin, stop }. A port that
// another process took first makes nginx exit at once; it is asked again on another.
async function startNginx(name) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const folder = join(work, name);
    const server = spawn('bash', [join(root, 'packaging/nginx/serve-local.sh'), join(work, 'site'), join(work, 'catalogues'),
                                  String(port), folder],
                         { env: { ...process.env, NGINX: nginx, NGINX_WORKERS: '1' }, stdio: ['ignore', 'inherit', 'inherit'] });
    running.add(server);
    const exited = new Promise((resolve) => server.on('exit', () => { running.delete(server); resolve(); }));
    const up = await waitFor('nginx to answer on ' + port, async () =>
      server.exitCode !== null ? 'exited' : (await listening(port)) && 'up');
    if (up === 'up') {
      return {
        origin: 'http://127.0.0.1:' + port,
        async stop() {
          if (!running.has(server)) return;
          server.kill();
          await exited;
          await waitFor('nginx to let go of ' + port, async () => !(await listening(port)));
        },
      };
    }
    if (attempt === 5) throw new Error('nginx did not start: ' + readFileSync(join(folder, 'error.log'), 'utf8'));
  }
}

const site = await startNginx('site-nginx');
const ads = await startNginx('ads-nginx');
after(async () => { await site.stop(); await ads.stop(); });

test('each big file has a gzip and a brotli copy beside it that the same build makes again byte for byte', () => {
  for (const name of big) {
    assert.deepEqual(brotliDecompressSync(readFileSync(join(built, name + '.br'))), readFileSync(join(built, name)), name);
    const gz = readFileSync(join(built, name + '.gz'));
    assert.deepEqual(gunzipSync(gz), readFileSync(join(built, name)), name);
    // No file name (flag byte) and no time: nothing of the moment it was made.
    assert.equal(gz[3], 0, name + '.gz keeps a name');
    assert.equal(gz.readUInt32LE(4), 0, name + '.gz keeps a time');
  }
});

test('nginx sends the built site with its types, cache rules and precompressed copies', async () => {
  const js = 'application/javascript; charset=utf-8';
  const cases = [
    // path, type, cache-control
    ['/', 'text/html; charset=utf-8', 'no-cache'],
    ['/index.html', 'text/html; charset=utf-8', 'no-cache'],
    ['/sw.js', js, 'no-cache'],
    ['/loader.js', js, 'no-cache'],
    ['/skypop.js', js, 'no-cache'],
    ['/skypop.wasm', 'application/wasm', 'no-cache'],
    ['/skypop.data', 'application/octet-stream', 'no-cache'],
    ['/manifest.webmanifest', 'application/manifest+json', 'no-cache'],
    ['/icon-512.png', 'image/png', 'no-cache'],
  ];
  for (const [path, type, cache] of cases) {
    const file = readFileSync(join(built, path === '/' ? 'index.html' : path));
    const plain = await get(site.origin, path);
    assert.equal(plain.status, 200, path);
    assert.equal(plain.headers['content-type'], type, path);
    assert.equal(plain.headers['cache-control'], cache, path);
    assert.equal(plain.headers['content-encoding'], undefined, path);
    assert.deepEqual(plain.body, file, path);

    const zipped = await get(site.origin, path, 'gzip');
    assert.equal(zipped.headers['content-type'], type, path);
    assert.equal(zipped.headers['cache-control'], cache, path);
    const name = path.slice(1);
    if (big.includes(name)) {
      // The copy the build made, sent as it is.
      assert.equal(zipped.headers['content-encoding'], 'gzip', path);
      assert.equal(zipped.headers.vary, 'Accept-Encoding', path);
      assert.deepEqual(zipped.body, readFileSync(join(built, name + '.gz')), path);
    } else {
      assert.deepEqual(zipped.headers['content-encoding'] ? gunzipSync(zipped.body) : zipped.body, file, path);
    }
    // A browser that takes both gets the brotli copy of a big file.
    const both = await get(site.origin, path, 'gzip, deflate, br');
    assert.equal(both.headers['content-type'], type, path);
    if (big.includes(name)) {
      assert.equal(both.headers['content-encoding'], 'br', path);
      assert.equal(both.headers.vary, 'Accept-Encoding', path);
      assert.deepEqual(both.body, readFileSync(join(built, name + '.br')), path);
    }
  }
});

test('in Chromium: the game from one nginx, thumbnails from the other, and a start offline once both stop', async () => {
  const browser = await launch();
  try {
    const answers = new Map();
    browser.context.on('response', (r) => answers.set(new URL(r.url()).pathname, r));
    const page = await openGame(browser.context, site.origin, undefined, ads.origin);

    // The program came compressed and with the type a browser compiles it by.
    const wasm = answers.get('/skypop.wasm');
    assert.equal(wasm.headers()['content-type'], 'application/wasm');
    assert.equal(wasm.headers()['content-encoding'], 'br');

    // The catalogue, from the other origin: only its CORS header lets the page read it.
    await waitFor('thumbnails of the catalogue', async () => {
      const shown = (await state(page)).objects.filter((o) => o.name === 'ZebThumbAd' && o.sprite?.startsWith('ad/'));
      return shown.length === 2 && (await where(page, 'ZebThumbAd')).length > 0;
    });
    const catalogue = answers.get('/ads/Services/ServicesHandler.ashx');
    assert.equal(new URL(catalogue.url()).origin, ads.origin);
    assert.equal(catalogue.status(), 200);
    assert.equal(catalogue.headers()['access-control-allow-origin'], '*');

    await kept(page);
    // The worker's install has the host confirm the copies the page has just loaded, so a first
    // visit brings the program over once, not twice.
    const log = readFileSync(join(work, 'site-nginx', 'access.log'), 'utf8').split('\n');
    for (const name of big) {
      const sent = log.filter((line) => line.includes(`"GET /${name} `) && line.includes("Chrome"));
      assert.equal(sent.filter((line) => /" 200 /.test(line)).length, 1, sent.join('\n'));
      assert.ok(sent.some((line) => /" 304 /.test(line)), sent.join('\n'));
    }
    await site.stop();
    await ads.stop();
    await page.reload();
    await firstFrame(page);
    // What it unpacked last still shows, and the game plays on.
    await waitFor('the thumbnails offline', async () => (await where(page, 'ZebThumbAd')).length > 0);
    await tap(page, 'StartButton');
    await waitFor('the level screen', async () => (await state(page)).scenes.join() === 'Level');
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
  }
});
