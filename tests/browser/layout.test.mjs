// The page on phones, a small phone, a phone on its side, a tablet and a
// desktop, in light and dark: nothing goes wrong while it loads and every
// view is shown, no control is cut off, hidden by the edge of its view or
// overlapping another, and each view is saved as a screenshot. Also the
// page's colours, accessible names, labels, manifest and icons. In each
// browser engine.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { engines, launch, lacks, cdp, startServer, showView, openMore, views, devices, screenshotPath } from './harness.mjs';

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    let server;
    before(async () => {
      server = await startServer();
      browser = await launch(engine);
    });
    after(async () => {
      await browser?.close();
      await server?.stop();
    });

    // layoutProblems lists, for the view on screen and the tab bar, every
    // control that lies outside the window or outside its scrolling view once
    // scrolled to, whose text does not fit or goes over its edge, that shows no
    // word, that is smaller than 44 x 44 px, or that overlaps another, and the
    // status line and every text that does not fit its box.
    function layoutProblems() {
      const problems = [];
      const view = document.querySelector('.view:not([hidden])');
      const name = (el) => `${el.tagName.toLowerCase()} "${(el.textContent || el.id).trim()}"`;
      // Controls in a closed section are not on screen, and not checked.
      const controls = [...view.querySelectorAll('button, input')].filter((el) => el.getClientRects().length);
      const tabs = [...document.querySelectorAll('.tabs button')];
      const rects = new Map();
      for (const el of [...controls, ...tabs]) {
        el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        const r = el.getBoundingClientRect();
        const area = tabs.includes(el) ? { left: 0, top: 0, right: innerWidth, bottom: innerHeight } : view.getBoundingClientRect();
        const eps = 0.5;
        if (r.left < Math.max(0, area.left) - eps || r.right > Math.min(innerWidth, area.right) + eps ||
            r.top < Math.max(0, area.top) - eps || r.bottom > Math.min(innerHeight, area.bottom) + eps) {
          problems.push(`${name(el)} cut off at ${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`);
        }
        if (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1) {
          problems.push(`${name(el)}: its text does not fit`);
        }
        // Each word lies inside the key's edge (a long name spilling over it
        // need not make the key scroll), and in one piece: a word cut in two to
        // fit ("Backspac" over "e") fits, but reads badly.
        const style = getComputedStyle(el);
        const inner = {
          left: r.left + parseFloat(style.borderLeftWidth),
          right: r.right - parseFloat(style.borderRightWidth),
          top: r.top + parseFloat(style.borderTopWidth),
          bottom: r.bottom - parseFloat(style.borderBottomWidth),
        };
        let words = 0;
        const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        for (let t = walker.nextNode(); t; t = walker.nextNode()) {
          if (t.parentElement.getBoundingClientRect().width <= 1) continue; // seen only by screen readers
          for (const m of t.data.matchAll(/\S+/g)) {
            words++;
            const range = document.createRange();
            range.setStart(t, m.index);
            range.setEnd(t, m.index + m[0].length);
            if (range.getClientRects().length > 1) problems.push(`${name(el)}: "${m[0]}" is broken across lines`);
            const w = range.getBoundingClientRect();
            if (w.left < inner.left - eps || w.right > inner.right + eps || w.top < inner.top - eps || w.bottom > inner.bottom + eps) {
              problems.push(`${name(el)}: "${m[0]}" goes over its edge`);
            }
          }
        }
        // An icon alone can be read more than one way (is an X "stop" or "close"?).
        if (el.tagName === 'BUTTON' && !words) problems.push(`${name(el)} shows no word`);
        // The smallest target a finger hits reliably.
        if (r.width < 44 || r.height < 44) problems.push(`${name(el)} is only ${Math.round(r.width)}x${Math.round(r.height)}`);
        // Positions within the scrolled content, which do not change as it scrolls.
        const dx = tabs.includes(el) ? 0 : view.scrollLeft;
        const dy = tabs.includes(el) ? 0 : view.scrollTop;
        rects.set(el, { left: r.left + dx, right: r.right + dx, top: r.top + dy, bottom: r.bottom + dy });
      }
      for (const group of [controls, tabs]) {
        for (let i = 0; i < group.length; i++) {
          for (let j = i + 1; j < group.length; j++) {
            const a = rects.get(group[i]);
            const b = rects.get(group[j]);
            const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
            const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
            if (w > 0.5 && h > 0.5) problems.push(`${name(group[i])} overlaps ${name(group[j])}`);
          }
        }
      }
      view.scrollTop = 0;
      return problems;
    }

    for (const [device, options] of Object.entries(devices)) {
      for (const colorScheme of ['light', 'dark']) {
        test(`${device} ${colorScheme}: every view loads cleanly and fits`, async (t) => {
          if (lacks(engine, 'loadProblems')) t.diagnostic(lacks(engine, 'loadProblems'));
          const p = await browser.open(server.url, options, colorScheme);
          try {
            assert.equal(await p.eval(() => document.title), 'Tavrelin');
            assert.equal(await p.eval(() => matchMedia('(prefers-color-scheme: dark)').matches), colorScheme === 'dark');
            for (const view of views) {
              await showView(p, view);
              assert.deepEqual(await p.eval(layoutProblems), [], `${view} view`);
              await p.screenshot(screenshotPath(engine, `${device}-${colorScheme}-${view}`));
            }
            // The Keys view with its further keys open.
            await openMore(p);
            assert.deepEqual(await p.eval(layoutProblems), [], 'keys view, further keys open');
            await p.eval(() => document.getElementById('more-toggle').scrollIntoView({ block: 'start' }));
            await p.screenshot(screenshotPath(engine, `${device}-${colorScheme}-keys-more`));
            // A page that does not fill the screen leaves a band under the tab bar.
            const bottom = await p.eval(() => document.querySelector('.tabs').getBoundingClientRect().bottom);
            assert.equal(Math.round(bottom), options.viewport.height);
            assert.deepEqual(await p.allProblems(), []);
          } finally {
            await p.close();
          }
        });
      }
    }

    // contrast: the WCAG contrast ratio of two CSS colours "rgb(r, g, b)".
    function contrast(a, b) {
      const lum = (c) => {
        const [r, g, bl] = c.match(/[\d.]+/g).slice(0, 3).map((v) => {
          const s = Number(v) / 255;
          return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
      };
      const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    }

    test('key edges, pressed keys and the focus ring stand out at least 3:1', async () => {
      for (const colorScheme of ['light', 'dark']) {
        const p = await browser.open(server.url, devices.phone, colorScheme);
        try {
          const colours = await p.eval(() => {
            const key = document.querySelector('.view:not([hidden]) .key');
            const style = () => getComputedStyle(key);
            const page = getComputedStyle(document.body).backgroundColor;
            const rest = { fill: style().backgroundColor, edge: style().borderTopColor };
            key.classList.add('pressed');
            const pressed = { fill: style().backgroundColor, text: style().color };
            key.classList.remove('pressed');
            key.focus({ focusVisible: true });
            const ring = style().outlineColor;
            return { page, rest, pressed, ring };
          });
          const ratios = {
            'edge against the page': contrast(colours.rest.edge, colours.page),
            'pressed key against a key at rest': contrast(colours.pressed.fill, colours.rest.fill),
            'pressed key against the page': contrast(colours.pressed.fill, colours.page),
            'text on a pressed key': contrast(colours.pressed.text, colours.pressed.fill),
            'focus ring against the page': contrast(colours.ring, colours.page),
          };
          console.log(engine, colorScheme, Object.entries(ratios).map(([k, v]) => `${k} ${v.toFixed(2)}:1`).join(', '));
          for (const [what, ratio] of Object.entries(ratios)) {
            assert.ok(ratio >= (what.startsWith('text') ? 4.5 : 3), `${colorScheme}: ${what} is ${ratio.toFixed(2)}:1`);
          }
        } finally {
          await p.close();
        }
      }
    });

    test('every control is a button named by its visible label', async (t) => {
      const p = await browser.open(server.url, devices.desktop);
      try {
        await showView(p, 'keys');
        await openMore(p);
        const why = lacks(engine, 'accessibilityTree');
        if (why) t.diagnostic(`names not read: ${why}`);
        for (const view of views) {
          await showView(p, view);
          const shown = await p.eval(() =>
            [...document.querySelectorAll('.view:not([hidden]) button, .tabs button')].map((b) => {
              const label = b.querySelector('.label') || b;
              const hint = b.querySelector('.hint');
              return { label: label.textContent.trim(), hint: hint ? hint.textContent.trim() : '' };
            })
          );
          if (why) continue;
          const session = await cdp(p);
          const { nodes } = await session.send('Accessibility.getFullAXTree');
          const byNode = new Map(nodes.map((n) => [n.backendDOMNodeId, n]));
          const { root } = await session.send('DOM.getDocument', { depth: -1 });
          const { nodeIds } = await session.send('DOM.querySelectorAll', {
            nodeId: root.nodeId,
            selector: '.view:not([hidden]) button, .tabs button',
          });
          assert.equal(nodeIds.length, shown.length);
          for (const [i, nodeId] of nodeIds.entries()) {
            const { node: dom } = await session.send('DOM.describeNode', { nodeId });
            const ax = byNode.get(dom.backendNodeId);
            assert.ok(ax && ['button', 'tab'].includes(ax.role?.value), `${view}: control ${i} is no button`);
            const name = ax.name?.value || '';
            assert.ok(shown[i].label && name.includes(shown[i].label), `${view}: "${name}" lacks "${shown[i].label}"`);
            if (shown[i].hint) assert.equal(ax.description?.value, shown[i].hint, `${view}: description of ${name}`);
          }
          await session.detach();
        }
        // The only controls that are not buttons: the text box, which has a label.
        const others = await p.eval(() =>
          [...document.querySelectorAll('input, select, textarea, a, [tabindex]:not(button)')].map((e) => e.id)
        );
        assert.deepEqual(others, ['typing']);
        // OK is OK, described as Enter.
        await showView(p, 'navigate');
        assert.equal(await p.attr('#view-navigate .pad .alias', 'data-key'), 'VK_ENTER');
        // The arrow keys move along the tab bar, and the focus shows.
        await p.click('#tab-navigate');
        await p.focus('#tab-navigate');
        await p.press('ArrowRight');
        const focused = await p.eval(() => {
          const el = document.activeElement;
          return { id: el.id, ring: getComputedStyle(el).outlineStyle, shown: !document.getElementById('view-presentation').hidden };
        });
        assert.equal(focused.id, 'tab-presentation');
        assert.equal(focused.shown, true);
        // A focus moved by a key shows its ring; WebDriver's focus() may not
        // count as a keyboard's in every engine, so the ring is read after the key.
        assert.equal(focused.ring, 'solid');
        // Ids are unique, so descriptions and labels point where they should.
        const ids = await p.eval(() => [...document.querySelectorAll('[id]')].map((e) => e.id));
        assert.equal(new Set(ids).size, ids.length, 'duplicate ids');
      } finally {
        await p.close();
      }
    });

    // words: what a control says, its text pieces joined by spaces.
    function controlWords() {
      const said = (el) => {
        const parts = [];
        const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        for (let t = walker.nextNode(); t; t = walker.nextNode()) parts.push(t.data.trim());
        return parts.filter(Boolean).join(' ');
      };
      const views = {};
      for (const view of document.querySelectorAll('.view')) {
        views[view.id] = [...view.querySelectorAll('button[data-key]')].map((b) => ({ key: b.dataset.key, words: said(b) }));
      }
      const heading = document.querySelector('#view-navigate .browser')?.previousElementSibling;
      return { views, browserHeading: heading && heading.tagName.startsWith('H') ? heading.textContent.trim() : null };
    }

    test('no two keys look alike: each label says what it does', async () => {
      const p = await browser.open(server.url, devices.small);
      try {
        const got = await p.eval(controlWords);
        for (const [view, controls] of Object.entries(got.views)) {
          // Two different keys of a view never show the same words.
          const byWords = new Map();
          for (const c of controls) {
            const w = c.words.toLowerCase();
            if (byWords.has(w) && byWords.get(w) !== c.key) assert.fail(`${view}: "${c.words}" is both ${byWords.get(w)} and ${c.key}`);
            byWords.set(w, c.key);
          }
        }
        // In Navigate no label begins with the whole of another ("Home" beside
        // "Home page", "Back" beside "Back"), and the browser's keys stand under
        // a heading that shows.
        const nav = got.views['view-navigate'];
        for (const a of nav) {
          for (const b of nav) {
            const [x, y] = [a.words.toLowerCase(), b.words.toLowerCase()];
            if (a !== b) assert.ok(!(y === x || y.startsWith(x + ' ')), `Navigate: "${a.words}" and "${b.words}"`);
          }
        }
        const words = Object.fromEntries(nav.map((c) => [c.key, c.words]));
        assert.equal(words.VK_BACKSPACE, 'Backspace');
        assert.equal(words.VK_BROWSER_BACK, 'Browser back');
        assert.equal(words.VK_BROWSER_STOP, 'Stop loading');
        assert.equal(words.VK_HOME, 'Home');
        assert.equal(words.VK_BROWSER_HOME, 'Browser home');
        assert.equal(got.browserHeading, 'Browser');
        await showView(p, 'navigate');
        assert.equal(await p.visible('#view-navigate .browser-title'), true);
      } finally {
        await p.close();
      }
    });

    test('the manifest names the app and its icons have the sizes it declares', async () => {
      const p = await browser.open(server.url, devices.phone);
      try {
        const found = await p.eval(async () => {
          const link = document.querySelector('link[rel="manifest"]').href;
          const manifest = await (await fetch(link)).json();
          const icons = [];
          for (const icon of manifest.icons) {
            const img = new Image();
            img.src = new URL(icon.src, link).href;
            await img.decode();
            icons.push({ sizes: icon.sizes, type: icon.type, got: `${img.naturalWidth}x${img.naturalHeight}` });
          }
          const touch = new Image();
          touch.src = document.querySelector('link[rel="apple-touch-icon"]').href;
          await touch.decode();
          const theme = [...document.querySelectorAll('meta[name="theme-color"]')].map((m) => m.content);
          return { name: manifest.name, start: manifest.start_url, display: manifest.display, icons, theme, touch: touch.naturalWidth };
        });
        assert.equal(found.name, 'Tavrelin');
        assert.equal(found.start, '/');
        assert.equal(found.display, 'standalone');
        assert.equal(found.theme.length, 2);
        assert.equal(found.touch, 180);
        const sizes = found.icons.filter((i) => i.type === 'image/png').map((i) => i.sizes);
        assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), sizes.join());
        for (const icon of found.icons) {
          if (icon.sizes !== 'any') assert.equal(icon.got, icon.sizes, icon.sizes);
        }
        assert.ok(found.icons.some((i) => i.type === 'image/svg+xml'));
        assert.deepEqual(await p.allProblems(), []);
      } finally {
        await p.close();
      }
    });
  });
}
