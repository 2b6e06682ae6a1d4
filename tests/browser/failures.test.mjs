// The page is honest about failure: the server's own message for a command
// it refuses, a banner soon after a tap when the server is gone, the banner
// cleared without a tap once the server is back (found by asking for a
// static file, never by an empty key command), no burst of late taps from
// a server that hung for a while, and a status line with a place of its
// own: it names the PC the page talks to, or the failure in its place, and
// no control moves or lies under it. In each browser engine.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { engines, launch, Server, startServer, showView, views, devices, phones, sleep, until, UNREACHABLE, screenshotPath } from './harness.mjs';

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launch(engine);
    });
    after(async () => {
      await browser?.close();
    });

    const bannerText = (page) => page.text('#banner');
    const PLAY = '#view-media [data-key="VK_MEDIA_PLAY_PAUSE"]';
    const play = (page) => ({ tap: () => page.tap(PLAY) });

    test('a refused key command shows the server message until a tap succeeds', async () => {
      const server = await startServer();
      const p = await browser.open(server.url, devices.phone);
      try {
        // The page as a later key table might leave it: a key this program lacks.
        await p.eval(() => (document.querySelector('[data-key="VK_MEDIA_STOP"]').dataset.key = 'VK_NOPE'));
        await p.tap('[data-key="VK_NOPE"]');
        assert.equal(await until(() => bannerText(p), 2000), 'unsupported key "VK_NOPE"');
        assert.ok(await p.visible('#banner'));
        await play(p).tap();
        assert.equal(await until(async () => (await bannerText(p)) === '', 2000), true);
        assert.equal(await p.visible('#banner'), false);
      } finally {
        await p.close();
        await server.stop();
      }
    });

    test('server stopped: banner soon after a tap; started again: banner gone with no tap', async () => {
      const server = await startServer();
      const p = await browser.open(server.url, devices.phone);
      try {
        await server.stop();
        const tapped = Date.now();
        await play(p).tap();
        assert.equal(await until(async () => (await bannerText(p)) === UNREACHABLE, 2500), true, 'no banner');
        console.log(`banner ${Date.now() - tapped} ms after the tap`);
        const apiBefore = (await p.requests()).filter((r) => r.includes('/api')).length;
        await sleep(1000);
        const again = new Server(server.port);
        await until(() => again.start().then(() => true, () => false), 5000);
        const restarted = Date.now();
        const cleared = await until(async () => (await bannerText(p)) === '', 10000);
        assert.equal(cleared, true, 'the banner stayed');
        console.log(`banner gone ${Date.now() - restarted} ms after the restart`);
        assert.equal((await p.requests()).filter((r) => r.includes('/api')).length, apiBefore, 'a key command while failing');
        assert.ok((await p.requests()).some((r) => r.startsWith('GET /static/')), 'no check of a static file');
        assert.equal(again.lines.length, 0, 'keys pressed with no tap');
        // And taps work again.
        await play(p).tap();
        await again.waitLines(2);
        assert.equal(again.lines.length, 2);
        await again.stop();
      } finally {
        await p.close();
      }
    });

    test('server frozen while three taps are made: at most one arrives when it resumes', async () => {
      const server = await startServer();
      const p = await browser.open(server.url, devices.phone);
      try {
        await play(p).tap();
        await server.waitLines(2);
        server.signal('SIGSTOP');
        const from = server.lines.length;
        // One tap while the first is still out, one after it has timed out.
        for (const wait of [0, 500, 2200]) {
          await sleep(wait);
          await play(p).tap();
        }
        assert.equal(await until(async () => (await bannerText(p)) === UNREACHABLE, 2500), true, 'no banner');
        await sleep(1000);
        server.signal('SIGCONT');
        await sleep(3000);
        const arrived = (server.lines.length - from) / 2;
        console.log(`${arrived} of 3 taps arrived after the server resumed`);
        assert.ok(arrived <= 1, `${arrived} key commands arrived late`);
        // The page finds the server again by itself, and taps work.
        assert.equal(await until(async () => (await bannerText(p)) === '', 6000), true, 'the banner stayed');
        const now = server.lines.length;
        await play(p).tap();
        await server.waitLines(now + 2);
        assert.equal(server.lines.length, now + 2);
        assert.deepEqual(
          (await p.allProblems()).filter((m) => !/Failed to load resource|ERR_|NetworkError|NS_ERROR/.test(m)),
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
      const p = await browser.open(server.url, devices.phone);
      try {
        for (const c of cases) {
          const from = server.lines.length;
          server.signal('SIGSTOP');
          await play(p).tap();
          await play(p).tap();
          await sleep(c.stall);
          server.signal('SIGCONT');
          await sleep(1500);
          assert.equal((server.lines.length - from) / 2, c.arrive, `after a stall of ${c.stall} ms`);
          assert.equal(await bannerText(p), '', 'the server answered');
        }
      } finally {
        await p.close();
        await server.stop();
      }
    });

    // placement reads, for every view, where each of its controls and each tab
    // lies (within the view's scrolled content), where the status line lies,
    // and which controls lie partly under it (none should).
    async function placement(page) {
      const all = {};
      for (const view of views) {
        await showView(page, view);
        all[view] = await page.eval(() => {
          const shown = document.querySelector('.view:not([hidden])');
          shown.scrollTop = 0;
          const strip = document.getElementById('status').getBoundingClientRect();
          const banner = document.getElementById('banner');
          const boxes = [];
          const under = [];
          const controls = [...shown.querySelectorAll('button, input'), ...document.querySelectorAll('.tabs button')];
          for (const [i, el] of controls.entries()) {
            const r = el.getBoundingClientRect();
            boxes.push(`control ${i} ${r.left.toFixed(1)},${r.top.toFixed(1)} ${r.width.toFixed(1)}x${r.height.toFixed(1)}`);
            if (r.height > 0 && r.top < strip.bottom && r.bottom > strip.top && r.left < strip.right && r.right > strip.left) {
              under.push(el.dataset.key || el.id);
            }
          }
          const text = banner.textContent ? banner : document.getElementById('where');
          return {
            boxes,
            under,
            strip: `${strip.left.toFixed(1)},${strip.top.toFixed(1)} ${strip.width.toFixed(1)}x${strip.height.toFixed(1)}`,
            text: text.textContent,
            // The text shows whole within the strip.
            fits: text.scrollHeight <= text.clientHeight + 1 && text.getBoundingClientRect().bottom <= strip.bottom + 0.5,
          };
        });
      }
      return all;
    }

    test('the status line names the PC, shows a failure in its place, and hides and moves nothing, in every view', async () => {
      for (const [device, options] of Object.entries(phones)) {
        const server = await startServer();
        const p = await browser.open(server.url, options);
        try {
          const host = new URL(server.url).host;
          const clear = await placement(p);
          const check = (got, what, text) => {
            for (const view of views) {
              const g = got[view];
              assert.deepEqual(g.boxes, clear[view].boxes, `${device} ${view}: ${what}: a control moved`);
              assert.equal(g.strip, clear[view].strip, `${device} ${view}: ${what}: the status line moved`);
              assert.deepEqual(g.under, [], `${device} ${view}: ${what}: under the status line`);
              assert.ok(g.text.includes(text), `${device} ${view}: ${what}: "${g.text}"`);
              assert.ok(g.fits, `${device} ${view}: ${what}: "${g.text}" does not fit`);
            }
          };
          check(clear, 'normal', host);
          // The server refuses a key: its message shows until a tap succeeds.
          await showView(p, 'media');
          await p.eval(() => (document.querySelector('[data-key="VK_MEDIA_STOP"]').dataset.key = 'VK_NOPE'));
          await p.tap('[data-key="VK_NOPE"]');
          assert.ok(await until(() => bannerText(p), 2000), 'no failure shown');
          check(await placement(p), 'refused key shown', 'unsupported key "VK_NOPE"');
          await showView(p, 'media');
          await play(p).tap();
          assert.equal(await until(async () => (await bannerText(p)) === '', 2000), true);
          check(await placement(p), 'refused key cleared', host);
          // The server is gone: the longest message, until it answers again.
          await server.stop();
          await showView(p, 'media');
          await play(p).tap();
          assert.equal(await until(async () => (await bannerText(p)) === UNREACHABLE, 2500), true, 'no failure shown');
          check(await placement(p), 'unreachable shown', UNREACHABLE);
          await showView(p, 'media');
          await p.screenshot(screenshotPath(engine, `${device}-light-media-unreachable`));
          await until(() => server.start().then(() => true, () => false), 5000);
          assert.equal(await until(async () => (await bannerText(p)) === '', 10000), true, 'the failure stayed');
          check(await placement(p), 'unreachable cleared', host);
        } finally {
          await p.close();
          await server.stop();
        }
      }
    });
  });
}
