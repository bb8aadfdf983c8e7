// Photos as phones and the web make them, published by the editor itself (headless --publish)
// and opened in the browser: a JPEG stored on its side with an EXIF orientation tag, which the
// browser shows upright, and a WebP picture. Regions answer where the browser shows the
// picture. Skipped when the editor has not been built.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { encodeGif } from './fixture.mjs';
import {
  editor, hoverPicture, launchBrowser, openPage, panelState, publishProject, serveFolder, tempDir,
  watchErrors,
} from './harness.mjs';

const ffmpeg = '/usr/bin/ffmpeg';
const available = fs.existsSync(editor) && fs.existsSync(ffmpeg);

const red = [255, 0, 0];
// Palette colours 5 and 7 of the editor.
const colors = [[0, 0, 0], [0x33, 0x00, 0x99], [0x66, 0x33, 0xff], [0x33, 0x00, 0xcc],
  [0x33, 0x00, 0xff], [0x99, 0x99, 0xff], [0x66, 0x33, 0xcc], [0xff, 0xcc, 0xff]];

// A white picture with a red stripe over its left 100 pixels, made by ffmpeg.
function stripedPicture(file, width, height, codecArgs) {
  execFileSync(ffmpeg, ['-v', 'error', '-f', 'lavfi', '-i', `color=c=white:s=${width}x${height}`,
    '-vf', 'drawbox=x=0:y=0:w=100:h=ih:color=red:t=fill', '-frames:v', '1', ...codecArgs,
    '-y', file]);
}

// The EXIF block of an orientation tag (big-endian TIFF, IFD0 with the one entry 0x0112).
function exifOrientation(value) {
  const tiff = Buffer.from([0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
    0, value, 0, 0, 0, 0, 0, 0]);
  const payload = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const head = Buffer.from([0xff, 0xe1, 0, 0]);
  head.writeUInt16BE(payload.length + 2, 2);
  return Buffer.concat([head, payload]);
}

// A map of `width` x `height` with `color` over the rectangle [x0, y0, x1, y1).
function mapFile(file, width, height, color, [x0, y0, x1, y1]) {
  const indexes = new Uint8Array(width * height);
  for (let y = y0; y < y1; y++) indexes.fill(color, y * width + x0, y * width + x1);
  fs.writeFileSync(file, encodeGif(width, height, indexes, colors));
}

// An attribute file whose only value is the pointer-over tooltip of `color`.
function attributeFile(file, color, hint) {
  const lines = [];
  for (let c = 0; c <= color; c++) {
    const fields = new Array(51).fill('');
    if (c === color) fields[15] = hint;
    lines.push(fields.join('\t'));
  }
  lines.push('\t1\t0');
  fs.writeFileSync(file, '\ufeff' + lines.map((l) => l + '\r\n').join(''));
}

let browser;
let server;
let dir;

before(async () => {
  if (!available) return;
  dir = tempDir('turned');
  // A phone photo held upright: stored 600 x 300 on its side, the stripe at the stored left,
  // which the tag (6: a quarter turn clockwise) brings to the top of a 300 x 600 picture.
  const stored = path.join(dir, 'stored.jpg');
  stripedPicture(stored, 600, 300, ['-q:v', '2']);
  const jpeg = fs.readFileSync(stored);
  fs.writeFileSync(path.join(dir, 'phone.jpg'),
      Buffer.concat([jpeg.subarray(0, 2), exifOrientation(6), jpeg.subarray(2)]));
  // The user painted colour 5 over the stripe as the editor shows it: the top 100 rows.
  mapFile(path.join(dir, 'phone.map'), 300, 600, 5, [0, 0, 300, 100]);
  attributeFile(path.join(dir, 'phone.zarm'), 5, 'Полоса');

  // A WebP from the web: 400 x 200, the stripe at its left, colour 7 painted over it.
  stripedPicture(path.join(dir, 'web.webp'), 400, 200, ['-c:v', 'libwebp', '-lossless', '1']);
  mapFile(path.join(dir, 'web.map'), 400, 200, 7, [0, 0, 100, 200]);
  attributeFile(path.join(dir, 'web.zarm'), 7, 'Веб');

  for (const picture of ['phone.jpg', 'web.webp']) {
    publishProject(path.join(dir, picture));
  }
  server = await serveFolder(dir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The colour the browser shows at picture pixel (x, y), read through a canvas.
function shownColor(page, x, y) {
  return page.locator('#qz-picture').evaluate((img, [px, py]) => {
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    return Array.from(context.getImageData(px, py, 1, 1).data.slice(0, 3));
  }, [x, y]);
}

function near(actual, expected) {
  return actual.every((v, i) => Math.abs(v - expected[i]) < 40);
}

async function hintAt(page, x, y) {
  await hoverPicture(page, x, y);
  return (await panelState(page)).hint?.text ?? null;
}

for (const { name, size, data, over, away, hint } of [
  {
    name: 'a photo stored on its side shows upright, unstretched, and its region answers over the stripe',
    size: [300, 600], data: 'zarm_phone.js', over: [150, 50], away: [150, 400], hint: 'Полоса',
  },
  {
    name: 'a WebP picture shows as it is and its region answers over the stripe',
    size: [400, 200], data: 'zarm_web.js', over: [50, 100], away: [300, 100], hint: 'Веб',
  },
]) {
  test(name, { skip: !available && 'the editor or ffmpeg is missing' }, async () => {
    const script = fs.readFileSync(path.join(dir, data), 'utf8');
    assert.match(script, new RegExp(`SRC_WIDTH=${size[0]}; SRC_HEIGHT=${size[1]};`));
    const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
    const page = await context.newPage();
    const errors = watchErrors(page);
    await openPage(page, server.url(data.replace(/^zarm_(.*)\.js$/, '$1.html')));
    const shown = await page.locator('#qz-picture').evaluate((img) => {
      const rect = img.getBoundingClientRect();
      return { natural: [img.naturalWidth, img.naturalHeight], ratio: rect.width / rect.height };
    });
    assert.deepEqual(shown.natural, size);
    assert.ok(Math.abs(shown.ratio - size[0] / size[1]) < 0.01, `shown ${shown.ratio}`);
    assert.ok(near(await shownColor(page, ...over), red), 'the stripe is where the region is');
    assert.equal(await hintAt(page, ...over), hint);
    assert.equal(await hintAt(page, ...away), null);
    assert.deepEqual(errors.scriptErrors(), []);
    await context.close();
  });
}
