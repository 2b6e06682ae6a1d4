// Key commands from the page itself are pressed; the same page reached
// through a DNS name of another site that points at the PC (DNS rebinding,
// played here by Chromium's host resolver rules) loads, but its taps press
// nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startServer, openPage, devices, sleep } from './harness.mjs';

const rebound = 'rebind.attacker.example';
let browser;
let server;

before(async () => {
  server = await startServer();
  browser = await launch([`--host-resolver-rules=MAP ${rebound} ${new URL(server.url).hostname}`]);
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// tapAndWatch taps the play/pause control of the page and returns the key
// command's Origin header and status, and the key events it left.
async function tapAndWatch(page) {
  const before = server.lines.length;
  const [request] = await Promise.all([
    page.waitForRequest((r) => new URL(r.url()).pathname === '/api'),
    page.locator('button[data-key="VK_MEDIA_PLAY_PAUSE"]').first().tap(),
  ]);
  const response = await request.response();
  await sleep(300);
  return {
    origin: (await request.allHeaders()).origin,
    status: response.status(),
    lines: server.lines.slice(before),
  };
}

test("the page's own key commands carry its origin and are pressed", async () => {
  const p = await openPage(browser, server, devices.phone);
  try {
    const got = await tapAndWatch(p.page);
    assert.equal(got.origin, new URL(server.url).origin);
    assert.equal(got.status, 200);
    assert.equal(got.lines.length, 2);
  } finally {
    await p.close();
  }
});

test('the page reached through another site\'s name presses nothing', async () => {
  const context = await browser.newContext({ ...devices.phone });
  try {
    const page = await context.newPage();
    const url = new URL(server.url);
    url.hostname = rebound;
    const answer = await page.goto(url.href);
    assert.equal(answer.status(), 200);
    const got = await tapAndWatch(page);
    assert.equal(got.status, 421);
    assert.deepEqual(got.lines, []);
  } finally {
    await context.close();
  }
});
