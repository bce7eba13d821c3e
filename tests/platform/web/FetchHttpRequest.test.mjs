// The browser's HttpRequest (src/platform/web/FetchHttpRequest.cpp) in Chromium, against a server
// of this test's own on 127.0.0.1 that answers in every way a catalogue service can fail: each
// limit ends its transfer with libcurl's words, and a transfer given up is really stopped (the
// server sees its connection close before the answer is out). fetch_probe (built by the web
// preset) makes the requests; Node's own fetch has no XMLHttpRequest for emscripten's to run on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { root, launch } from '../../web/browser.mjs';

const probe = process.env.SKYPOP_FETCH_PROBE || join(root, 'build/web/fetch_probe');
const endless = 50 << 20;  // more than any case lets through

// How each path answers; every answer records how it ended in `ended[path]`.
const answers = {
  '/ok': (res) => res.end('hello'),
  '/missing': (res) => { res.statusCode = 404; res.end('no'); },
  '/silent': () => {},  // accepts, never answers
  '/stall': (res) => { res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Length': 1000 }); res.write('x'); },
  // Bytes as fast as they go, with and without the length said in advance.
  '/big': (res) => stream(res, { 'Content-Length': endless }, 64 << 10, 5),
  '/big-chunked': (res) => stream(res, {}, 64 << 10, 5),
  // 32 bytes a second, under the low-speed limit of 64.
  '/trickle': (res) => stream(res, {}, 8, 250),
  // 2 KB a second: never slow, but never done either.
  '/steady': (res) => stream(res, { 'Content-Length': 1000000 }, 200, 100),
};
const ended = {};

// Typed as a catalogue is: Chromium holds back the headers of an untyped answer until it has
// seen enough bytes to guess a type, which a trickle takes long to bring.
function stream(res, headers, chunk, everyMs) {
  res.writeHead(200, { 'Content-Type': 'application/zip', ...headers });
  res.flushHeaders();
  const bytes = Buffer.alloc(chunk, 'x');
  const timer = setInterval(() => res.write(bytes), everyMs);
  res.on('close', () => clearInterval(timer));
}

let server, origin, browser;

before(async () => {
  server = createServer((req, res) => {
    const path = req.url.split('?')[0];
    const files = { '/': null, '/fetch_probe.js': 'text/javascript', '/fetch_probe.wasm': 'application/wasm' };
    if (path in files) {
      if (path === '/') return res.end(page());
      res.setHeader('Content-Type', files[path]);
      return res.end(readFileSync(join(probe, path.slice(1))));
    }
    const started = Date.now();
    let sent = 0;
    const write = res.write.bind(res);
    res.write = (b) => { sent += b.length; return write(b); };
    res.on('close', () => { ended[path] = { early: !res.writableFinished, sent, ms: Date.now() - started }; });
    (answers[path] || answers['/missing'])(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = 'http://127.0.0.1:' + server.address().port;
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.closeAllConnections();
  server?.close();
});

// Short limits, so that each case ends within seconds; one case at a time, as the game asks.
const limits = { connect: 1, lowSpeed: 64, lowSpeedSeconds: 1, total: 10, maxBodyBytes: 100000 };
const cases = [
  // name, path, limits of its own, the start of the error expected ('' for none), cut short by us
  ['an answer', '/ok', {}, '', false],
  ['a status of 400 or above', '/missing', {}, '404 Not Found', false],
  ['no headers within the connect limit', '/silent', {}, 'Connection timed out after ', true],
  ['a body over the cap, its length known', '/big', {}, 'the catalogue is larger than 100000 bytes', true],
  ['a body over the cap, its length unknown', '/big-chunked', {}, 'the catalogue is larger than 100000 bytes', true],
  ['a trickle under the low-speed limit', '/trickle', {},
   'Operation too slow. Less than 64 bytes/sec transferred the last 1 seconds', true],
  ['a transfer past the total limit', '/steady', { total: 2, maxBodyBytes: 2000000 }, 'Operation timed out after ', true],
  ['a request dropped in flight', '/stall', { dropAfterMs: 500 }, null, true],
];

function page() {
  const args = cases.map(([name, path, own]) => ({ name, url: origin + path, ...limits, ...own }));
  return `<!doctype html><script>var Module = { arguments: [${JSON.stringify(JSON.stringify(args))}] };</script>
<script src="fetch_probe.js"></script>`;
}

test('every limit ends its transfer with its own words, and a transfer given up is stopped', async () => {
  const page = await browser.context.newPage();
  const results = {}, problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  const done = new Promise((resolve) => page.on('console', (m) => {
    const text = m.text();
    if (text.startsWith('fetch-result ')) {
      const r = JSON.parse(text.slice('fetch-result '.length));
      results[r.name] = r;
    }
    if (text === 'fetch-probe done') resolve();
  }));
  await page.goto(origin + '/');
  let timer;
  await Promise.race([done, new Promise((_, no) => { timer = setTimeout(() => no(new Error('the probe did not finish')), 60000); })]);
  clearTimeout(timer);
  assert.deepEqual(problems, []);
  for (const [name, path, , error, cut] of cases) {
    const r = results[name];
    assert.ok(r, name);
    if (error === null) assert.equal(r.dropped, true, name);
    else assert.ok(r.error.startsWith(error), `${name}: ${r.error}`);
    if (error === '') assert.equal(r.body, 'hello');
    if (error !== '') assert.equal(r.body ?? '', '', name);
    // The browser's request ended with ours: the server did not go on sending to no one.
    await waitUntil(() => ended[path], `${name}: the server to see the request end`);
    assert.equal(ended[path].early, cut, `${name}: ${JSON.stringify(ended[path])}`);
    if (cut) assert.ok(ended[path].sent < endless / 10, `${name}: ${ended[path].sent} bytes sent`);
  }
  assert.match(results['a transfer past the total limit'].error, / with \d+ out of 1000000 bytes received$/);
});

async function waitUntil(check, what) {
  for (let i = 0; i < 100 && !check(); i++) await new Promise((r) => setTimeout(r, 50));
  assert.ok(check(), what);
}
