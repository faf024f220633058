#!/usr/bin/env bash
# Load on loopback only: wrk against /credential-process of one credential server with cached credentials,
# one request per connection (the server closes each), bounded in time (DURATION, default 5s) and connections.
# Read wrk's latency distribution: the aim is a p50 under 1 ms and at least 2,000 requests per second.
#   bench/credential-server-load.sh [build folder]
set -euo pipefail
build=${1:-build}
duration=${DURATION:-5s}

coproc SERVER { exec "$build/bench/aws_credential_server_bench" --serve; }
server_pid=$SERVER_PID
read -r port token <&"${SERVER[0]}"
wrk --threads 2 --connections ${CONNECTIONS:-4} --duration "$duration" --timeout 2s --latency \
    -H "Authorization: $token" -H "Connection: close" "http://127.0.0.1:$port/credential-process"
# Closing its standard input ends the server.
exec {SERVER[1]}>&-
wait "$server_pid"
