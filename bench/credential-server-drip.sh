#!/usr/bin/env bash
# A credential server under a descriptor limit (LIMIT, default 10,000) and more dripping connections than that
# (CONNECTIONS, default 10,500, from four processes that reconnect whatever the server closes), while real
# requests arrive every half second for DURATION seconds (default 30). The aim: every real request answered.
# Loopback only. The descriptors of the drippers count against this shell's own limit.
#   bench/credential-server-drip.sh [build folder]
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
connections=${CONNECTIONS:-10500}
duration=${DURATION:-30}

coproc SERVER { exec prlimit --nofile="${LIMIT:-10000}:${LIMIT:-10000}" "$build/bench/aws_credential_server_bench" --serve; }
server_pid=$SERVER_PID
read -r port token <&"${SERVER[0]}"
drippers=()
for _ in 1 2 3 4; do
    python3 "$here/credential-server-drip.py" drip "$port" $((connections / 4)) $((duration + 5)) &
    drippers+=($!)
done
python3 "$here/credential-server-drip.py" real "$port" "$token" "$duration"
wait "${drippers[@]}"
# Closing its standard input ends the server.
exec {SERVER[1]}>&-
wait "$server_pid"
