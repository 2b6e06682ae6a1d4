// The page on phones, a small phone, a phone on its side, a tablet and a
// desktop, in light and dark: nothing goes wrong while it loads and every
// view is shown, no control is cut off, hidden by the edge of its view or
// overlapping another, and each view is saved as a screenshot. Also the
// page's colours, accessible names, manifest and icons.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startServer, openPage, showView, views, devices, screenshotPath } from './harness.mjs';

let browser;
let server;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// layoutProblems lists, for the view on screen and the tab bar, every
// control that lies outside the window or outside its scrolling view once
// scrolled to, whose text does not fit or goes over its edge, that shows no
// word, that is smaller than 44 x 44 px, or that overlaps another.
function layoutProblems() {
  const problems = [];
  const view = document.querySelector('.view:not([hidden])');
  const name = (el) => `${el.tagName.toLowerCase()} "${(el.textContent || el.id).trim()}"`;
  const controls = [...view.querySelectorAll('button, input')];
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
    test(`${device} ${colorScheme}: every view loads cleanly and fits`, async () => {
      const p = await openPage(browser, server, { ...options, colorScheme });
      try {
        assert.equal(await p.page.title(), 'Tavrelin');
        for (const view of views) {
          await showView(p.page, view, options.hasTouch);
          assert.deepEqual(await p.page.evaluate(layoutProblems), [], `${view} view`);
          const file = screenshotPath(`${device}-${colorScheme}-${view}`);
          await p.page.screenshot({ path: file });
        }
        // A page that does not fill the screen leaves a band under the tab bar.
        const bottom = await p.page.evaluate(() => document.querySelector('.tabs').getBoundingClientRect().bottom);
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
    const p = await openPage(browser, server, { ...devices.phone, colorScheme });
    try {
      const colours = await p.page.evaluate(() => {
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
      console.log(colorScheme, Object.entries(ratios).map(([k, v]) => `${k} ${v.toFixed(2)}:1`).join(', '));
      for (const [what, ratio] of Object.entries(ratios)) {
        assert.ok(ratio >= (what.startsWith('text') ? 4.5 : 3), `${colorScheme}: ${what} is ${ratio.toFixed(2)}:1`);
      }
    } finally {
      await p.close();
    }
  }
});

test('every control is a button named by its visible label', async () => {
  const p = await openPage(browser, server, devices.desktop);
  try {
    const cdp = await p.context.newCDPSession(p.page);
    for (const view of views) {
      await showView(p.page, view, false);
      const shown = await p.page.evaluate(() =>
        [...document.querySelectorAll('.view:not([hidden]) button, .tabs button')].map((b) => {
          const label = b.querySelector('.label') || b;
          const hint = b.querySelector('.hint');
          return { label: label.textContent.trim(), hint: hint ? hint.textContent.trim() : '' };
        })
      );
      const { nodes } = await cdp.send('Accessibility.getFullAXTree');
      const byNode = new Map(nodes.map((n) => [n.backendDOMNodeId, n]));
      const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
      const { nodeIds } = await cdp.send('DOM.querySelectorAll', {
        nodeId: root.nodeId,
        selector: '.view:not([hidden]) button, .tabs button',
      });
      assert.equal(nodeIds.length, shown.length);
      for (const [i, nodeId] of nodeIds.entries()) {
        const { node: dom } = await cdp.send('DOM.describeNode', { nodeId });
        const ax = byNode.get(dom.backendNodeId);
        assert.ok(ax && ['button', 'tab'].includes(ax.role?.value), `${view}: control ${i} is no button`);
        const name = ax.name?.value || '';
        assert.ok(shown[i].label && name.includes(shown[i].label), `${view}: "${name}" lacks "${shown[i].label}"`);
        if (shown[i].hint) assert.equal(ax.description?.value, shown[i].hint, `${view}: description of ${name}`);
      }
    }
    // The only controls that are not buttons: the text box, which has a label.
    const others = await p.page.evaluate(() =>
      [...document.querySelectorAll('input, select, textarea, a, [tabindex]:not(button)')].map((e) => e.id)
    );
    assert.deepEqual(others, ['typing']);
    // OK is OK, described as Enter.
    const ok = p.page.locator('#view-navigate .pad .alias');
    await showView(p.page, 'navigate', false);
    assert.equal(await ok.getAttribute('data-key'), 'VK_ENTER');
    // The arrow keys move along the tab bar, and the focus shows.
    await p.page.keyboard.press('ArrowRight');
    const focused = await p.page.evaluate(() => {
      const el = document.activeElement;
      return { id: el.id, ring: getComputedStyle(el).outlineStyle, shown: !document.getElementById('view-presentation').hidden };
    });
    assert.deepEqual(focused, { id: 'tab-presentation', ring: 'solid', shown: true });
    // Ids are unique, so descriptions and labels point where they should.
    const ids = await p.page.evaluate(() => [...document.querySelectorAll('[id]')].map((e) => e.id));
    assert.equal(new Set(ids).size, ids.length, 'duplicate ids');
  } finally {
    await p.close();
  }
});

test('the manifest names the app and its icons have the sizes it declares', async () => {
  const p = await openPage(browser, server, devices.phone);
  try {
    const found = await p.page.evaluate(async () => {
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
