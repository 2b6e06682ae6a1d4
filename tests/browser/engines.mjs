// engines.mjs: one small driver interface over the three browser engines
// the page is tested in, so that each test is written once:
//   chromium  Debian's chromium through puppeteer-core (DevTools protocol),
//   firefox   Debian's firefox-esr through puppeteer-core (WebDriver BiDi),
//   webkit    the MiniBrowser of Debian's libwebkit2gtk-4.1 through
//             WebKitWebDriver (W3C WebDriver) and selenium-webdriver, on the
//             X server of $DISPLAY (tests/x11/with-xvfb).
// launch(engine, options) gives a Browser; browser.open(url, device,
// colorScheme) gives a Page with the same methods in every engine. What an
// engine cannot do is named by `lacks`, so a test can say why it skips.
//
// Each page runs a small recorder of its own (RECORDER): the key commands
// and other fetches the page makes, with their answers' statuses, and the
// security-policy violations, page errors and console errors it meets. The
// puppeteer engines install it before the page's script runs; WebDriver has
// no such hook, so in WebKit it starts once the page has loaded.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const outDir = process.env.TAVRELIN_BROWSER_OUT;
const require = createRequire(path.join(outDir, 'node_modules', 'x.js'));

export const allEngines = ['chromium', 'firefox', 'webkit'];
// TAVRELIN_ENGINES picks some of them ("chromium webkit"); all by default.
export const engines = (process.env.TAVRELIN_ENGINES || allEngines.join(' ')).split(/[\s,]+/).filter(Boolean);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function onPath(names, variable) {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  throw new Error(`none of ${names.join(', ')} on the PATH (set ${variable})`);
}

// What each engine's driver cannot do; a test that needs one of these skips
// there, or leaves that part out, and says which in one line. (No engine but
// Chromium and Firefox reports a request's headers: requestHeaders gives
// null there.)
const lacking = {
  chromium: {},
  firefox: {
    accessibilityTree: 'the accessibility tree is read through the DevTools protocol, which Firefox does not speak',
  },
  webkit: {
    accessibilityTree: 'the accessibility tree is read through the DevTools protocol, which WebKitWebDriver does not speak',
    hostRules: "WebKitGTK resolves names only through the system, whose hosts file this run could not replace",
    loadProblems: 'WebDriver has no hook before the page loads, so problems are recorded from the end of loading on',
  },
};

// lacks(engine, facility): why the engine cannot do it, or null.
export function lacks(engine, facility) {
  return lacking[engine][facility] || null;
}

// WebKit finds the rebinding name through the system's resolver: it can
// when the run's own hosts file (tests/browser/run) names it.
export async function systemResolves(name, address) {
  const dns = await import('node:dns/promises');
  try {
    return (await dns.lookup(name, { family: 4 })).address === address;
  } catch {
    return false;
  }
}

// The in-page recorder. It wraps fetch, and listens for policy violations,
// errors and console errors and warnings.
const RECORDER = `(() => {
  if (window.__recorder) return;
  const r = (window.__recorder = { requests: [], problems: [] });
  const realFetch = window.fetch;
  window.fetch = function (input, init) {
    const url = new URL(typeof input === 'string' ? input : input.url, location.href);
    const entry = { method: (init && init.method) || 'GET', path: url.pathname, body: (init && init.body) || '', status: 0 };
    r.requests.push(entry);
    return realFetch.apply(this, arguments).then((res) => {
      entry.status = res.status;
      return res;
    });
  };
  document.addEventListener('securitypolicyviolation', (e) =>
    r.problems.push('policy violation: ' + e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile + ':' + e.lineNumber));
  window.addEventListener('error', (e) => r.problems.push('page error: ' + e.message));
  window.addEventListener('unhandledrejection', (e) => r.problems.push('page error: ' + e.reason));
  for (const kind of ['error', 'warn']) {
    const real = console[kind];
    console[kind] = function () {
      r.problems.push('console ' + kind + ': ' + Array.from(arguments).join(' '));
      return real.apply(this, arguments);
    };
  }
})();`;

// The page's side of the driver: finding an element's box after scrolling
// it into view.
function boxOf(selector, nth) {
  const el = document.querySelectorAll(selector)[nth];
  if (!el) return null;
  el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const r = el.getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}

// Page: what every engine offers a test. Subclasses fill in the rest.
class Page {
  constructor(engine, device) {
    this.engine = engine;
    this.device = device;
    this.touch = Boolean(device.hasTouch);
  }

  // box: the element's box in the window, scrolled into view first.
  async box(selector, nth = 0) {
    const b = await this.eval(boxOf, selector, nth);
    if (!b) throw new Error(`no element ${selector} #${nth}`);
    return b;
  }

  async centre(selector, nth = 0) {
    const b = await this.box(selector, nth);
    return { x: b.x + b.width / 2, y: b.y + b.height / 2, box: b };
  }

  // tap: a finger on a touch device, a mouse click elsewhere.
  async tap(selector, nth = 0) {
    const { x, y } = await this.centre(selector, nth);
    const p = this.pointer(this.touch ? 'touch' : 'mouse');
    await p.down(x, y);
    await p.up();
  }

  async click(selector, nth = 0) {
    const { x, y } = await this.centre(selector, nth);
    const p = this.pointer('mouse');
    await p.down(x, y);
    await p.up();
  }

  async text(selector) {
    return this.eval((s) => document.querySelector(s)?.textContent ?? null, selector);
  }

  async visible(selector) {
    return this.eval((s) => {
      const el = document.querySelector(s);
      return Boolean(el && el.getClientRects().length && getComputedStyle(el).visibility !== 'hidden');
    }, selector);
  }

  async attr(selector, name, nth = 0) {
    return this.eval((s, a, i) => document.querySelectorAll(s)[i]?.getAttribute(a) ?? null, selector, name, nth);
  }

  async count(selector) {
    return this.eval((s) => document.querySelectorAll(s).length, selector);
  }

  async focus(selector) {
    await this.eval((s) => document.querySelector(s).focus(), selector);
  }

  // requests: the page's fetches so far, as "METHOD path body".
  async requests() {
    const got = await this.eval(() => (window.__recorder ? window.__recorder.requests : []));
    return got.map((r) => `${r.method} ${r.path} ${r.body}`);
  }

  // lastRequest: the last fetch of `pathname`, with its answer's status.
  async lastRequest(pathname) {
    const got = await this.eval(() => (window.__recorder ? window.__recorder.requests : []));
    return got.filter((r) => r.path === pathname).pop() || null;
  }

  // allProblems: errors, console errors and warnings, policy violations and
  // failed loads seen so far.
  async allProblems() {
    const inPage = await this.eval(() => (window.__recorder ? window.__recorder.problems : [])).catch(() => []);
    return [...this.problems, ...inPage];
  }

  // settled waits until what the page last changed has been painted.
  async settled() {
    await this.eval(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
  }

  // screenshot saves what the window shows as a PNG file.
  async screenshot(file) {
    await this.settled();
    await this.capture(file);
  }

  // skewClock moves the page's clock (Date.now) `ms` ahead of real time.
  async skewClock(ms) {
    await this.eval((skew) => {
      if (!window.__realNow) {
        window.__realNow = Date.now.bind(Date);
        Date.now = () => window.__realNow() + window.__skew;
      }
      window.__skew = skew;
    }, ms);
  }
}

// ---- Chromium and Firefox through puppeteer-core.

class PuppeteerPage extends Page {
  constructor(engine, device, page, context) {
    super(engine, device);
    this.page = page;
    this.context = context;
    this.problems = [];
    this.headers = [];
    page.on('pageerror', (e) => this.problems.push(`page error: ${e.message}`));
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') {
        this.problems.push(`console ${m.type()}: ${m.text()}`);
      }
    });
    page.on('request', (r) => this.headers.push({ path: new URL(r.url()).pathname, headers: r.headers() }));
    page.on('response', (r) => {
      if (r.status() >= 400 && !new URL(r.url()).pathname.startsWith('/api')) {
        this.problems.push(`${r.status()} for ${r.url()}`);
      }
    });
  }

  async goto(url) {
    const res = await this.page.goto(url, { waitUntil: 'load' });
    return res ? res.status() : 0;
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load' });
  }

  eval(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  // requestHeaders: the headers of the last request for `pathname`, as
  // the browser reports them.
  async requestHeaders(pathname) {
    return this.headers.filter((h) => h.path === pathname).pop()?.headers || null;
  }

  pointer(kind) {
    const page = this.page;
    if (kind === 'touch') {
      return {
        down: (x, y) => page.touchscreen.touchStart(x, y),
        move: (x, y) => page.touchscreen.touchMove(x, y),
        up: () => page.touchscreen.touchEnd(),
      };
    }
    return {
      down: async (x, y) => {
        await page.mouse.move(x, y);
        await page.mouse.down();
      },
      move: (x, y) => page.mouse.move(x, y),
      up: () => page.mouse.up(),
    };
  }

  type(text) {
    return this.page.keyboard.type(text);
  }

  press(key) {
    return this.page.keyboard.press(key);
  }

  capture(file) {
    return this.page.screenshot({ path: file });
  }

  async close() {
    await this.context.close();
  }
}

class PuppeteerBrowser {
  constructor(engine, options) {
    this.engine = engine;
    this.options = options;
    this.browsers = new Map(); // colour scheme -> browser (Firefox) or 'any' -> browser
  }

  async browserFor(colorScheme) {
    const puppeteer = require('puppeteer-core');
    const key = this.engine === 'firefox' ? colorScheme : 'any';
    if (this.browsers.has(key)) return this.browsers.get(key);
    let browser;
    if (this.engine === 'chromium') {
      const root = process.getuid && process.getuid() === 0;
      const args = [...(root ? ['--no-sandbox'] : [])];
      if (this.options.rebind) args.push(`--host-resolver-rules=MAP ${this.options.rebind.name} ${this.options.rebind.to}`);
      browser = await puppeteer.launch({ executablePath: onPath(['chromium', 'chromium-browser'], 'CHROMIUM'), headless: true, args });
    } else {
      // Firefox's colour scheme is a setting of the whole browser, so each
      // scheme has a browser of its own.
      const prefs = { 'layout.css.prefers-color-scheme.content-override': colorScheme === 'dark' ? 0 : 1 };
      // Names listed here resolve to the loopback address.
      if (this.options.rebind) prefs['network.dns.localDomains'] = this.options.rebind.name;
      browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: onPath(['firefox-esr', 'firefox'], 'FIREFOX'),
        headless: true,
        extraPrefsFirefox: prefs,
      });
    }
    this.browsers.set(key, browser);
    return browser;
  }

  async open(url, device, colorScheme = 'light') {
    const browser = await this.browserFor(colorScheme);
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({
      width: device.viewport.width,
      height: device.viewport.height,
      deviceScaleFactor: device.deviceScaleFactor || 1,
      isMobile: Boolean(device.isMobile),
      hasTouch: Boolean(device.hasTouch),
    });
    if (this.engine === 'chromium') await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colorScheme }]);
    await page.evaluateOnNewDocument(RECORDER);
    const p = new PuppeteerPage(this.engine, device, page, context);
    p.status = url ? await p.goto(url) : 0;
    return p;
  }

  // cdp: a DevTools protocol session of the page (Chromium only).
  static cdp(p) {
    return p.page.createCDPSession();
  }

  async close() {
    for (const b of this.browsers.values()) await b.close().catch(() => {});
  }
}

// ---- WebKit through WebKitWebDriver and selenium-webdriver.

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// MiniBrowser's tool bar is as wide as its buttons and address field, wider
// than a small phone; a GTK style sheet of its own shrinks those, so that
// the window can be as narrow as any phone.
const GTK_CSS = '* { min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; font-size: 1px; -gtk-icon-transform: scale(0.1); }\n';

class WebDriverPage extends Page {
  constructor(device, session) {
    super('webkit', device);
    this.session = session;
    this.driver = session.driver;
    this.problems = [];
  }

  async goto(url) {
    await this.driver.get(url);
    await this.driver.executeScript(RECORDER);
    return 0;
  }

  async reload() {
    await this.driver.navigate().refresh();
    await this.driver.executeScript(RECORDER);
  }

  async eval(fn, ...args) {
    const got = await this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const args = Array.prototype.slice.call(arguments, 0, -1);
       Promise.resolve().then(() => (${fn}).apply(null, args)).then(
         (v) => done({ ok: v === undefined ? null : v }),
         (e) => done({ error: String(e && e.stack || e) }));`,
      ...args
    );
    if (got && 'error' in got) throw new Error(got.error);
    return got ? got.ok : null;
  }

  async requestHeaders() {
    return null;
  }

  async actions(list) {
    const { Command, Name } = require('selenium-webdriver/lib/command');
    await this.driver.execute(new Command(Name.ACTIONS).setParameter('actions', list));
  }

  pointer(kind) {
    const id = kind === 'touch' ? 'finger' : 'mouse';
    const act = (steps) =>
      this.actions([{ type: 'pointer', id, parameters: { pointerType: kind }, actions: steps }]);
    let at = { x: 0, y: 0 };
    const move = (x, y) => {
      at = { x: Math.round(x), y: Math.round(y) };
      return { type: 'pointerMove', duration: 0, origin: 'viewport', x: at.x, y: at.y };
    };
    return {
      down: (x, y) => act([move(x, y), { type: 'pointerDown', button: 0 }]),
      move: (x, y) => act([move(x, y)]),
      up: () => act([{ type: 'pointerUp', button: 0 }]),
    };
  }

  async type(text) {
    const el = await this.driver.switchTo().activeElement();
    await el.sendKeys(text);
  }

  async press(key) {
    const { Key } = require('selenium-webdriver');
    const keys = { Backspace: Key.BACK_SPACE, Enter: Key.ENTER, ArrowRight: Key.ARROW_RIGHT, ArrowLeft: Key.ARROW_LEFT };
    const k = keys[key];
    if (!k) throw new Error(`no WebDriver key for ${key}`);
    await this.actions([{ type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }] }]);
  }

  async capture(file) {
    writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), 'base64'));
  }

  async close() {
    this.session.busy = false;
  }
}

// WebDriverSession: one MiniBrowser, light or dark, reused page after page
// (its storage cleared between them).
class WebDriverSession {
  static async start(colorScheme) {
    const { Builder } = require('selenium-webdriver');
    const s = new WebDriverSession();
    s.dir = mkdtempSync(path.join(os.tmpdir(), 'tavrelin-webkit-'));
    mkdirSync(path.join(s.dir, 'gtk-3.0'));
    writeFileSync(path.join(s.dir, 'gtk-3.0', 'gtk.css'), GTK_CSS);
    const port = await freePort();
    s.server = spawn(onPath(['WebKitWebDriver'], 'WEBKIT_WEBDRIVER'), [`--port=${port}`, '--host=127.0.0.1'], {
      stdio: 'ignore',
      env: { ...process.env, XDG_CONFIG_HOME: s.dir },
    });
    const address = `http://127.0.0.1:${port}`;
    const miniBrowser = process.env.WEBKIT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
    const args = ['--automation', ...(colorScheme === 'dark' ? ['--dark-mode'] : [])];
    let lastError;
    for (let i = 0; i < 50; i++) {
      try {
        s.driver = await new Builder()
          .usingServer(address)
          .withCapabilities({ browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { binary: miniBrowser, args } })
          .build();
        break;
      } catch (e) {
        lastError = e;
        await sleep(100);
      }
    }
    if (!s.driver) throw new Error(`WebKitWebDriver did not start: ${lastError}`);
    s.chrome = null;
    return s;
  }

  // resize makes the page's window exactly `width` x `height`.
  async resize(width, height) {
    const window = this.driver.manage().window();
    if (!this.chrome) {
      await window.setRect({ width: 800, height: 800 });
      const [w, h] = await this.driver.executeScript('return [innerWidth, innerHeight]');
      this.chrome = { width: 800 - w, height: 800 - h };
    }
    await window.setRect({ width: width + this.chrome.width, height: height + this.chrome.height });
  }

  async close() {
    await this.driver.quit().catch(() => {});
    this.server.kill();
    rmSync(this.dir, { recursive: true, force: true });
  }
}

class WebDriverBrowser {
  constructor() {
    this.engine = 'webkit';
    this.sessions = new Map();
  }

  async open(url, device, colorScheme = 'light') {
    let s = this.sessions.get(colorScheme);
    if (!s) {
      s = await WebDriverSession.start(colorScheme);
      this.sessions.set(colorScheme, s);
    }
    if (s.busy) throw new Error('one WebKit page at a time per colour scheme');
    s.busy = true;
    await s.resize(device.viewport.width, device.viewport.height);
    const p = new WebDriverPage(device, s);
    if (url) {
      // A page of its own, as a new browser context would give: nothing
      // stored by the page before.
      await s.driver.get(url);
      await s.driver.executeScript('localStorage.clear(); sessionStorage.clear();');
      const size = await s.driver.executeScript('return [innerWidth, innerHeight]');
      if (size[0] !== device.viewport.width || size[1] !== device.viewport.height) {
        throw new Error(`WebKit window is ${size.join('x')}, not ${device.viewport.width}x${device.viewport.height}`);
      }
      p.status = await p.goto(url);
    }
    return p;
  }

  async close() {
    for (const s of this.sessions.values()) await s.close();
  }
}

// launch starts an engine. options.rebind {name, to}: the browser resolves
// host `name` to address `to` (where the engine can).
export async function launch(engine, options = {}) {
  if (engine === 'webkit') return new WebDriverBrowser();
  return new PuppeteerBrowser(engine, options);
}

export const cdp = PuppeteerBrowser.cdp;
