// harness.mjs: what the browser tests share. Starts the real program (the
// build with the trace keyboard, which writes each key event as a line on
// standard error), opens the page in each browser engine (engines.mjs), and knows the key
// table's names (from its source) and the trace lines each key gives (from
// the program itself). The tests run inside a private network namespace
// (tests/e2e/netns-run), where the program finds the address 10.0.0.5.
import { spawn } from 'node:child_process';
import { readFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';

export const source = process.env.TAVRELIN_SOURCE;
export const program = process.env.TAVRELIN_PROGRAM;
export const outDir = process.env.TAVRELIN_BROWSER_OUT;
export { engines, launch, lacks, systemResolves, cdp } from './engines.mjs';

export const UNREACHABLE =
  'Cannot reach the PC. Is Tavrelin running, and is this phone on the same network?';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// until polls `check` every 25 ms until it returns a true value or `ms`
// pass; it returns the value (or the last false one).
export async function until(check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v || Date.now() > end) return v;
    await sleep(25);
  }
}

// keyTableNames: the names of the key table, read from its source.
export function keyTableNames() {
  const text = readFileSync(path.join(source, 'src/keys/key_table.cpp'), 'utf8');
  return [...text.matchAll(/\{"(VK_[A-Z0-9_]+)", 0x[0-9A-F]+\}/g)].map((m) => m[1]);
}

// Server is one run of the program on `port`; `lines` collects its
// standard error, line by line.
export class Server {
  constructor(port) {
    this.port = port;
    this.lines = [];
  }

  async start() {
    const child = spawn(program, ['-port', String(this.port), '-static-path', path.join(source, 'static')], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.child = child;
    let partial = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      const parts = (partial + chunk).split('\n');
      partial = parts.pop();
      this.lines.push(...parts);
    });
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => (out += chunk));
    const started = await until(() => /Server started at (\S+)/.exec(out), 5000);
    if (!started) throw new Error(`the program did not start: ${out} ${this.lines.join('\n')}`);
    this.url = started[1] + '/';
    return this;
  }

  stop(signal = 'SIGKILL') {
    const child = this.child;
    if (!child || child.exitCode !== null) return Promise.resolve();
    return new Promise((resolve) => {
      child.once('exit', resolve);
      child.kill(signal);
    });
  }

  signal(name) {
    this.child.kill(name);
  }

  // waitLines waits until standard error holds `count` lines.
  async waitLines(count, ms = 2000) {
    await until(() => this.lines.length >= count, ms);
    return this.lines.length;
  }

  // tap sends a key command directly, the way the page does.
  async tap(key) {
    const res = await fetch(this.url + 'api', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ key }),
    });
    return res.status;
  }

  // traces returns, for each name, the two lines its key command leaves.
  async traces(names) {
    const map = new Map();
    for (const name of names) {
      const before = this.lines.length;
      const status = await this.tap(name);
      if (status !== 200) throw new Error(`${name}: status ${status}`);
      await this.waitLines(before + 2);
      map.set(name, this.lines.slice(before, before + 2));
    }
    return map;
  }
}

// Each test file is a process of its own with a range of ports; a port that
// another program holds is skipped.
let nextPort = 20000 + (process.pid % 400) * 100;
export async function startServer() {
  for (let tries = 0; ; tries++) {
    try {
      return await new Server(nextPort++).start();
    } catch (e) {
      if (tries >= 20 || !/address already in use/.test(e.message)) throw e;
    }
  }
}

// Devices the page must serve well.
export const devices = {
  phone: { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  small: { viewport: { width: 320, height: 568 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  landscape: { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  tablet: { viewport: { width: 820, height: 1180 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  desktop: { viewport: { width: 1366, height: 768 } },
};

// Phones the status line is measured on, besides the small one above.
export const phones = {
  small: devices.small,
  medium: { viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  large: { viewport: { width: 412, height: 915 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
};

// showView taps (on a touch device) or clicks the tab of view `name`.
export async function showView(page, name) {
  await page.tap(`#tab-${name}`);
  const shown = await until(() => page.eval((n) => !document.getElementById(`view-${n}`).hidden, name), 2000);
  if (!shown) throw new Error(`view ${name} did not show`);
}

// openMore opens the Keys view's section of further keys, if it is closed.
export async function openMore(page) {
  if ((await page.attr('#more-toggle', 'aria-expanded')) !== 'true') await page.tap('#more-toggle');
}

export const views = ['media', 'navigate', 'presentation', 'keys'];

export function screenshotPath(engine, name) {
  const dir = path.join(outDir, 'screenshots', engine);
  mkdirSync(dir, { recursive: true });
  return path.join(dir, `${name}.png`);
}
