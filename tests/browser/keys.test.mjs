// Keys reach the PC: every control of every view taps its own key (the
// key-down and key-up the program writes for that key), the Keys view offers
// every key of the key table, the text box types what is typed into it and
// shows what it could not send, and a held key repeats while held and stops
// when let go. In each browser engine.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { engines, launch, startServer, showView, openMore, views, devices, keyTableNames, sleep, until, screenshotPath } from './harness.mjs';

const names = keyTableNames();

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    let server;
    let traces; // key name -> the two lines its key command writes

    before(async () => {
      server = await startServer();
      browser = await launch(engine);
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
      const p = await browser.open(server.url, devices.phone);
      try {
        let count = 0;
        for (const view of views) {
          await showView(p, view);
          if (view === 'keys') await openMore(p);
          const selector = `#view-${view} button[data-key]`;
          const n = await p.count(selector);
          assert.ok(n > 0, view);
          for (let i = 0; i < n; i++) {
            const key = await p.attr(selector, 'data-key', i);
            assert.ok(traces.has(key), `${view}: ${key} is not in the key table`);
            const before = server.lines.length;
            const sent = (await p.requests()).length;
            await p.tap(selector, i);
            await server.waitLines(before + 2);
            assert.deepEqual(server.lines.slice(before), traces.get(key), `${view}: ${key}`);
            const posted = await until(async () => {
              const r = (await p.requests()).slice(sent).filter((r) => r.startsWith('POST /api'));
              return r.length ? r : null;
            }, 1000);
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

    test('the Keys view reaches every key of the key table, the common ones open at first', async () => {
      const p = await browser.open(server.url, devices.small);
      try {
        await showView(p, 'keys');
        const offered = await p.eval(() => [...document.querySelectorAll('#view-keys button[data-key]')].map((b) => b.dataset.key));
        assert.deepEqual(names.filter((n) => !offered.includes(n)), []);
        // Closed at first: only the keys people use show, in a view short
        // enough to scroll through on a small phone.
        const closed = await p.eval(() => {
          const view = document.getElementById('view-keys');
          const shown = [...view.querySelectorAll('button[data-key]')].filter((b) => b.getClientRects().length).map((b) => b.dataset.key);
          return { height: view.scrollHeight, shown, expanded: document.getElementById('more-toggle').getAttribute('aria-expanded') };
        });
        console.log(`${engine}: the Keys view is ${closed.height} px tall at 320 x 568 with its further keys closed`);
        assert.equal(closed.expanded, 'false');
        assert.ok(closed.height <= 2500, `${closed.height} px`);
        for (const key of ['VK_A', 'VK_Z', 'VK_0', 'VK_SLASH', 'VK_BACKSPACE', 'VK_DELETE', 'VK_LEFT', 'VK_PAGEDOWN', 'VK_F1', 'VK_F12', 'VK_MEDIA_PLAY_PAUSE', 'VK_VOLUME_UP']) {
          assert.ok(closed.shown.includes(key), `${key} is not open`);
        }
        for (const key of ['VK_F13', 'VK_F24', 'VK_KP5', 'VK_NUMLOCK', 'VK_KANA', 'VK_OEM_102', 'VK_SP12', 'VK_ATTN', 'VK_PA1', 'VK_LBUTTON', 'VK_RESERVED']) {
          assert.ok(!closed.shown.includes(key), `${key} shows before the section is opened`);
        }
        // Opened, every key shows, and each rare key carries a word beside its name.
        await openMore(p);
        const open = await p.eval(() => {
          const buttons = [...document.querySelectorAll('#view-keys button[data-key]')];
          return {
            hidden: buttons.filter((b) => !b.getClientRects().length).map((b) => b.dataset.key),
            wordless: [...document.querySelectorAll('#more-keys button[data-key]')]
              .filter((b) => !/[a-z]{2}/.test(b.textContent) && !/^F\d+$/.test(b.textContent.trim()) && !b.querySelector('.hint'))
              .map((b) => b.dataset.key),
          };
        });
        assert.deepEqual(open, { hidden: [], wordless: [] });
        // The mouse buttons say that they do not click.
        for (const key of ['VK_LBUTTON', 'VK_RBUTTON', 'VK_MBUTTON', 'VK_XBUTTON1', 'VK_XBUTTON2']) {
          assert.match(await p.text(`#view-keys [data-key="${key}"]`), /no click/, key);
        }
        assert.match(await p.text('#mouse-note'), /clicks nothing/);
        // The section stays open, like the view, when the page comes back.
        await p.reload();
        assert.equal(await p.attr('#more-toggle', 'aria-expanded'), 'true');
        assert.equal(await p.eval(() => !document.getElementById('view-keys').hidden), true);
        assert.equal(await p.visible('#view-keys [data-key="VK_F24"]'), true);
        await p.tap('#more-toggle');
        await p.reload();
        assert.equal(await p.attr('#more-toggle', 'aria-expanded'), 'false');
        assert.equal(await p.visible('#view-keys [data-key="VK_F24"]'), false);
        assert.deepEqual(await p.allProblems(), []);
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
      const p = await browser.open(server.url, devices.phone);
      try {
        await showView(p, 'keys');
        for (const c of cases) {
          await p.eval(() => {
            const box = document.getElementById('typing');
            box.value = '';
            box.dispatchEvent(new Event('input'));
          });
          await sleep(300); // the Backspaces that clearing the box sends
          const before = server.lines.length;
          await p.focus('#typing');
          await p.type(c.type);
          for (const key of c.press || []) await p.press(key);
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

    test('the text box shows for a few seconds what it could not send, and that capitals arrive small', async () => {
      const p = await browser.open(server.url, devices.small);
      try {
        await showView(p, 'keys');
        const note = () =>
          p.eval(() => {
            const el = document.getElementById('typing-dropped');
            const r = el.getBoundingClientRect();
            const style = getComputedStyle(el);
            const shown = r.width > 40 && r.height > 10 && style.visibility !== 'hidden' && style.opacity !== '0';
            return shown ? el.textContent.replace(/\s+/g, ' ').trim() : '';
          });
        const keysTop = () => p.eval(() => document.querySelector('#view-keys .group').getBoundingClientRect().top);
        assert.equal(await note(), '');
        const top = await keysTop();
        const before = server.lines.length;
        await p.focus('#typing');
        await p.type('Hi, you! é');
        await server.waitLines(before + 2 * 7);
        const shown = await until(note, 1000);
        assert.match(shown, /Not sent: ! é/);
        assert.match(shown, /small letters/i);
        assert.match(shown, /\bH\b/);
        await p.screenshot(screenshotPath(engine, 'small-light-keys-typing-note'));
        // Nothing below the box moves when the note shows, so a tap aimed at a
        // key as it appears lands there.
        assert.equal(await keysTop(), top);
        assert.ok(await until(async () => (await note()) === '', 8000), 'the note stays');
        // A character without a key alone: only that is told.
        await p.type('€');
        assert.match(await until(note, 1000), /^Not sent: €$/);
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
        const p = await browser.open(server.url, h.device);
        try {
          const { x, y, box } = await p.centre('#view-media [data-key="VK_VOLUME_UP"]');
          const from = server.lines.length;
          const pointer = p.pointer(h.how.startsWith('finger') ? 'touch' : 'mouse');
          await pointer.down(x, y);
          await sleep(1500);
          if (h.how === 'finger slides off' || h.how === 'mouse leaves') await pointer.move(x, box.y - 40);
          else await pointer.up();
          // A command that was already out may still land.
          await sleep(300);
          const held = downs('VK_VOLUME_UP', from);
          console.log(`${engine} ${h.how}: ${held} taps in a 1.5 s hold`);
          assert.ok(held >= 5, `${h.how}: ${held} taps in 1.5 s`);
          assert.ok(held <= 14, `${h.how}: ${held} taps in 1.5 s`);
          await sleep(1000);
          assert.equal(downs('VK_VOLUME_UP', from), held, `${h.how}: taps after the hold ended`);
          if (h.how === 'finger slides off' || h.how === 'mouse leaves') await pointer.up();
          assert.deepEqual(await p.allProblems(), []);
        } finally {
          await p.close();
        }
      }
    });

    test('a key that does not repeat sends once however long it is held', async () => {
      const p = await browser.open(server.url, devices.desktop);
      try {
        const from = server.lines.length;
        const { x, y } = await p.centre('#view-media [data-key="VK_MEDIA_PLAY_PAUSE"]');
        const mouse = p.pointer('mouse');
        await mouse.down(x, y);
        await sleep(1200);
        await mouse.up();
        await until(() => downs('VK_MEDIA_PLAY_PAUSE', from) > 0, 2000);
        await sleep(300);
        assert.equal(downs('VK_MEDIA_PLAY_PAUSE', from), 1);
      } finally {
        await p.close();
      }
    });

    test('a tap feels like a key: pressed while down, a flash once sent, a short vibration', async () => {
      for (const device of ['desktop', 'phone']) {
        const p = await browser.open(server.url, devices[device]);
        try {
          await p.eval(() => {
            window.__vibrations = 0;
            navigator.vibrate = () => ++window.__vibrations > 0;
          });
          const selector = '#view-media [data-key="VK_MEDIA_NEXT_TRACK"]';
          const { x, y } = await p.centre(selector);
          const classes = () => p.attr(selector, 'class');
          // A first tap gives the page its user activation, which vibration needs.
          await p.click(selector);
          await sleep(300);
          const pointer = p.pointer(device === 'phone' ? 'touch' : 'mouse');
          await pointer.down(x, y);
          assert.match(await classes(), /\bpressed\b/, `${device}: pressed while down`);
          await pointer.up();
          assert.doesNotMatch(await classes(), /\bpressed\b/, `${device}: pressed after release`);
          assert.ok(await until(async () => /\bsent\b/.test(await classes()), 1000), `${device}: no flash`);
          assert.ok(await until(async () => !/\bsent\b/.test(await classes()), 1000), `${device}: the flash stays`);
          assert.ok((await p.eval(() => window.__vibrations)) >= 1, `${device}: no vibration`);
          assert.deepEqual(await p.allProblems(), []);
        } finally {
          await p.close();
        }
      }
    });

    test('buttons neither zoom on a double tap, nor select text, nor open a long-press menu', async () => {
      const p = await browser.open(server.url, devices.phone);
      try {
        const found = await p.eval(() => {
          const button = document.querySelector('.key');
          const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
          button.dispatchEvent(menu);
          const style = getComputedStyle(button);
          return {
            touchAction: getComputedStyle(document.documentElement).touchAction,
            select: style.userSelect || style.webkitUserSelect,
            callout: style.webkitTouchCallout || 'none',
            menuPrevented: menu.defaultPrevented,
          };
        });
        assert.deepEqual(found, { touchAction: 'manipulation', select: 'none', callout: 'none', menuPrevented: true });
        // Two quick taps are two key presses and leave the page at its scale.
        const from = server.lines.length;
        const selector = '#view-media [data-key="VK_MEDIA_NEXT_TRACK"]';
        await p.tap(selector);
        await p.tap(selector);
        await server.waitLines(from + 4);
        assert.equal(downs('VK_MEDIA_NEXT_TRACK', from), 2);
        assert.equal(await p.eval(() => visualViewport.scale), 1);
      } finally {
        await p.close();
      }
    });

    test('the talk timer counts from the start of the show, pauses and resets', async () => {
      const p = await browser.open(server.url, devices.phone);
      try {
        await showView(p, 'presentation');
        const clock = () => p.text('#clock');
        // The page's clock is moved ahead; the timer shows it within a tick.
        const ahead = async (ms) => {
          await p.skewClock(ms);
          await sleep(400);
        };
        await ahead(0);
        assert.equal(await clock(), '0:00');
        await p.tap('#view-presentation [data-key="VK_F5"]');
        await ahead(65_000);
        assert.equal(await clock(), '1:05');
        assert.equal(await p.text('#timer-toggle'), 'Pause timer');
        await p.tap('#timer-toggle');
        await ahead(95_000);
        assert.equal(await clock(), '1:05', 'paused');
        await p.tap('#timer-toggle');
        await ahead(3695_000);
        assert.equal(await clock(), '1:01:05');
        await p.tap('#timer-reset');
        assert.equal(await clock(), '0:00');
      } finally {
        await p.close();
      }
    });
  });
}
