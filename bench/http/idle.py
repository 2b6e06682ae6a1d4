#!/usr/bin/env python3
"""Opens N keep-alive connections to a server (each makes one request and then
stays idle), reports the server's resident memory per idle connection, and
times single requests on one more connection while they are open.

Usage: idle.py PORT SERVER_PID N
"""
import socket
import statistics
import sys
import time


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def threads(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


REQUEST = b"GET / HTTP/1.1\r\nHost: bench\r\n\r\n"


def request(sock):
    sock.sendall(REQUEST)
    data = b""
    while b"\r\n\r\n" not in data:
        data += sock.recv(65536)
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(body) < length:
        body += sock.recv(65536)


def latencies(port, count):
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    out = []
    for _ in range(count):
        t = time.perf_counter()
        request(s)
        out.append((time.perf_counter() - t) * 1e6)
    s.close()
    return out


def main():
    port, pid, n = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    base_lat = latencies(port, 200)
    time.sleep(0.5)
    before = rss_kib(pid)
    conns = []
    for _ in range(n):
        s = socket.create_connection(("127.0.0.1", port))
        request(s)
        conns.append(s)
    time.sleep(2)
    after = rss_kib(pid)
    lat = latencies(port, 200)
    print(f"idle connections: {n}")
    print(f"server RSS before: {before} KiB, with them open: {after} KiB, threads: {threads(pid)}")
    print(f"memory per idle connection: {(after - before) * 1024 / n:.0f} bytes")
    print(f"one request alone: p50 {statistics.median(base_lat):.0f} us")
    print(f"one request with them open: p50 {statistics.median(lat):.0f} us, "
          f"max {max(lat):.0f} us")
    for s in conns:
        s.close()


if __name__ == "__main__":
    main()
