#!/usr/bin/env python3
"""Clients that stall, for bench/stall: opens many connections that stop
part-way and holds them, then reports the server's threads and resident
memory. Usage: stall.py PORT SERVER_PID KIND COUNT [SECONDS]

KIND is one of:
  body     a POST /api whose 64-byte body stops after 10 bytes
  reader   a GET of /static/16m.bin that is never read (small receive buffer)
  head     a 1 MiB head of tiny fields that never ends
  headbody a whole 1 MiB head of tiny fields, then a body that stops
  idle     one GET answered, then the connection idles (keep-alive)
  silent   a connection that sends nothing
  reset    COUNT connections, each a 70 KB head that never ends, opened in
           waves of 1,000 and then reset by the client one after another
  unread   a GET / announcing a 100,000-byte body that never comes
  chunk404 a GET of a missing file with a chunked body that never ends
  bigbody  a POST /api announcing a 100,000-byte body, stopped after 10 bytes
  chunked  a chunked POST /api, stopped inside its first chunk
  continue a POST /api waiting for "100 Continue", its body never sent
  pages    4 pipelined page loads whose answers are never read
  sheets   400 pipelined style sheets whose answers are never read
  ranges   a range request of three parts of /static/16m.bin, never read
  every    COUNT clients of each of the kinds from unread to reader at once
The connections are held for SECONDS (default 0: until stdin ends); the
figures are printed once they are all open and again after they closed.
"""
import socket
import struct
import sys
import time


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def report(pid, when):
    print(f"{when}: RSS {status(pid, 'VmRSS') / 1024:.1f} MiB, threads {status(pid, 'Threads')}",
          flush=True)


def tiny_fields(size):
    out = bytearray()
    i = 0
    while len(out) < size:
        out += b"a%x:b\r\n" % i
        i += 1
    return bytes(out)


POST_JSON = b"POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
STALLS = {
    "unread": b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n",
    "chunk404": (b"GET /static/missing HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 b"10\r\nabc"),
    "bigbody": POST_JSON + b"Content-Length: 100000\r\n\r\n{\"key\":\"VK",
    "chunked": POST_JSON + b"Transfer-Encoding: chunked\r\n\r\n20\r\n{\"key\":\"VK",
    "continue": POST_JSON + b"Expect: 100-continue\r\nContent-Length: 30\r\n\r\n",
    "pages": b"GET / HTTP/1.1\r\nHost: x\r\n\r\n" * 4,
    "sheets": b"GET /static/site.css HTTP/1.1\r\nHost: x\r\n\r\n" * 400,
    "ranges": (b"GET /static/16m.bin HTTP/1.1\r\nHost: x\r\n"
               b"Range: bytes=0-999999,2000000-5999999,8000000-\r\n\r\n"),
}
# UNREAD are the kinds whose clients never read: a small receive buffer.
UNREAD = {"reader", "pages", "sheets", "ranges"}


def opening(kind):
    if kind in STALLS:
        return STALLS[kind]
    if kind == "body":
        return (b"POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                b"Content-Length: 64\r\n\r\n{\"key\":\"VK")
    if kind == "reader":
        return b"GET /static/16m.bin HTTP/1.1\r\nHost: x\r\n\r\n"
    fields = tiny_fields((1 << 20) - 200)
    if kind == "head":
        return b"GET / HTTP/1.1\r\nHost: x\r\n" + fields
    if kind == "headbody":
        return (b"POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                b"Content-Length: 64\r\n" + fields + b"\r\n{\"key\"")
    if kind == "idle":
        return b"GET /static/1k.bin HTTP/1.1\r\nHost: x\r\n\r\n"
    if kind == "silent":
        return b""
    raise SystemExit(f"unknown kind {kind}")


def resets(port, count):
    # In waves of 1,000 open at once, so that their buffers share the heap
    # with everything else, then reset one after another.
    head = b"GET / HTTP/1.1\r\nHost: x\r\n" + tiny_fields(70000)
    start = time.monotonic()
    done = 0
    while done < count:
        wave = []
        for _ in range(min(1000, count - done)):
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.connect(("127.0.0.1", port))
            s.sendall(head)
            wave.append(s)
        time.sleep(0.5)
        for s in wave:
            s.close()
        done += len(wave)
    print(f"{count} resets in {time.monotonic() - start:.1f} s", flush=True)


def main():
    port, pid, kind, count = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    hold = float(sys.argv[5]) if len(sys.argv) > 5 else 0
    if kind == "reset":
        report(pid, "before")
        resets(port, count)
        report(pid, "after")
        return
    kinds = list(STALLS) + ["reader"] if kind == "every" else [kind]
    report(pid, "before")
    socks = []
    for k in kinds:
        data = opening(k)
        for _ in range(count):
            s = socket.socket()
            if k in UNREAD:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            try:
                s.connect(("127.0.0.1", port))
                s.sendall(data)
            except OSError as e:  # the server gave this one up (a reset)
                print(f"{k}: {e}", flush=True)
            if k == "idle":
                got = b""
                while b"\r\n\r\n" not in got or len(got) < got.index(b"\r\n\r\n") + 4 + 1024:
                    got += s.recv(65536)
            socks.append(s)
    time.sleep(2)
    report(pid, f"{count} {kind} clients open")
    if hold > 0:
        time.sleep(hold)
    else:
        sys.stdin.read()
    report(pid, f"{count} {kind} clients still open")
    for s in socks:
        s.close()
    time.sleep(2)
    report(pid, "after they closed")


if __name__ == "__main__":
    main()
