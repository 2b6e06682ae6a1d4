#!/usr/bin/env bash
# HTTP benchmark (not a test): keep-alive GETs of a small fixed answer at 64
# connections, this server beside nginx serving a file of the same size, both
# pinned to the same CPU; then memory per idle connection at 10,000 idle
# connections and the latency of a request while they are open.
# Needs: nginx, wrk, python3 (apt-get install nginx wrk).
# Knobs: SIZE (body bytes), DURATION, ROUNDS (ours and nginx alternate this
# many times), SERVER_CPU, CLIENT_CPUS, IDLE (0 skips the idle test), BUILD
# (an existing build directory is used as it is configured).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build/bench}
size=${SIZE:-64}
duration=${DURATION:-10s}
server_cpu=${SERVER_CPU:-1}
client_cpus=${CLIENT_CPUS:-2,3}
idle=${IDLE:-10000}
rounds=${ROUNDS:-1}
port=18480
nginx_port=18481

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRELIN_BENCH=ON \
    -DTAVRELIN_TESTS=OFF -DTAVRELIN_KEYBOARD=trace >/dev/null
fi
cmake --build "$build" --target bench_http_server >/dev/null

tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

ulimit -n "$(ulimit -Hn)"  # 10,000 idle connections need as many descriptors

# wrk_run URL: prints "requests/s p50 p99".
wrk_run() {
  taskset -c "$client_cpus" wrk -t2 -c64 -d"$duration" --latency "$1" >"$tmp/wrk.txt"
  local rps p50 p99
  rps=$(awk '/Requests\/sec/ {print $2}' "$tmp/wrk.txt")
  p50=$(awk '$1 == "50%" {print $2}' "$tmp/wrk.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$tmp/wrk.txt")
  echo "$rps $p50 $p99"
}

taskset -c "$server_cpu" "$build/bench/bench_http_server" "$port" "$size" &
pids+=($!)
ours_pid=$!

mkdir -p "$tmp/www"
head -c "$size" /dev/zero | tr '\0' x >"$tmp/www/file"
chmod -R a+rX "$tmp/www"
cat >"$tmp/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events { worker_connections 20000; }
http {
  access_log off;
  keepalive_requests 100000000;
  keepalive_timeout 300s;
  server { listen 127.0.0.1:$nginx_port; root $tmp/www; }
}
CONF
taskset -c "$server_cpu" nginx -c "$tmp/nginx.conf" -p "$tmp" &
pids+=($!)
sleep 1

echo "keep-alive GET, $size-byte answer, 64 connections, $duration, server on CPU $server_cpu"
printf "%-8s %12s %10s %10s\n" server req/s p50 p99
for ((r = 0; r < rounds; r++)); do
  read -r ours_rps ours_p50 ours_p99 < <(wrk_run "http://127.0.0.1:$port/")
  read -r ngx_rps ngx_p50 ngx_p99 < <(wrk_run "http://127.0.0.1:$nginx_port/file")
  printf "%-8s %12s %10s %10s\n" ours "$ours_rps" "$ours_p50" "$ours_p99"
  printf "%-8s %12s %10s %10s\n" nginx "$ngx_rps" "$ngx_p50" "$ngx_p99"
  awk -v a="$ours_rps" -v b="$ngx_rps" 'BEGIN { printf "ratio ours/nginx: %.2f\n", a / b }'
done

[ "$idle" -gt 0 ] || exit 0
echo
python3 "$(dirname "$0")/idle.py" "$port" "$ours_pid" "$idle"
