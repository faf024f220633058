#!/usr/bin/env bash
# dnsperf on loopback against our DNS server (the tests' serving executable: a host table, then NXDOMAIN) and, in
# the same run, against dnsmasq answering the same 50 names from an additional hosts file with its cache off.
# Two figures each: the queries per second with dnsperf's 100 queries outstanding for DURATION seconds (default 5),
# and the median latency of queries sent one at a time (SERIAL queries, default 500; dnsperf paces serial queries,
# so that takes about ten seconds a server). The aim: at least 0.6 times dnsmasq's queries per second and at most
# 1.5 times its serial p50; the script exits 1 when either is missed.
#   bench/dns-server-load.sh [build folder]
set -euo pipefail
build=${1:-build}
duration=${DURATION:-5}
serial=${SERIAL:-500}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

answers() {
    for _ in $(seq 1 50); do
        [ "$(dig @127.0.0.1 -p "$1" +tries=1 +time=1 +short host1.test A)" = 10.0.0.2 ] && return 0
        sleep 0.1
    done
    echo "dns-server-load: nothing answers on port $1" >&2
    return 1
}

hosts=()
for index in $(seq 1 50); do
    address="10.0.0.$((index + 1))"
    hosts+=("host$index.test=$address")
    echo "$address host$index.test" >>"$work/hosts"
    echo "host$index.test A" >>"$work/queries"
done

ours=$(free_port)
"$build/tests/DNSServer/dns_serve" udp 127.0.0.1 "$ours" "${hosts[@]}" &
pids+=($!)
theirs=$(free_port)
dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --addn-hosts="$work/hosts" \
    --cache-size=0 --user=root --pid-file= --bind-interfaces --listen-address=127.0.0.1 --port="$theirs" &
pids+=($!)
answers "$ours"
answers "$theirs"

queries_per_second() {
    dnsperf -s 127.0.0.1 -p "$1" -d "$work/queries" -l "$duration" | sed -n 's/^ *Queries per second: *//p'
}
serial_p50() {
    dnsperf -s 127.0.0.1 -p "$1" -d "$work/queries" -n $((serial / 50)) -q 1 -v |
        awk '/^> /{print $NF}' | sort -g | awk '{ latency[NR] = $1 } END { print latency[int((NR + 1) / 2)] }'
}

ours_qps=$(queries_per_second "$ours")
theirs_qps=$(queries_per_second "$theirs")
ours_p50=$(serial_p50 "$ours")
theirs_p50=$(serial_p50 "$theirs")

awk -v oq="$ours_qps" -v tq="$theirs_qps" -v op="$ours_p50" -v tp="$theirs_p50" 'BEGIN {
    printf "queries per second: ours %.0f, dnsmasq %.0f, ratio %.2f (aim >= 0.60)\n", oq, tq, oq / tq
    printf "serial p50 latency: ours %.1f us, dnsmasq %.1f us, ratio %.2f (aim <= 1.50)\n", op * 1e6, tp * 1e6, op / tp
    exit (oq / tq >= 0.6 && op / tp <= 1.5) ? 0 : 1
}'
