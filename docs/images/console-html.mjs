// console-html.mjs IN OUT: turns what a terminal received (a real run's
// output, captured by make-console-picture) into an HTML page that shows it
// as a terminal would: a grid of character cells, each in the colours the
// SGR sequences set (30 black text, 47 white ground, 0 the terminal's own).
// The half blocks are painted as the upper or lower half of their cell, as
// terminals paint them, so that no font leaves gaps between the rows.
import { readFileSync, writeFileSync } from 'node:fs';

const [input, output] = process.argv.slice(2);
const text = readFileSync(input, 'utf8').replace(/\r/g, '');
const cell = { width: 10, height: 20 };
const colours = { fg: '#d0d0d0', bg: '#1e1e1e', black: '#000000', white: '#ffffff' };

function escape(ch) {
  return ch.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

const rows = [];
let columns = 0;
for (const line of text.split('\n')) {
  let fg = colours.fg, bg = colours.bg;
  const cells = [];
  for (let i = 0; i < line.length; ) {
    const sgr = /^\x1b\[([0-9;]*)m/.exec(line.slice(i));
    if (sgr) {
      for (const code of sgr[1].split(';')) {
        if (code === '' || code === '0') (fg = colours.fg), (bg = colours.bg);
        else if (code === '30') fg = colours.black;
        else if (code === '47') bg = colours.white;
      }
      i += sgr[0].length;
      continue;
    }
    const ch = String.fromCodePoint(line.codePointAt(i));
    i += ch.length;
    let top = bg, bottom = bg, glyph = '';
    if (ch === '\u2588') top = bottom = fg;
    else if (ch === '\u2580') top = fg;
    else if (ch === '\u2584') bottom = fg;
    else glyph = ch;
    cells.push(
      `<span style="background:linear-gradient(${top} 50%,${bottom} 50%);color:${fg}">` +
        `${escape(glyph)}</span>`,
    );
  }
  columns = Math.max(columns, cells.length);
  rows.push(`<div>${cells.join('')}</div>`);
}
while (rows.length && rows[rows.length - 1] === '<div></div>') rows.pop();

const page = `<!DOCTYPE html>
<meta charset="utf-8">
<style>
  html, body { margin: 0; background: #6b7280; }
  .window { display: inline-block; margin: 16px; border-radius: 8px; overflow: hidden;
            box-shadow: 0 4px 16px rgba(0,0,0,.4); }
  .title { background: #3a3a3a; color: #e0e0e0; font: 13px/28px sans-serif; padding: 0 12px; }
  .screen { background: ${colours.bg}; padding: 12px; width: ${columns * cell.width}px;
            font: 16px/${cell.height}px "DejaVu Sans Mono", monospace; }
  .screen div { height: ${cell.height}px; white-space: pre; }
  .screen span { display: inline-block; width: ${cell.width}px; height: ${cell.height}px;
                 vertical-align: top; overflow: hidden; }
</style>
<div class="window"><div class="title">tavrelin</div><div class="screen">
${rows.join('\n')}
</div></div>
`;
writeFileSync(output, page);
process.stdout.write(`${columns} ${rows.length}\n`);
