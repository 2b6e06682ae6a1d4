// Keys reach the PC: every control of every view taps its own key (the
// key-down and key-up the program writes for that key), the Keys view offers
// every key of the key table, the text box types what is typed into it, and
// a held key repeats while held and stops when let go.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startServer, openPage, showView, views, devices, keyTableNames, sleep, until } from './harness.mjs';

let browser;
let server;
let traces; // key name -> the two lines its key command writes
const names = keyTableNames();

before(async () => {
  server = await startServer();
  browser = await launch();
  traces = await server.traces(names);
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the key table as read from its source has every row', () => {
  assert.equal(names.length, 187);
  assert.equal(new Set(names).size, 187);
  for (const lines of traces.values()) {
    assert.match(lines[0], /^keybd_event\(0x[0-9A-F]+, 0x[0-9A-F]+, 0x(8|0), 0\)$/);
    assert.match(lines[1], /^keybd_event\(0x[0-9A-F]+, 0x[0-9A-F]+, 0x(A|2), 0\)$/);
  }
});

test('every control of every view taps its key, once', async () => {
  const p = await openPage(browser, server, devices.phone);
  try {
    let count = 0;
    for (const view of views) {
      await showView(p.page, view, true);
      const buttons = p.page.locator(`#view-${view} button[data-key]`);
      const n = await buttons.count();
      assert.ok(n > 0, view);
      for (let i = 0; i < n; i++) {
        const button = buttons.nth(i);
        const key = await button.getAttribute('data-key');
        assert.ok(traces.has(key), `${view}: ${key} is not in the key table`);
        const before = server.lines.length;
        const sent = p.requests.length;
        await button.tap();
        await server.waitLines(before + 2);
        assert.deepEqual(server.lines.slice(before), traces.get(key), `${view}: ${key}`);
        const posted = p.requests.slice(sent).filter((r) => r.startsWith('POST /api'));
        assert.deepEqual(posted, [`POST /api {"key":"${key}"}`], `${view}: ${key}`);
        count++;
      }
    }
    await sleep(300);
    assert.equal(server.lines.length % 2, 0, 'a stray key event after the last tap');
    assert.ok(count > names.length, `${count} controls`);
    assert.deepEqual(await p.allProblems(), []);
  } finally {
    await p.close();
  }
});

test('the Keys view reaches every key of the key table', async () => {
  const p = await openPage(browser, server, devices.phone);
  try {
    const offered = await p.page.$$eval('#view-keys button[data-key]', (bs) => bs.map((b) => b.dataset.key));
    assert.deepEqual(names.filter((n) => !offered.includes(n)), []);
  } finally {
    await p.close();
  }
});

test('the text box types each character as its key', async () => {
  const cases = [
    { type: 'hello world', keys: ['VK_H', 'VK_E', 'VK_L', 'VK_L', 'VK_O', 'VK_SPACE', 'VK_W', 'VK_O', 'VK_R', 'VK_L', 'VK_D'] },
    { type: 'a-1[];\'`\\,./=', keys: ['VK_A', 'VK_MINUS', 'VK_1', 'VK_LEFTBRACE', 'VK_RIGHTBRACE', 'VK_SEMICOLON', 'VK_APOSTROPHE', 'VK_GRAVE', 'VK_BACKSLASH', 'VK_COMMA', 'VK_DOT', 'VK_SLASH', 'VK_EQUAL'] },
    // Capitals go as their small letters; a character without a key is left out.
    { type: 'Hi!', keys: ['VK_H', 'VK_I'] },
    { type: 'ab', press: ['Backspace', 'Enter'], keys: ['VK_A', 'VK_B', 'VK_BACKSPACE', 'VK_ENTER'] },
    // A character that was not sent is not taken back from the PC.
    { type: 'x!', press: ['Backspace', 'Backspace', 'Backspace'], keys: ['VK_X', 'VK_BACKSPACE', 'VK_BACKSPACE'] },
  ];
  const p = await openPage(browser, server, devices.phone);
  try {
    await showView(p.page, 'keys', true);
    const box = p.page.locator('#typing');
    for (const c of cases) {
      await box.fill('');
      await sleep(300); // the Backspaces that clearing the box sends
      const before = server.lines.length;
      await box.focus();
      await p.page.keyboard.type(c.type);
      for (const key of c.press || []) await p.page.keyboard.press(key);
      const want = c.keys.flatMap((k) => traces.get(k));
      await server.waitLines(before + want.length);
      await sleep(200);
      assert.deepEqual(server.lines.slice(before), want, JSON.stringify(c.type));
    }
    assert.deepEqual(await p.allProblems(), []);
  } finally {
    await p.close();
  }
});

// downs counts the key-down lines of `key` from line `from` on.
function downs(key, from = 0) {
  const [down] = traces.get(key);
  return server.lines.slice(from).filter((l) => l === down).length;
}

test('a held key repeats until it is let go, the pointer leaves or the touch ends', async () => {
  const holds = [
    // How the hold ends: the mouse button goes up, the mouse leaves the key,
    // the finger lifts.
    { how: 'mouse released', device: devices.desktop },
    { how: 'mouse leaves', device: devices.desktop },
    { how: 'finger lifted', device: devices.phone },
    { how: 'finger slides off', device: devices.phone },
  ];
  for (const h of holds) {
    const p = await openPage(browser, server, h.device);
    try {
      const button = p.page.locator('#view-media [data-key="VK_VOLUME_UP"]');
      const box = await button.boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      const from = server.lines.length;
      let cdp;
      if (h.how.startsWith('finger')) {
        cdp = await p.context.newCDPSession(p.page);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      } else {
        await p.page.mouse.move(x, y);
        await p.page.mouse.down();
      }
      await sleep(1500);
      if (h.how === 'finger lifted') await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      else if (h.how === 'finger slides off') {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y: box.y - 40 }] });
      }
      else if (h.how === 'mouse leaves') await p.page.mouse.move(x, box.y - 40);
      else await p.page.mouse.up();
      // A command that was already out may still land.
      await sleep(300);
      const held = downs('VK_VOLUME_UP', from);
      console.log(`${h.how}: ${held} taps in a 1.5 s hold`);
      assert.ok(held >= 5, `${h.how}: ${held} taps in 1.5 s`);
      assert.ok(held <= 14, `${h.how}: ${held} taps in 1.5 s`);
      await sleep(1000);
      assert.equal(downs('VK_VOLUME_UP', from), held, `${h.how}: taps after the hold ended`);
      if (h.how === 'mouse leaves') await p.page.mouse.up();
      if (h.how === 'finger slides off') await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      assert.deepEqual(await p.allProblems(), []);
    } finally {
      await p.close();
    }
  }
});

test('a key that does not repeat sends once however long it is held', async () => {
  const p = await openPage(browser, server, devices.desktop);
  try {
    const from = server.lines.length;
    const button = p.page.locator('#view-media [data-key="VK_MEDIA_PLAY_PAUSE"]');
    await button.hover();
    await p.page.mouse.down();
    await sleep(1200);
    await p.page.mouse.up();
    await until(() => downs('VK_MEDIA_PLAY_PAUSE', from) > 0, 2000);
    await sleep(300);
    assert.equal(downs('VK_MEDIA_PLAY_PAUSE', from), 1);
  } finally {
    await p.close();
  }
});

test('a tap feels like a key: pressed while down, a flash once sent, a short vibration', async () => {
  for (const device of ['desktop', 'phone']) {
    const p = await openPage(browser, server, devices[device]);
    try {
      await p.page.evaluate(() => {
        window.__vibrations = 0;
        navigator.vibrate = () => ++window.__vibrations > 0;
      });
      const button = p.page.locator('#view-media [data-key="VK_MEDIA_NEXT_TRACK"]');
      const box = await button.boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      const classes = () => button.getAttribute('class');
      let cdp;
      // A first tap gives the page its user activation, which vibration needs.
      await button.click();
      await sleep(300);
      if (device === 'phone') {
        cdp = await p.context.newCDPSession(p.page);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      } else {
        await p.page.mouse.move(x, y);
        await p.page.mouse.down();
      }
      assert.match(await classes(), /\bpressed\b/, `${device}: pressed while down`);
      if (device === 'phone') await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      else await p.page.mouse.up();
      assert.doesNotMatch(await classes(), /\bpressed\b/, `${device}: pressed after release`);
      assert.ok(await until(async () => /\bsent\b/.test(await classes()), 1000), `${device}: no flash`);
      assert.ok(await until(async () => !/\bsent\b/.test(await classes()), 1000), `${device}: the flash stays`);
      assert.ok((await p.page.evaluate(() => window.__vibrations)) >= 1, `${device}: no vibration`);
      assert.deepEqual(await p.allProblems(), []);
    } finally {
      await p.close();
    }
  }
});

test('buttons neither zoom on a double tap, nor select text, nor open a long-press menu', async () => {
  const p = await openPage(browser, server, devices.phone);
  try {
    const found = await p.page.evaluate(() => {
      const button = document.querySelector('.key');
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      button.dispatchEvent(menu);
      const style = getComputedStyle(button);
      return {
        touchAction: getComputedStyle(document.documentElement).touchAction,
        select: style.userSelect,
        callout: style.webkitTouchCallout || 'none',
        menuPrevented: menu.defaultPrevented,
      };
    });
    assert.deepEqual(found, { touchAction: 'manipulation', select: 'none', callout: 'none', menuPrevented: true });
    // Two quick taps are two key presses and leave the page at its scale.
    const from = server.lines.length;
    const button = p.page.locator('#view-media [data-key="VK_MEDIA_NEXT_TRACK"]');
    await button.tap();
    await button.tap();
    await server.waitLines(from + 4);
    assert.equal(downs('VK_MEDIA_NEXT_TRACK', from), 2);
    assert.equal(await p.page.evaluate(() => visualViewport.scale), 1);
  } finally {
    await p.close();
  }
});

test('the talk timer counts from the start of the show, pauses and resets', async () => {
  const p = await openPage(browser, server, devices.phone);
  try {
    await p.context.clock.install();
    await p.page.reload();
    await showView(p.page, 'presentation', true);
    const clock = p.page.locator('#clock');
    const toggle = p.page.locator('#timer-toggle');
    assert.equal(await clock.textContent(), '0:00');
    await p.page.locator('#view-presentation [data-key="VK_F5"]').tap();
    await p.context.clock.fastForward(65_000);
    assert.equal(await clock.textContent(), '1:05');
    assert.equal(await toggle.textContent(), 'Pause timer');
    await toggle.tap();
    await p.context.clock.fastForward(30_000);
    assert.equal(await clock.textContent(), '1:05', 'paused');
    await toggle.tap();
    await p.context.clock.fastForward(3600_000);
    assert.equal(await clock.textContent(), '1:01:05');
    await p.page.locator('#timer-reset').tap();
    assert.equal(await clock.textContent(), '0:00');
  } finally {
    await p.close();
  }
});
