// Key commands from the page itself are pressed; the same page reached
// through a DNS name of another site that points at the PC (DNS rebinding,
// played here by the browser's own host resolving rules, or for WebKit the
// run's own hosts file) loads, but its
// taps press nothing.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { engines, launch, lacks, systemResolves, startServer, devices, sleep, until } from './harness.mjs';

const rebound = 'rebind.attacker.example';

// tapAndWatch taps the play/pause control of the page and returns the key
// command's status, the key events it left, and the headers the browser
// says it sent (null where the driver cannot tell).
async function tapAndWatch(server, page) {
  const before = server.lines.length;
  await page.tap('button[data-key="VK_MEDIA_PLAY_PAUSE"]');
  const request = await until(async () => {
    const r = await page.lastRequest('/api');
    return r && r.status ? r : null;
  }, 3000);
  await sleep(300);
  return {
    status: request ? request.status : 0,
    lines: server.lines.slice(before),
    headers: await page.requestHeaders('/api'),
  };
}

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    let server;
    before(async () => {
      server = await startServer();
      browser = await launch(engine, { rebind: { name: rebound, to: new URL(server.url).hostname } });
    });
    after(async () => {
      await browser?.close();
      await server?.stop();
    });

    test("the page's own key commands carry its origin and are pressed", async () => {
      const p = await browser.open(server.url, devices.phone);
      try {
        const got = await tapAndWatch(server, p);
        assert.equal(got.status, 200);
        assert.equal(got.lines.length, 2);
        // Chromium reports the Origin header separately from the request.
        if (got.headers && got.headers.origin !== undefined) assert.equal(got.headers.origin, new URL(server.url).origin);
      } finally {
        await p.close();
      }
    });

    test("the page reached through another site's name presses nothing", async (t) => {
      const address = new URL(server.url).hostname;
      if (lacks(engine, 'hostRules') && !(await systemResolves(rebound, address))) return t.skip(lacks(engine, 'hostRules'));
      const url = new URL(server.url);
      url.hostname = rebound;
      const p = await browser.open(url.href, devices.phone);
      try {
        if (p.status) assert.equal(p.status, 200); // WebDriver gives no status
        const got = await tapAndWatch(server, p);
        assert.equal(got.status, 421);
        assert.deepEqual(got.lines, []);
      } finally {
        await p.close();
      }
    });
  });
}
