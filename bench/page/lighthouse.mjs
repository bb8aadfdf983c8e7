#!/usr/bin/env node
// Benchmark of the page the editor publishes: the bundled sample and phone-sized photographs
// (12, 24 and 48 MP JPEGs made with ffmpeg) are published with `--publish`, served from
// 127.0.0.1 with compression, and measured with Lighthouse's default mobile run; then the
// 24 MP page is opened as a phone and as a desktop to see which picture file each one fetches.
//
//   node lighthouse.mjs [--editor PATH] [--runs N] [--keep]
//
// Prints the figures beside their goals and marks the misses. Exits 0 whatever the figures,
// 1 when something could not run, 2 on a wrong command line.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { serveFolder } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const CHROMIUM = process.env.CHROME_PATH || '/usr/bin/chromium';
const FFMPEG = '/usr/bin/ffmpeg';
const FFPROBE = '/usr/bin/ffprobe';
// Loopback is the only network here, so nothing may reach out on its own.
const CHROME_FLAGS = [
  '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const PHOTOS = [
  { label: '12 MP', name: 'photo-12mp', width: 4000, height: 3000 },
  { label: '24 MP', name: 'photo-24mp', width: 6000, height: 4000 },
  { label: '48 MP', name: 'photo-48mp', width: 8000, height: 6000 },
];
const DEVICES = [
  { label: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true, goalBytes: 0.8e6 },
  { label: 'desktop', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1, isMobile: false, hasTouch: false, goalBytes: 2e6 },
];

// Something the benchmark needs is missing or broke: reported plainly, exit code 1.
class Fatal extends Error {}

const log = (message) => process.stderr.write(`${message}\n`);

function options() {
  let parsed;
  try {
    parsed = parseArgs({
      options: {
        editor: { type: 'string', default: path.join(here, '../../build/qiv-zarim-editor') },
        runs: { type: 'string', default: '3' },
        keep: { type: 'boolean', default: false },
        help: { type: 'boolean', short: 'h', default: false },
      },
    }).values;
  } catch (error) {
    usage(error.message);
  }
  if (parsed.help) {
    process.stdout.write('node lighthouse.mjs [--editor PATH] [--runs N] [--keep]\n');
    process.exit(0);
  }
  const runs = Number(parsed.runs);
  if (!Number.isInteger(runs) || runs < 1) usage(`--runs wants a whole number from 1 up, not "${parsed.runs}"`);
  return { editor: path.resolve(parsed.editor), runs, keep: parsed.keep };
}

function usage(message) {
  process.stderr.write(`lighthouse.mjs: ${message}\nusage: node lighthouse.mjs [--editor PATH] [--runs N] [--keep]\n`);
  process.exit(2);
}

function needExecutable(file, what, hint) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
  } catch {
    throw new Fatal(`${what} not found at ${file}${hint ? ` (${hint})` : ''}`);
  }
}

async function importPackages() {
  try {
    const [{ default: lighthouse }, chromeLauncher, { chromium }] = await Promise.all([
      import('lighthouse'), import('chrome-launcher'), import('playwright-core'),
    ]);
    return { lighthouse, chromeLauncher, chromium };
  } catch (error) {
    if (error.code === 'ERR_MODULE_NOT_FOUND') throw new Fatal(`${error.message}\nrun "npm ci" in ${here} first`);
    throw error;
  }
}

function run(file, args, what, extra = {}) {
  try {
    return execFileSync(file, args, { stdio: 'pipe', encoding: 'utf8', ...extra });
  } catch (error) {
    const output = `${error.stderr ?? ''}${error.stdout ?? ''}`.trim();
    throw new Fatal(`${what} failed (${error.signal ?? `exit code ${error.status}`})${output ? `:\n${output}` : ''}`);
  }
}

// Photographs with the detail and grain of a phone's: a Mandelbrot close-up scaled to the
// size, with noise, saved at JPEG quality 2 (about 3 bits a pixel).
function makePhotos(tmp) {
  const base = path.join(tmp, 'base.png');
  run(FFMPEG, ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
    'mandelbrot=size=2000x1500:end_pts=1:start_x=-0.745:start_y=0.11:start_scale=0.06:maxiter=500',
    '-frames:v', '1', base], 'ffmpeg (base picture)');
  return PHOTOS.map((photo) => {
    const dir = path.join(tmp, photo.name);
    fs.mkdirSync(dir);
    const file = path.join(dir, `${photo.name}.jpg`);
    const { width: w, height: h } = photo;
    log(`making ${photo.label} photo (${w}×${h})`);
    run(FFMPEG, ['-loglevel', 'error', '-y', '-i', base, '-vf',
      `scale=${w}:${h}:flags=bicubic:force_original_aspect_ratio=increase,crop=${w}:${h},noise=alls=12:allf=u,format=yuvj420p`,
      '-frames:v', '1', '-q:v', '2', file], `ffmpeg (${photo.label} photo)`);
    return { label: photo.label, picture: file };
  });
}

// The bundled sample, copied out of the build folder so publishing writes nothing there.
function copySample(editor, tmp) {
  const from = path.join(path.dirname(editor), 'sample');
  if (!fs.existsSync(path.join(from, 'sample.png'))) throw new Fatal(`sample not found at ${from}/sample.png (the build stages it)`);
  const to = path.join(tmp, 'sample');
  fs.cpSync(from, to, { recursive: true });
  return { label: 'sample', picture: path.join(to, 'sample.png') };
}

function publish(editor, entry) {
  log(`publishing ${entry.label}`);
  run(editor, ['--publish', entry.picture], `publishing ${entry.picture}`, {
    env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' }, timeout: 10 * 60 * 1000,
  });
  const name = path.basename(entry.picture, path.extname(entry.picture));
  const html = path.join(path.dirname(entry.picture), `${name}.html`);
  if (!fs.existsSync(html)) throw new Fatal(`publishing ${entry.picture} wrote no ${html}`);
  const [width, height] = run(FFPROBE, ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
    'stream=width,height', '-of', 'csv=p=0:s=x', entry.picture], 'ffprobe').trim().split('x').map(Number);
  return { ...entry, dir: path.dirname(html), html: path.basename(html), width, height, bytes: fs.statSync(entry.picture).size };
}

// One Lighthouse run in a Chromium of its own with a fresh profile.
async function lighthouseRun(pkgs, url, tmp, state) {
  const userDataDir = fs.mkdtempSync(path.join(tmp, 'chrome-'));
  const chrome = await pkgs.chromeLauncher.launch({
    chromePath: CHROMIUM, chromeFlags: CHROME_FLAGS, userDataDir, handleSIGINT: false, logLevel: 'silent',
  });
  state.chrome = chrome;
  try {
    const result = await pkgs.lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: CATEGORIES });
    const lhr = result?.lhr;
    if (!lhr) throw new Error('Lighthouse gave no report');
    if (lhr.runtimeError) throw new Error(`${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
    return lhr;
  } finally {
    state.chrome = null;
    await chrome.kill();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
}

function figuresOf(lhr) {
  const score = (id) => lhr.categories[id]?.score ?? null;
  const numeric = (id) => lhr.audits[id]?.numericValue ?? null;
  const requests = lhr.audits['network-requests']?.details?.items ?? [];
  const lcp = numeric('largest-contentful-paint');
  return {
    performance: score('performance'),
    lcp: lcp === null ? null : lcp / 1000,
    cls: numeric('cumulative-layout-shift'),
    accessibility: score('accessibility'),
    bestPractices: score('best-practices'),
    seo: score('seo'),
    totalBytes: numeric('total-byte-weight'),
    imageBytes: requests
      .filter((r) => r.resourceType === 'Image' || String(r.mimeType).startsWith('image/'))
      .reduce((sum, r) => sum + (r.transferSize ?? 0), 0),
  };
}

// Median of each figure on its own, over the runs that gave it.
function medians(runs) {
  const out = {};
  for (const key of Object.keys(runs[0])) {
    const values = runs.map((r) => r[key]).filter((v) => typeof v === 'number').sort((a, b) => a - b);
    const mid = Math.floor(values.length / 2);
    out[key] = values.length === 0 ? null : values.length % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  }
  return out;
}

// The 24 MP page as a phone and as a desktop open it: which file the picture comes from, the
// bytes of every image response, and the layout shift while loading.
async function pictureChoice(pkgs, url) {
  const browser = await pkgs.chromium.launch({ executablePath: CHROMIUM, args: CHROME_FLAGS });
  try {
    const results = [];
    for (const device of DEVICES) {
      const { label, goalBytes, ...contextOptions } = device;
      const context = await browser.newContext(contextOptions);
      await context.addInitScript(() => {
        window.__qzShift = 0;
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.__qzShift += entry.value;
        }).observe({ type: 'layout-shift', buffered: true });
      });
      const page = await context.newPage();
      const images = [];
      page.on('requestfinished', (request) => images.push((async () => {
        const response = await request.response();
        const headers = response ? await response.allHeaders() : {};
        if (!(headers['content-type'] ?? '').startsWith('image/')) return null;
        const { responseBodySize } = await request.sizes();
        return { url: request.url(), bytes: responseBodySize || Number(headers['content-length'] ?? 0) };
      })()));
      await page.goto(url, { waitUntil: 'load', timeout: 120000 });
      const ready = await page.waitForFunction(() => performance.getEntriesByName('qiv-zarim-ready').length > 0, null, { timeout: 30000 })
        .then(() => true, () => false);
      const shown = await page.evaluate(async () => {
        const img = document.querySelector('#qz-picture') ?? document.querySelector('img');
        if (!img) return null;
        await img.decode().catch(() => {});
        return { src: img.currentSrc, css: [img.clientWidth, img.clientHeight], dpr: devicePixelRatio };
      });
      await page.waitForTimeout(500); // late shifts and responses
      const shift = await page.evaluate(() => window.__qzShift);
      const fetched = (await Promise.all(images)).filter(Boolean);
      results.push({ device, ready, shown, shift, fetched, bytes: fetched.reduce((sum, f) => sum + f.bytes, 0) });
      await context.close();
    }
    return { version: browser.version(), results };
  } finally {
    await browser.close();
  }
}

// Formatting.
const pad = (text, width) => String(text).padEnd(width);
const miss = (text, missed) => (missed ? `${text} MISS` : text);

function bytes(n) {
  if (n === null) return 'n/a';
  if (n >= 1e6) return `${(n / 1e6).toFixed(2)} MB`;
  if (n >= 1e3) return `${(n / 1e3).toFixed(1)} kB`;
  return `${n} B`;
}

function scoreCell(value, goal) {
  return value === null ? 'n/a MISS' : miss(value.toFixed(2), value < goal);
}

function relativeName(src, pageUrl) {
  if (!src) return '(none)';
  const base = new URL('.', pageUrl).pathname;
  const file = decodeURIComponent(new URL(src).pathname);
  return file.startsWith(base) ? file.slice(base.length) : file;
}

const COLUMNS = [['page', 8], ['picture', 24], ['perf', 10], ['LCP', 12], ['CLS', 11], ['a11y', 10], ['best', 10], ['SEO', 10], ['total', 11], ['images', 10]];

function row(cells) {
  return cells.map((cell, i) => pad(cell, COLUMNS[i][1])).join(' ').trimEnd();
}

function lighthouseLine(page, f) {
  return row([
    page.label,
    `${bytes(page.bytes)} ${page.width}×${page.height}`,
    scoreCell(f.performance, 0.98),
    f.lcp === null ? 'n/a MISS' : miss(`${f.lcp.toFixed(1)} s`, f.lcp > 2.0),
    f.cls === null ? 'n/a MISS' : miss(f.cls.toFixed(3), f.cls > 0),
    scoreCell(f.accessibility, 1),
    scoreCell(f.bestPractices, 1),
    scoreCell(f.seo, 1),
    bytes(f.totalBytes),
    bytes(f.imageBytes),
  ]);
}

async function main() {
  const opts = options();
  needExecutable(CHROMIUM, 'Chromium', 'apt-get install chromium, or set CHROME_PATH');
  needExecutable(FFMPEG, 'ffmpeg', 'apt-get install ffmpeg');
  needExecutable(FFPROBE, 'ffprobe', 'apt-get install ffmpeg');
  needExecutable(opts.editor, 'editor', 'build it, or give --editor PATH');
  process.env.CHROME_PATH = CHROMIUM;
  const pkgs = await importPackages();

  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-bench-page-'));
  const state = { chrome: null };
  process.on('exit', () => {
    if (opts.keep) log(`kept ${tmp}`);
    else fs.rmSync(tmp, { recursive: true, force: true });
  });
  process.on('SIGINT', async () => {
    await state.chrome?.kill();
    process.exit(130);
  });

  const pages = [copySample(opts.editor, tmp), ...makePhotos(tmp)].map((entry) => publish(opts.editor, entry));

  let failed = false;
  const lines = [];
  let firstReport = null;
  for (const page of pages) {
    const server = await serveFolder(page.dir);
    const url = server.url(page.html);
    try {
      const runs = [];
      for (let i = 1; i <= opts.runs; i++) {
        log(`Lighthouse ${page.label}, run ${i} of ${opts.runs}`);
        const lhr = await lighthouseRun(pkgs, url, tmp, state);
        firstReport ??= lhr;
        for (const warning of lhr.runWarnings ?? []) log(`  warning: ${warning}`);
        runs.push(figuresOf(lhr));
      }
      const figures = medians(runs);
      lines.push(lighthouseLine(page, figures) + (figures.imageBytes ? '' : '  (no picture was fetched)'));
    } catch (error) {
      failed = true;
      lines.push(`${pad(page.label, 8)} could not run: ${error.message}`);
    } finally {
      await server.close();
    }
  }

  const big = pages.find((p) => p.label === '24 MP');
  const server = await serveFolder(big.dir);
  const bigUrl = server.url(big.html);
  let choice = null;
  try {
    log('phone and desktop on the 24 MP page');
    choice = await pictureChoice(pkgs, bigUrl);
  } catch (error) {
    failed = true;
    choice = { error: error.message };
  } finally {
    await server.close();
  }

  const out = [];
  const chrome = choice.version ? `Chromium ${choice.version}` : 'Chromium';
  out.push(`Lighthouse ${firstReport?.lighthouseVersion ?? '?'} on ${chrome}: default mobile run (Moto G Power, simulated throttling), median of ${opts.runs} run${opts.runs > 1 ? 's' : ''} per figure`);
  out.push(row(COLUMNS.map(([name]) => name)));
  out.push(row(['goal', '', '≥ 0.98', '≤ 2.0 s', '0', '1.00', '1.00', '1.00']));
  out.push(...lines);
  out.push('');
  if (choice.error) {
    out.push(`Picture on the 24 MP page: could not run: ${choice.error}`);
  } else {
    out.push(`Picture on the 24 MP page (${big.width}×${big.height}, ${bytes(big.bytes)}) through playwright-core:`);
    for (const r of choice.results) {
      const { viewport, deviceScaleFactor } = r.device;
      const device = r.shown?.css.map((n) => Math.round(n * r.shown.dpr)).join('×');
      const chosen = r.shown ? `${relativeName(r.shown.src, bigUrl)} (shown at ${r.shown.css.join('×')} CSS px, ${device} device px)` : 'no <img> on the page';
      out.push([
        pad(r.device.label, 8),
        pad(`${viewport.width}×${viewport.height} @${deviceScaleFactor}x`, 14),
        pad(`image bytes ${miss(bytes(r.bytes), r.bytes > r.device.goalBytes)} (≤ ${bytes(r.device.goalBytes)})`, 36),
        pad(`layout shift ${miss(r.shift.toFixed(3), r.shift > 0)}`, 24),
        `chosen ${chosen}${r.ready ? '' : ' — the page script never marked itself ready'}`,
      ].join(' '));
    }
  }
  process.stdout.write(`${out.join('\n')}\n`);
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (error) => {
  process.stderr.write(`lighthouse.mjs: ${error instanceof Fatal ? error.message : error.stack}\n`);
  process.exit(1);
});
