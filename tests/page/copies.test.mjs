// A big photo published by the editor itself (headless --publish): the browser fetches one of
// the sized copies, the smallest that is sharp at the size shown and the screen's pixel ratio;
// the regions answer at the same picture points whichever copy it took, and nothing moves
// while the picture loads. Skipped when the editor has not been built.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { encodeGif } from './fixture.mjs';
import {
  editor, launchBrowser, openPage, panelState, publishProject, serveFolder, tempDir, watchErrors,
} from './harness.mjs';

const ffmpeg = '/usr/bin/ffmpeg';
const available = fs.existsSync(editor) && fs.existsSync(ffmpeg);

const WIDTH = 3000;
const HEIGHT = 2000;
const COPY_WIDTHS = [640, 1024, 1600, 2400, 3000];

// Palette colours of the editor by index.
const palette = { 0: [0, 0, 0], 5: [0x99, 0x99, 0xff], 7: [0xff, 0xcc, 0xff], 12: [0xcc, 0x99, 0xff] };
// Regions as the user painted them, in picture pixels [x0, y0, x1, y1).
const regions = [
  { color: 5, rect: [100, 100, 700, 500], hint: 'Левый верхний' },
  { color: 7, rect: [2000, 300, 2900, 900], hint: 'Правый' },
  { color: 12, rect: [1200, 1500, 1500, 1950], hint: 'Узкий нижний' },
];
// Picture points and the tooltip each must show: centres, just inside corners, and outside.
const points = [
  [400, 300, 'Левый верхний'], [110, 110, 'Левый верхний'], [690, 490, 'Левый верхний'],
  [2450, 600, 'Правый'], [2010, 890, 'Правый'], [1350, 1700, 'Узкий нижний'],
  [1210, 1940, 'Узкий нижний'], [1000, 1000, null], [60, 60, null], [1550, 1700, null],
];

function writeProject(dir) {
  execFileSync(ffmpeg, ['-v', 'error', '-f', 'lavfi', '-i', `testsrc2=s=${WIDTH}x${HEIGHT}`,
    '-frames:v', '1', '-q:v', '2', '-y', path.join(dir, 'lesson photo.jpg')]);
  const indexes = new Uint8Array(WIDTH * HEIGHT);
  for (const { color, rect: [x0, y0, x1, y1] } of regions) {
    for (let y = y0; y < y1; y++) indexes.fill(color, y * WIDTH + x0, y * WIDTH + x1);
  }
  const colors = [];
  for (let i = 0; i <= 12; i++) colors.push(palette[i] ?? [i, i, i]);
  fs.writeFileSync(path.join(dir, 'lesson photo.map'), encodeGif(WIDTH, HEIGHT, indexes, colors));
  const lines = [];
  for (let c = 0; c <= 12; c++) {
    const fields = new Array(51).fill('');
    const region = regions.find((r) => r.color === c);
    if (region) fields[15] = region.hint;
    lines.push(fields.join('\t'));
  }
  lines.push('\t1\t0');
  fs.writeFileSync(path.join(dir, 'lesson photo.zarm'), '\ufeff' + lines.map((l) => l + '\r\n').join(''));
}

let browser;
let server;

before(async () => {
  if (!available) return;
  const dir = tempDir('copies');
  writeProject(dir);
  publishProject(path.join(dir, 'lesson photo.jpg'));
  server = await serveFolder(dir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Viewport point of picture pixel (x, y), from the picture's true size in the data block,
// scrolled into the middle of the window first.
function pointOnPicture(page, x, y) {
  return page.locator('#qz-picture').evaluate((img, [px, py]) => {
    /* global SRC_WIDTH, SRC_HEIGHT */
    let rect = img.getBoundingClientRect();
    window.scrollBy(0, rect.top + (py + 0.5) * rect.height / SRC_HEIGHT - window.innerHeight / 2);
    rect = img.getBoundingClientRect();
    return { x: rect.left + (px + 0.5) * rect.width / SRC_WIDTH, y: rect.top + (py + 0.5) * rect.height / SRC_HEIGHT };
  }, [x, y]);
}

const screens = [
  { name: 'phone at 1x', viewport: { width: 390, height: 844 }, ratio: 1 },
  { name: 'phone at 2x', viewport: { width: 390, height: 844 }, ratio: 2 },
  { name: 'phone at 3x', viewport: { width: 390, height: 844 }, ratio: 3, touch: true },
  { name: 'tablet at 2x', viewport: { width: 820, height: 1180 }, ratio: 2, touch: true },
  { name: 'laptop at 1x', viewport: { width: 1280, height: 800 }, ratio: 1 },
  { name: 'laptop at 2x', viewport: { width: 1280, height: 800 }, ratio: 2 },
  { name: 'desktop at 1x', viewport: { width: 1920, height: 1080 }, ratio: 1 },
];

for (const screen of screens) {
  test(`${screen.name}: a copy sharp enough and no bigger, regions where they were painted`,
      { skip: !available && 'the editor or ffmpeg is missing' }, async () => {
    const context = await browser.newContext({
      viewport: screen.viewport, deviceScaleFactor: screen.ratio, hasTouch: !!screen.touch,
    });
    // The picture's box as laid out before any picture data arrived, and every layout shift.
    await context.addInitScript(() => {
      window.__qzShifts = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.__qzShifts.push(entry.value);
      }).observe({ type: 'layout-shift', buffered: true });
      document.addEventListener('DOMContentLoaded', () => {
        const rect = document.getElementById('qz-picture').getBoundingClientRect();
        window.__qzFirstBox = [rect.width, rect.height];
      });
    });
    const page = await context.newPage();
    const errors = watchErrors(page);
    const pictures = [];
    page.on('response', (response) => {
      if ((response.headers()['content-type'] ?? '').startsWith('image/')) pictures.push(response.url());
    });
    // Picture data arrives late, as on a slow line.
    await page.route(/\.(webp|jpg)$/, async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 150));
      await route.continue();
    });
    await openPage(page, server.url('lesson photo.html'));

    const shown = await page.locator('#qz-picture').evaluate((img) => {
      const rect = img.getBoundingClientRect();
      return { src: img.currentSrc, width: rect.width, height: rect.height, complete: img.complete };
    });
    assert.ok(shown.complete);
    const chosen = /\/(\d+)-[0-9a-f]{16}\.(webp|jpg)$/.exec(decodeURIComponent(shown.src));
    assert.ok(chosen, `the browser took ${shown.src}, not a copy`);
    assert.equal(chosen[2], 'webp');
    const copyWidth = Number(chosen[1]);
    const needed = shown.width * screen.ratio;
    assert.ok(copyWidth >= Math.min(shown.width * Math.min(screen.ratio, 2), WIDTH),
        `${copyWidth} is too narrow for ${shown.width} CSS pixels at ${screen.ratio}x`);
    const smallestSharp = COPY_WIDTHS.find((w) => w >= needed) ?? WIDTH;
    assert.ok(copyWidth <= smallestSharp, `${copyWidth} is wider than the ${smallestSharp} needed`);
    assert.deepEqual(pictures.map((url) => decodeURIComponent(url).replace(/^.*\//, '')),
        [decodeURIComponent(shown.src).replace(/^.*\//, '')], 'exactly one picture fetched');
    // Shown at the picture's proportions, never wider than the window.
    assert.ok(shown.width <= screen.viewport.width);
    assert.ok(Math.abs(shown.width / shown.height - WIDTH / HEIGHT) < 0.01);

    const firstBox = await page.evaluate(() => window.__qzFirstBox);
    assert.ok(Math.abs(firstBox[0] - shown.width) < 0.5 && Math.abs(firstBox[1] - shown.height) < 0.5,
        `the box was ${firstBox} before the picture came, ${shown.width}x${shown.height} after`);
    assert.deepEqual(await page.evaluate(() => window.__qzShifts), []);

    for (const [x, y, hint] of points) {
      const point = await pointOnPicture(page, x, y);
      if (screen.touch) {
        await page.touchscreen.tap(point.x, point.y);
      } else {
        await page.mouse.move(point.x, point.y, { steps: 2 });
      }
      const seen = (await panelState(page)).hint?.text ?? null;
      assert.equal(seen, hint, `at picture point ${x}, ${y} (${point.x}, ${point.y}): ${seen}`);
    }
    assert.deepEqual(errors.scriptErrors(), []);
    await context.close();
  });
}
