#!/usr/bin/env bash
# dnsperf on loopback against our DNS server (the tests' serving executable: a host table, then NXDOMAIN) and, in
# the same run, against dnsmasq answering the same 50 names from an additional hosts file with its cache off.
# Two figures each: the queries per second with dnsperf's 100 queries outstanding for DURATION seconds (default 5),
# and the median latency of queries sent one at a time (SERIAL queries, default 500; dnsperf paces serial queries,
# so that takes about ten seconds a server). The aim: at least 0.6 times dnsmasq's queries per second and at most
# 1.5 times its serial p50; the script exits 1 when either is missed, and 2, saying why, when it cannot measure.
#   bench/dns-server-load.sh [build folder]
set -Eeuo pipefail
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

fail() {
    echo "dns-server-load: $*" >&2
    exit 2
}
# A step that fails ends the run with its line and command, never silently.
trap 'echo "dns-server-load: line $LINENO: \"$BASH_COMMAND\" failed" >&2' ERR

for tool in dig dnsperf dnsmasq python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done
[ -x "$build/tests/DNSServer/dns_serve" ] || fail "$build/tests/DNSServer/dns_serve is missing: build the dns_serve target"

free_port() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until the server of `pid` answers on `port`: 0 when it does, 1 when it ended first (its port was taken
# between the choice and its bind, or it failed otherwise), 2 when it runs and does not answer within 5 s.
answers() {
    local port=$1 pid=$2
    for _ in $(seq 1 50); do
        [ "$(dig @127.0.0.1 -p "$port" +tries=1 +time=1 +short host1.test A 2>/dev/null)" = 10.0.0.2 ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 2
}

# Starts server NAME (its start function takes the port) on a free port; sets the variable NAME to that port.
# Another process may take a free port before the server binds it, so a server that ends at once gets a new
# port, up to five times; its output is in $work/NAME.log and shown when it cannot start.
start_server() {
    local name=$1 starter=$2 port pid status
    for attempt in 1 2 3 4 5; do
        port=$(free_port)
        "$starter" "$port" >"$work/$name.log" 2>&1 &
        pid=$!
        status=0
        answers "$port" "$pid" || status=$?
        if [ "$status" = 0 ]; then
            pids+=("$pid")
            printf -v "$name" '%s' "$port"
            return 0
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        if [ "$status" = 2 ]; then
            fail "$name runs on port $port but answers no query within 5 s; its output: $(cat "$work/$name.log")"
        fi
        echo "dns-server-load: $name ended at start on port $port (attempt $attempt): $(cat "$work/$name.log")" >&2
    done
    fail "$name did not start in 5 attempts"
}

hosts=()
for index in $(seq 1 50); do
    address="10.0.0.$((index + 1))"
    hosts+=("host$index.test=$address")
    echo "$address host$index.test" >>"$work/hosts"
    echo "host$index.test A" >>"$work/queries"
done

run_ours() {
    exec "$build/tests/DNSServer/dns_serve" udp 127.0.0.1 "$1" "${hosts[@]}"
}
run_dnsmasq() {
    exec dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --addn-hosts="$work/hosts" \
        --cache-size=0 --user=root --pid-file= --bind-interfaces --listen-address=127.0.0.1 --port="$1"
}
start_server ours run_ours
start_server theirs run_dnsmasq

queries_per_second() {
    local report rate
    report=$(dnsperf -s 127.0.0.1 -p "$1" -d "$work/queries" -l "$duration" 2>&1) || fail "dnsperf on port $1 failed: $report"
    rate=$(sed -n 's/^ *Queries per second: *//p' <<<"$report")
    [ -n "$rate" ] || fail "dnsperf on port $1 reported no rate: $report"
    echo "$rate"
}
serial_p50() {
    local report p50
    report=$(dnsperf -s 127.0.0.1 -p "$1" -d "$work/queries" -n $((serial / 50)) -q 1 -v 2>&1) ||
        fail "serial dnsperf on port $1 failed: $(tail -n 20 <<<"$report")"
    p50=$(awk '/^> /{print $NF}' <<<"$report" | sort -g | awk '{ latency[NR] = $1 } END { print latency[int((NR + 1) / 2)] }')
    [ -n "$p50" ] || fail "serial dnsperf on port $1 gave no latencies: $(tail -n 20 <<<"$report")"
    echo "$p50"
}

ours_qps=$(queries_per_second "$ours")
theirs_qps=$(queries_per_second "$theirs")
ours_p50=$(serial_p50 "$ours")
theirs_p50=$(serial_p50 "$theirs")

# A missed aim is a result, not a failing step.
trap - ERR
awk -v oq="$ours_qps" -v tq="$theirs_qps" -v op="$ours_p50" -v tp="$theirs_p50" 'BEGIN {
    printf "queries per second: ours %.0f, dnsmasq %.0f, ratio %.2f (aim >= 0.60)\n", oq, tq, oq / tq
    printf "serial p50 latency: ours %.1f us, dnsmasq %.1f us, ratio %.2f (aim <= 1.50)\n", op * 1e6, tp * 1e6, op / tp
    exit (oq / tq >= 0.6 && op / tp <= 1.5) ? 0 : 1
}'
