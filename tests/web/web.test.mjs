// The web build of the client in Debian's Chromium, headless, against the real devserver on free
// loopback ports, which serves the page, its packs and the guest sign-in from its content host's
// plain HTTP port and takes the client's WebSockets on its master and game ports. A desktop at
// 1280 x 720 signs in through the page's host entry points, shows the home screen, and keeps a
// setting saved in the settings screen across a reload; a phone in landscape, by touch alone, goes
// from find game through the server list into a match, walks and turns with the touch stick and
// the look area, and leaves the battle from the touch pause menu. Any page error fails the run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// The desktop build that has the devserver and the content, and the web build.
const native = path.resolve(root, process.env.VOLTRANE_NATIVE_BUILD || 'build');
const web = path.resolve(root, process.env.VOLTRANE_WEB_BUILD || 'build-web', 'bin');

// Chromium as the machine has it: a setting, else the first on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

// The devserver on free ports with ARGS; resolves with its ports once it has printed them.
function startDevserver(args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'voltrane-web-'));
  const proc = spawn(path.join(native, 'bin', 'voltrane-devserver'), [
    '--master-port', '0', '--game-port', '0', '--content-port', '0', '--content-http-port', '0',
    '--data', data, '--content-dir', path.join(native, 'content', 'data'),
    '--map-dir', path.join(native, 'content', 'maps'), '--web-dir', web, '--seconds', '600', ...args,
  ], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stderr.on('data', (d) => { out += d; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the devserver printed no ports:\n' + out)), 20000);
    proc.on('exit', (code) => reject(new Error(`the devserver ended (${code}):\n` + out)));
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /DEVSERVER_PORTS master=(\d+) game=([\d,]+) content=\d+ http=(\d+)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        proc, data, master: +m[1], games: m[2].split(',').map(Number), http: +m[3],
        log: () => out,
        stop() { proc.kill('SIGTERM'); fs.rmSync(data, { recursive: true, force: true }); },
      });
    });
  });
}

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Chromium's sandbox refuses to start as root; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    // No GPU here: WebGL 2 on SwiftShader. Nothing of the browser's own reaches the network.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});
after(async () => { await browser?.close(); });

// A page of its own browser context (its own storage), with every console line kept and every
// page error recorded.
async function openPage(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const lines = [];
  const errors = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('crash', () => errors.push('the page crashed'));
  const client = {
    page, context, lines, errors,
    log: () => lines.join('\n'),
    // Waits until a console line from index FROM on contains TEXT; returns its index.
    async waitLog(text, seconds = 30, from = 0) {
      const until = Date.now() + seconds * 1000;
      for (;;) {
        assert.deepEqual(errors, [], 'page errors');
        const i = lines.findIndex((l, k) => k >= from && l.includes(text));
        if (i >= 0) return i;
        if (Date.now() > until) throw new Error(`no "${text}" within ${seconds} s; the page said:\n` + client.log().slice(-6000));
        await page.waitForTimeout(50);
      }
    },
  };
  return client;
}

// Whether a screenshot of the page is more than one flat colour: pieces of it in a 3 x 3 grid
// come out as the same image only when they all are the same colour.
async function notFlat(page, width, height) {
  const pieces = new Set();
  for (const fx of [0.2, 0.5, 0.8]) {
    for (const fy of [0.2, 0.5, 0.8]) {
      const shot = await page.screenshot({ clip: { x: Math.round(width * fx) - 20, y: Math.round(height * fy) - 20, width: 40, height: 40 } });
      pieces.add(shot.toString('base64'));
    }
  }
  return pieces.size > 1;
}

test('desktop: signs in through the host entry points, shows the home screen, keeps settings across a reload', async () => {
  const server = await startDevserver(['--game-servers', '1']);
  const c = await openPage({ viewport: { width: 1280, height: 720 } });
  try {
    const url = `http://127.0.0.1:${server.http}/?master=${server.master}&set=net.trace=1`;
    await c.page.goto(url);
    await c.waitLog('Main - host entry point Main.cb_get_auth_key', 30);
    await c.waitLog('MasterClient < recv_stats', 30);
    assert.ok(server.log().includes('guest account'), 'the content host made the guest account');
    await c.page.waitForTimeout(500);
    assert.ok(await notFlat(c.page, 1280, 720), 'the home screen shows more than one colour');

    // The settings icon of the top bar, high quality, 60 frames a second, save.
    for (const [x, y] of [[1246, 33], [1194, 250], [1075, 304], [880, 600]]) {
      await c.page.mouse.click(x, y);
      await c.page.waitForTimeout(400);
    }
    const saved = 'quality 2, frame rate 1';
    await c.waitLog(saved, 10);
    await c.page.waitForTimeout(1500);  // written through to the browser's storage
    const reloadedFrom = c.lines.length;
    await c.page.reload();
    await c.waitLog('MasterClient < recv_stats', 30, reloadedFrom);
    const start = c.lines.slice(reloadedFrom).find((l) => l.startsWith('Settings - '));
    assert.ok(start && start.includes(saved), `the reloaded page starts with the saved settings: ${start}`);
    assert.deepEqual(c.errors, []);
  } finally {
    await c.context.close();
    server.stop();
  }
});

// The send_pos reports between console lines FROM and TO: position and heading.
function reports(lines, from, to) {
  const out = [];
  for (const l of lines.slice(from, to)) {
    const m = /send_pos rx=(\S+) ry=\S+ rz=(\S+) lx=\S+ ly=(\S+)/.exec(l);
    if (m) out.push({ x: +m[1], z: +m[2], yaw: +m[3] });
  }
  return out;
}

test('phone: by touch into a match, walks and turns, leaves the battle from the pause menu', async () => {
  const server = await startDevserver(['--game-servers', '1', '--maps', 'map2', '--prep-seconds', '1', '--bots', '0']);
  // A 16:9 phone in landscape at twice the pixels: the client's screen is 1280 x 720, so the
  // places below are the client's pixels halved.
  const c = await openPage({ viewport: { width: 640, height: 360 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const cdp = await c.context.newCDPSession(c.page);
  const finger = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y]) => ({ x: x / 2, y: y / 2, id: 1 })),
  });
  const tap = async (x, y) => {
    await finger('touchStart', [[x, y]]);
    await c.page.waitForTimeout(120);
    await finger('touchEnd', []);
    await c.page.waitForTimeout(200);
  };
  try {
    await c.page.goto(`http://127.0.0.1:${server.http}/?master=${server.master}&set=net.trace=1&set=input.trace=1`);
    await c.waitLog('MasterClient < recv_stats', 40);
    await c.page.waitForTimeout(300);
    let at = c.lines.length;
    await tap(640, 142);  // find game
    await c.waitLog('MasterClient < recv_list', 15, at);
    await tap(400, 179);  // the server's row
    at = c.lines.length;
    await tap(935, 670);  // connect
    await c.waitLog('Map - map2 set up', 40, at);
    at = c.lines.length;
    await tap(406, 362);  // the first class card
    await c.waitLog('Client < recv_spawn', 20, at);
    await c.waitLog('HUD - shown', 20, at);
    await c.page.waitForTimeout(1000);

    // The touch stick (centre at 192, 556): 100 pixels above it walks forward.
    const walkFrom = c.lines.length;
    await finger('touchStart', [[192, 456]]);
    await c.page.waitForTimeout(2000);
    await finger('touchEnd', []);
    const walkTo = c.lines.length;
    const walked = reports(c.lines, walkFrom, walkTo);
    assert.ok(walked.length >= 5, 'position reports while walking:\n' + c.log().slice(-3000));
    const dist = Math.hypot(walked.at(-1).x - walked[0].x, walked.at(-1).z - walked[0].z);
    assert.ok(dist > 1, `walked ${dist} m`);
    await c.page.waitForTimeout(500);

    // The look area: a finger moving right turns right.
    const still = reports(c.lines, walkTo, c.lines.length).at(-1) || walked.at(-1);
    await finger('touchStart', [[900, 300]]);
    for (const x of [960, 1020, 1080]) {
      await c.page.waitForTimeout(100);
      await finger('touchMove', [[x, 300]]);
    }
    await c.page.waitForTimeout(100);
    await finger('touchEnd', []);
    await c.page.waitForTimeout(800);
    const turned = reports(c.lines, walkTo, c.lines.length).at(-1);
    const degrees = (turned.yaw - still.yaw + 360) % 360;
    assert.ok(degrees > 5 && degrees < 180, `turned ${degrees} degrees right`);

    // The menu key (top left) opens the pause menu as the finger goes down; leave battle.
    at = c.lines.length;
    await finger('touchStart', [[40, 40]]);
    await c.waitLog('HUD - escape menu open', 10, at);
    await finger('touchEnd', []);
    await c.page.waitForTimeout(300);
    await tap(640, 480);
    await c.waitLog('GUITop - leave battle', 10, at);
    await c.waitLog('HUD - hidden', 10, at);
    // Back on the home screen: find game answers again.
    at = c.lines.length;
    await c.page.waitForTimeout(500);
    await tap(640, 142);
    await c.waitLog('MasterClient < recv_list', 15, at);
    assert.deepEqual(c.errors, []);
  } finally {
    await c.context.close();
    server.stop();
  }
});

// A page that cannot run the client says so in one message instead of a blank canvas: served
// without the isolation headers, in a browser without WebGL 2, or with its wasm not downloaded.
test('faults: one clear message for missing isolation headers, no WebGL 2, a wasm that does not download', async () => {
  const server = await startDevserver([]);
  const cases = [
    {
      what: 'no isolation headers',
      expect: /isolation headers/,
      async setUp(page) {
        await page.route((url) => url.pathname === '/', async (route) => {
          const r = await route.fetch();
          const headers = { ...r.headers() };
          delete headers['cross-origin-opener-policy'];
          delete headers['cross-origin-embedder-policy'];
          await route.fulfill({ response: r, headers });
        });
      },
    },
    {
      what: 'no WebGL 2',
      expect: /WebGL 2/,
      async setUp(page) {
        await page.addInitScript(() => {
          const get = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
            return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
          };
        });
      },
    },
    {
      what: 'the wasm not downloaded',
      expect: /could not be downloaded/,
      async setUp(page) { await page.route('**/voltrane.wasm', (route) => route.abort()); },
    },
  ];
  try {
    for (const c of cases) {
      const p = await openPage({ viewport: { width: 800, height: 450 } });
      try {
        await c.setUp(p.page);
        await p.page.goto(`http://127.0.0.1:${server.http}/?master=${server.master}`);
        const message = p.page.locator('#message');
        await message.waitFor({ state: 'visible', timeout: 20000 });
        assert.match(await message.textContent(), c.expect, c.what);
        assert.equal(await p.page.locator('#canvas').isVisible(), false, `${c.what}: no canvas`);
      } finally {
        await p.context.close();
      }
    }
  } finally {
    server.stop();
  }
});
