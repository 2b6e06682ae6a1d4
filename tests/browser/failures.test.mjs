// The page is honest about failure: the server's own message for a command
// it refuses, a banner soon after a tap when the server is gone, the banner
// cleared without a tap once the server is back (found by asking for a
// static file, never by an empty key command), no burst of late taps from
// a server that hung for a while, and a banner that moves no control and
// lets taps through to the keys under it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, Server, startServer, openPage, showView, views, devices, sleep, until, UNREACHABLE, screenshotPath } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const bannerText = (page) => page.locator('#banner').textContent();
const play = (page) => page.locator('#view-media [data-key="VK_MEDIA_PLAY_PAUSE"]');

test('a refused key command shows the server message until a tap succeeds', async () => {
  const server = await startServer();
  const p = await openPage(browser, server, devices.phone);
  try {
    // The page as a later key table might leave it: a key this program lacks.
    await p.page.evaluate(() => (document.querySelector('[data-key="VK_MEDIA_STOP"]').dataset.key = 'VK_NOPE'));
    await p.page.locator('[data-key="VK_NOPE"]').tap();
    assert.equal(await until(() => bannerText(p.page), 2000), 'unsupported key "VK_NOPE"');
    assert.ok(await p.page.locator('#banner').isVisible());
    await play(p.page).tap();
    assert.equal(await until(async () => (await bannerText(p.page)) === '', 2000), true);
    assert.equal(await p.page.locator('#banner').isVisible(), false);
  } finally {
    await p.close();
    await server.stop();
  }
});

test('server stopped: banner soon after a tap; started again: banner gone with no tap', async () => {
  const server = await startServer();
  const p = await openPage(browser, server, devices.phone);
  try {
    await server.stop();
    const tapped = Date.now();
    await play(p.page).tap();
    assert.equal(await until(async () => (await bannerText(p.page)) === UNREACHABLE, 2500), true, 'no banner');
    console.log(`banner ${Date.now() - tapped} ms after the tap`);
    const apiBefore = p.requests.filter((r) => r.includes('/api')).length;
    await sleep(1000);
    const again = new Server(server.port);
    await until(() => again.start().then(() => true, () => false), 5000);
    const restarted = Date.now();
    const cleared = await until(async () => (await bannerText(p.page)) === '', 10000);
    assert.equal(cleared, true, 'the banner stayed');
    console.log(`banner gone ${Date.now() - restarted} ms after the restart`);
    assert.equal(p.requests.filter((r) => r.includes('/api')).length, apiBefore, 'a key command while failing');
    assert.ok(p.requests.some((r) => r.startsWith('GET /static/')), 'no check of a static file');
    assert.equal(again.lines.length, 0, 'keys pressed with no tap');
    // And taps work again.
    await play(p.page).tap();
    await again.waitLines(2);
    assert.equal(again.lines.length, 2);
    await again.stop();
  } finally {
    await p.close();
  }
});

test('server frozen while three taps are made: at most one arrives when it resumes', async () => {
  const server = await startServer();
  const p = await openPage(browser, server, devices.phone);
  try {
    await play(p.page).tap();
    await server.waitLines(2);
    server.signal('SIGSTOP');
    const from = server.lines.length;
    // One tap while the first is still out, one after it has timed out.
    for (const wait of [0, 500, 2200]) {
      await sleep(wait);
      await play(p.page).tap();
    }
    assert.equal(await until(async () => (await bannerText(p.page)) === UNREACHABLE, 2500), true, 'no banner');
    await sleep(1000);
    server.signal('SIGCONT');
    await sleep(3000);
    const arrived = (server.lines.length - from) / 2;
    console.log(`${arrived} of 3 taps arrived after the server resumed`);
    assert.ok(arrived <= 1, `${arrived} key commands arrived late`);
    // The page finds the server again by itself, and taps work.
    assert.equal(await until(async () => (await bannerText(p.page)) === '', 6000), true, 'the banner stayed');
    const now = server.lines.length;
    await play(p.page).tap();
    await server.waitLines(now + 2);
    assert.equal(server.lines.length, now + 2);
    assert.deepEqual(
      (await p.allProblems()).filter((m) => !/Failed to load resource|ERR_/.test(m)),
      []
    );
  } finally {
    await p.close();
    await server.stop();
  }
});

test('a tap waits briefly behind a slow command, but is dropped rather than sent late', async () => {
  const cases = [
    // How long the server stalls with the first tap, and how many of the two
    // taps then arrive.
    { stall: 250, arrive: 2 },
    { stall: 1400, arrive: 1 },
  ];
  const server = await startServer();
  const p = await openPage(browser, server, devices.phone);
  try {
    for (const c of cases) {
      const from = server.lines.length;
      server.signal('SIGSTOP');
      await play(p.page).tap();
      await play(p.page).tap();
      await sleep(c.stall);
      server.signal('SIGCONT');
      await sleep(1500);
      assert.equal((server.lines.length - from) / 2, c.arrive, `after a stall of ${c.stall} ms`);
      assert.equal(await bannerText(p.page), '', 'the server answered');
    }
  } finally {
    await p.close();
    await server.stop();
  }
});

// placement reads, for every view, where each of its controls and each tab
// lies (within the view's scrolled content), and, for the view on screen
// while the banner shows, which controls lie partly under the banner and
// whether a tap at their centre would reach them.
async function placement(page) {
  const all = {};
  for (const view of views) {
    await showView(page, view, true);
    all[view] = await page.evaluate(() => {
      const shown = document.querySelector('.view:not([hidden])');
      shown.scrollTop = 0;
      const banner = document.getElementById('banner').getBoundingClientRect();
      const boxes = [];
      const under = [];
      const controls = [...shown.querySelectorAll('button, input'), ...document.querySelectorAll('.tabs button')];
      for (const [i, el] of controls.entries()) {
        const r = el.getBoundingClientRect();
        boxes.push(`control ${i} ${r.left.toFixed(1)},${r.top.toFixed(1)} ${r.width.toFixed(1)}x${r.height.toFixed(1)}`);
        if (banner.height > 0 && r.top < banner.bottom && r.bottom > 0 && r.top < innerHeight) {
          // A point of the control under the banner, inside the window.
          const x = r.left + r.width / 2;
          const y = Math.max(r.top, 0) + (Math.min(r.bottom, banner.bottom) - Math.max(r.top, 0)) / 2;
          const hit = document.elementFromPoint(x, y);
          under.push(`${el.dataset.key || el.id} ${hit && el.contains(hit) ? 'reached' : 'covered'}`);
        }
      }
      return { boxes, under, banner: { top: banner.top, bottom: banner.bottom, height: banner.height } };
    });
  }
  return all;
}

test('the banner moves no control and takes no tap, as it shows and clears, in every view', async () => {
  for (const device of ['phone', 'small', 'landscape']) {
    const server = await startServer();
    const p = await openPage(browser, server, devices[device]);
    try {
      const clear = await placement(p.page);
      const same = (got, what) => {
        for (const view of views) assert.deepEqual(got[view].boxes, clear[view].boxes, `${device} ${view}: ${what}`);
      };
      const shown = (got, what) => {
        for (const view of views) {
          const b = got[view].banner;
          assert.ok(b.height > 0 && b.top >= 0 && b.bottom <= devices[device].viewport.height, `${device} ${view}: ${what}: no banner`);
          assert.ok(got[view].under.length > 0, `${device} ${view}: ${what}: nothing under the banner`);
          assert.deepEqual(got[view].under.filter((u) => u.endsWith('covered')), [], `${device} ${view}: ${what}`);
        }
      };
      // The server refuses a key: its message shows until a tap succeeds.
      await showView(p.page, 'media', true);
      await p.page.evaluate(() => (document.querySelector('[data-key="VK_MEDIA_STOP"]').dataset.key = 'VK_NOPE'));
      await p.page.locator('[data-key="VK_NOPE"]').tap();
      assert.ok(await until(() => bannerText(p.page), 2000), 'no banner');
      const refused = await placement(p.page);
      same(refused, 'refused key shown');
      shown(refused, 'refused key');
      await showView(p.page, 'media', true);
      await play(p.page).tap();
      assert.equal(await until(async () => (await bannerText(p.page)) === '', 2000), true);
      same(await placement(p.page), 'refused key cleared');
      // The server is gone: the longest message, until it answers again.
      await server.stop();
      await showView(p.page, 'media', true);
      await play(p.page).tap();
      assert.equal(await until(async () => (await bannerText(p.page)) === UNREACHABLE, 2500), true, 'no banner');
      const gone = await placement(p.page);
      await showView(p.page, 'media', true);
      await p.page.screenshot({ path: screenshotPath(`${device}-light-banner`) });
      same(gone, 'unreachable shown');
      shown(gone, 'unreachable');
      await until(() => server.start().then(() => true, () => false), 5000);
      assert.equal(await until(async () => (await bannerText(p.page)) === '', 10000), true, 'the banner stayed');
      same(await placement(p.page), 'unreachable cleared');
    } finally {
      await p.close();
      await server.stop();
    }
  }
});
