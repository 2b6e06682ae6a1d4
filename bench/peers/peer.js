// Node.js http peer for the benchmarks: serves DIR's files below /static/
// and a key command endpoint at /api of the same shape as the program's
// (JSON object with a "key" member, 1 MiB body limit, 200 with an empty
// body). One process, as Node serves by default.
// Usage: node peer.js PORT DIR
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const [port, dir] = process.argv.slice(2);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.png': 'image/png' };
let key = '';

function fail(res, status, message) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  res.end(message + '\n');
}

function serveApi(req, res) {
  if (req.headers['content-type'] !== 'application/json') {
    req.resume();
    return fail(res, 415, 'Content Type is not application/json');
  }
  const parts = [];
  let size = 0;
  req.on('data', (d) => {
    size += d.length;
    if (size > 1048576) {
      fail(res, 400, 'Bad Request http: request body too large');
      req.destroy();
      return;
    }
    parts.push(d);
  });
  req.on('end', () => {
    let value;
    try {
      value = JSON.parse(Buffer.concat(parts).toString());
    } catch (e) {
      return fail(res, 400, 'Bad Request ' + e.message);
    }
    if (value === null || typeof value !== 'object' || typeof value.key !== 'string') {
      return fail(res, 400, 'Bad Request. Wrong Type provided for field key');
    }
    key = value.key;
    res.writeHead(200);
    res.end();
  });
}

function serveStatic(req, res) {
  const rel = decodeURIComponent(req.url.split('?')[0]).slice('/static'.length);
  const file = path.join(dir, path.normalize(rel));
  if (!file.startsWith(dir)) return fail(res, 404, '404 page not found');
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) return fail(res, 404, '404 page not found');
    res.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': st.size,
      'Last-Modified': st.mtime.toUTCString(),
    });
    fs.createReadStream(file).pipe(res);
  });
}

http.createServer((req, res) => {
  if (req.url === '/api') return serveApi(req, res);
  if (req.url.startsWith('/static/')) return serveStatic(req, res);
  return fail(res, 404, '404 page not found');
}).listen(Number(port), '127.0.0.1');
