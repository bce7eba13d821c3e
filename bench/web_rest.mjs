// How the page rests and plays on a phone: headless Chromium at 412x915 CSS pixels, 2.625
// device pixels to one, touch. One JSON object a line on stdout:
//   {"title": "webgl"|"software", "phase": "moving"|"at rest", "busy", "drawsPerSecond", "gameFramesPerSecond"}
//        the title left alone with the CPU slowed 4x, for SECONDS while its clouds drift, then
//        for SECONDS once it has come to rest (15 s of the game's clock without a touch): the main thread's busy
//        share (its task time over the wall time), the frames in which the game drew, and the
//        game's frames (fewer once the page rests)
//   {"play": "webgl"|"software", "gameFramesPerSecond", "mmLinesPerSecond"}
//        a game under way, CPU as it is: the game's frames, and the pause button's "MM:" lines
// Goals: busy at most 0.10; play at 60 frames a second; "MM:" lines only when the button is made.
// Usage: node bench/web_rest.mjs SITE [SECONDS]
import { startService, launch, openGame, tap, state } from '../tests/web/browser.mjs';

const site = process.argv[2];
const seconds = Number(process.argv[3] || 10);
const phone = { width: 412, height: 915, ratio: 2.625 };

// Counts the tasks in which the game drew (a WebGL draw call, or a software picture put on the
// canvas): one a game frame. Nothing here asks for frames of its own, which would cost the page
// as much as a resting game. With `software`, the page gets no WebGL.
function counters(software) {
  window.restDraws = 0;
  let drew = false;
  const mark = (proto, names) => {
    for (const name of names) {
      const original = proto[name];
      proto[name] = function (...args) {
        if (!drew) {
          drew = true;
          window.restDraws++;
          queueMicrotask(() => { drew = false; });
        }
        return original.apply(this, args);
      };
    }
  };
  for (const gl of [window.WebGLRenderingContext, window.WebGL2RenderingContext])
    if (gl) mark(gl.prototype, ['drawArrays', 'drawElements', 'clear']);
  mark(CanvasRenderingContext2D.prototype, ['putImageData', 'drawImage']);
  if (software) {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
  }
}

async function taskSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

async function title(browser, origin, renderer) {
  const page = await openGame(browser.context, origin, `(${counters})(${renderer === 'software'})`);
  const opened = Date.now();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const at = async () => ({ wall: Date.now() / 1000, task: await taskSeconds(cdp), game: (await state(page)).frame,
                            draws: await page.evaluate(() => window.restDraws) });
  const measure = async (phase) => {
    const a = await at();
    await page.waitForTimeout(seconds * 1000);
    const b = await at();
    const wall = b.wall - a.wall;
    console.log(JSON.stringify({ title: renderer, phase, busy: Number(((b.task - a.task) / wall).toFixed(3)),
                                 drawsPerSecond: Number(((b.draws - a.draws) / wall).toFixed(1)),
                                 gameFramesPerSecond: Number(((b.game - a.game) / wall).toFixed(1)) }));
  };
  await page.waitForTimeout(3000);  // the first pictures and the thumbnails come in
  await measure('moving');
  // 15 s of the game's own clock, which a slow frame rate stretches (a step is at most 0.1 s).
  await page.waitForTimeout(Math.max(0, opened + 30000 - Date.now()));
  await measure('at rest');
  await page.close();
}

async function play(browser, origin, renderer) {
  const page = await openGame(browser.context, origin, `(${counters})(${renderer === 'software'})`);
  let mm = 0;
  page.on('console', (m) => { if (m.text().startsWith('MM:')) mm++; });
  await tap(page, 'StartButton');
  await tap(page, 'EasyButton');
  await tap(page, 'HTP');
  await page.waitForTimeout(1000);
  mm = 0;
  const frames = async () => (await state(page)).frame;
  const a = await frames(), started = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const wall = (Date.now() - started) / 1000;
  console.log(JSON.stringify({ play: renderer, gameFramesPerSecond: Number(((await frames() - a) / wall).toFixed(1)),
                               mmLinesPerSecond: Number((mm / wall).toFixed(1)) }));
  await page.close();
}

const service = await startService(site);
const browser = await launch(phone);
try {
  for (const renderer of ['webgl', 'software']) await title(browser, service.origin, renderer);
  for (const renderer of ['webgl', 'software']) await play(browser, service.origin, renderer);
} finally {
  await browser.close();
  service.stop();
}
