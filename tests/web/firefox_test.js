#!/usr/bin/env node
// The site in headless Firefox (Debian's firefox-esr), driven by puppeteer-core over
// WebDriver BiDi, next to the native quirk as in Chromium: after each key the canvas and
// what the page shows must be the pixels `quirk --display headless --screenshot` leaves
// after the same keys; setup's files must be quirk's bytes and last over a reload.
//
//   NODE_PATH=build-web/browser-test/node_modules node tests/web/firefox_test.js \
//     --site build-web/site --quirk build/app/quirk [--firefox /usr/bin/firefox-esr]
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const kWidth = 320;
const kHeight = 200;
// A wait this long is a wait for a key; the polling loops wait a tick at most.
const kKeyWaitMs = 10000;
// The splash's border band takes new random colours every tick; inside it all stays.
const kInsideSplashBand = [20, 20, 300, 180];

const kSetupSteps = ['', 'x', '{Enter}', '{Enter}', '{Enter}', '{Enter}', '{Enter}', '{Enter}', '{Enter}'];
const kMenuSteps = [['', null], ['x', kInsideSplashBand], ['x', null], ['{Down}', null], ['{Enter}', null],
  ['x', null]];
const kKeyNames = { Enter: 'Enter', Esc: 'Escape', Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft',
  Right: 'ArrowRight' };

function option(name, fallback) {
  const at = process.argv.indexOf('--' + name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

function scriptKeys(script) {
  return Array.from(script.matchAll(/\{(\w+)\}|(.)/g), (m) => (m[1] ? kKeyNames[m[1]] : m[2]));
}

function rgbOfPng(png) {
  const rgb = childProcess.execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'], { input: png, maxBuffer: 1 << 28 });
  const size = childProcess.execFileSync('identify', ['-format', '%w %h', 'png:-'], { input: png });
  const [width, height] = String(size).split(' ').map(Number);
  return { width, height, rgb };
}

function differences(shown, expected, region) {
  const [left, top, right, bottom] = region || [0, 0, kWidth, kHeight];
  let count = 0;
  let first = '';
  for (let y = top; y < bottom; y += 1) {
    for (let x = left; x < right; x += 1) {
      const at = (y * kWidth + x) * 3;
      if (shown[at] !== expected[at] || shown[at + 1] !== expected[at + 1] || shown[at + 2] !== expected[at + 2]) {
        if (count === 0) first = `(${x},${y})`;
        count += 1;
      }
    }
  }
  return { count, first };
}

// The site folder on 127.0.0.1 at a free port.
function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(request.url.split('?')[0]);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(folder, path.normalize(name));
    fs.readFile(file, (error, data) => {
      if (error || !file.startsWith(folder)) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const result = await check();
    if (result.ok) return result;
    if (Date.now() > deadline) throw new Error(`${what}: ${result.why}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

class Native {
  constructor(quirk, work) {
    this.quirk = quirk;
    this.work = work;
    this.runs = 0;
  }

  copy(disk) {
    this.runs += 1;
    const copy = path.join(this.work, `disk-${this.runs}`);
    fs.cpSync(disk, copy, { recursive: true });
    return copy;
  }

  screenshot(disk, keys) {
    const png = path.join(this.work, `native-${this.runs}.png`);
    childProcess.execFileSync(this.quirk, ['--display', 'headless', '--disk', this.copy(disk), '--keys', keys,
      '--screenshot', png]);
    return rgbOfPng(fs.readFileSync(png)).rgb;
  }

  diskAfter(disk, keys) {
    const copy = this.copy(disk);
    childProcess.execFileSync(this.quirk, ['--display', 'headless', '--disk', copy, '--keys', keys, '--exit']);
    return copy;
  }
}

class Run {
  constructor(page, native) {
    this.page = page;
    this.native = native;
  }

  async canvasRgb() {
    const data = await this.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
      return btoa(s);
    });
    return Buffer.from(data, 'base64');
  }

  // What the page shows where the canvas is: the middle of each of the 320x200 pixels.
  async shownRgb() {
    const box = await this.page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    const picture = rgbOfPng(Buffer.from(await this.page.screenshot({ clip: box, encoding: 'binary' })));
    const shown = Buffer.alloc(kWidth * kHeight * 3);
    for (let row = 0; row < kHeight; row += 1) {
      const sy = Math.floor(((row + 0.5) * picture.height) / kHeight);
      for (let column = 0; column < kWidth; column += 1) {
        const sx = Math.floor(((column + 0.5) * picture.width) / kWidth);
        picture.rgb.copy(shown, (row * kWidth + column) * 3, (sy * picture.width + sx) * 3,
          (sy * picture.width + sx) * 3 + 3);
      }
    }
    return { shown, size: `${picture.width}x${picture.height}` };
  }

  async walk(disk, done, steps) {
    for (const [keys, region] of steps) {
      for (const key of scriptKeys(keys)) await this.page.keyboard.press(key);
      done += keys;
      const expected = this.native.screenshot(disk, done);
      const keyWait = region === null;
      await until(`after ${JSON.stringify(done)} the canvas is not quirk's`, async () => {
        const canvas = differences(await this.canvasRgb(), expected, region);
        const state = await this.page.evaluate(() => quirkTest.waiting());
        const waiting = state.waiting && (!keyWait || state.milliseconds > kKeyWaitMs);
        return { ok: canvas.count === 0 && waiting, why: `${canvas.count} pixels differ, first ${canvas.first}` };
      });
      const { shown, size } = await this.shownRgb();
      const page = differences(shown, expected, region);
      if (page.count) {
        throw new Error(`after ${JSON.stringify(done)} the page shows ${page.count} pixels otherwise at ${size}`);
      }
      console.log(`  same pixels after ${JSON.stringify(done || '(start)').padEnd(40)} (shown at ${size})`);
    }
    return done;
  }

  async diskFiles() {
    return this.page.evaluate(() =>
      Object.fromEntries(quirkTest.diskFiles().map((n) => [n, btoa(String.fromCharCode(...Module.FS.readFile('/disk/' + n)))])));
  }
}

function nativeFiles(disk) {
  return Object.fromEntries(fs.readdirSync(disk).sort().map((n) => [n, fs.readFileSync(path.join(disk, n)).toString('base64')]));
}

async function main() {
  const site = path.resolve(option('site', 'build-web/site'));
  const quirk = path.resolve(option('quirk', 'build/app/quirk'));
  const firefox = option('firefox', '/usr/bin/firefox-esr');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quirk-firefox-test-'));
  const native = new Native(quirk, work);
  const started = Date.now();
  const server = await serve(site);
  let browser = null;
  let passed = 0;
  try {
    browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefox, headless: true,
      userDataDir: path.join(work, 'profile'), defaultViewport: { width: 1280, height: 1024 } });
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/?test`);
    await page.waitForFunction('window.quirkTest && quirkTest.load().presents > 0', { timeout: 20000 });
    const run = new Run(page, native);

    const empty = fs.mkdtempSync(path.join(work, 'empty-'));
    await run.walk(empty, '', kSetupSteps.map((k) => [k, null]));
    console.log('ok   setup\'s screens, typed in Firefox, are quirk\'s pixels');
    passed += 1;

    await page.evaluate(() => quirkTest.diskSaved());
    const written = native.diskAfter(empty, kSetupSteps.join(''));
    const expected = JSON.stringify(nativeFiles(written));
    if (JSON.stringify(await run.diskFiles()) !== expected) throw new Error('the disk is not quirk\'s');
    await page.reload();
    await page.waitForFunction('window.quirkTest && quirkTest.load().presents > 0', { timeout: 20000 });
    if (JSON.stringify(await run.diskFiles()) !== expected) throw new Error('after a reload the disk is not quirk\'s');
    console.log('ok   setup.dat and go.bat have quirk\'s bytes and survive a reload');
    passed += 1;

    await run.walk(written, '', kMenuSteps);
    console.log('ok   GO\'s notice, splash, menu and activity are quirk\'s pixels');
    passed += 1;
  } catch (error) {
    console.log(`FAIL ${error.message}`);
    process.exitCode = 1;
  } finally {
    if (browser) {
      const child = browser.process();
      await Promise.race([browser.close(), new Promise((resolve) => setTimeout(resolve, 10000))]).catch(() => {});
      if (child && child.exitCode === null) child.kill('SIGKILL');
    }
    server.closeAllConnections();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`firefox test: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(`${passed} passed, ${process.exitCode ? 1 : 0} failed`);
  // Everything started is ended; the BiDi client's socket alone would keep node up a while.
  process.exit(process.exitCode || 0);
}

main();
