#!/usr/bin/env bash
# Two of the tests' DNS servers on loopback, and one query forged from server A's port to server B: the forger
# holds A's port first and A binds it after (SO_REUSEADDR), so B's reply reaches A. Prints the CPU seconds each
# server spent in the SECONDS (default 5) after the query; the aim is none, as no reply is ever answered.
#   bench/dns-server-forged-query.sh [build folder]
set -euo pipefail
build=${1:-build}
exec python3 - "$build/tests/DNSServer/dns_serve" "${SECONDS_AFTER:-5}" <<'PYTHON'
import os, socket, subprocess, sys, time

serve, seconds = sys.argv[1], float(sys.argv[2])
query = bytes.fromhex("123401000001000000000000" "03776562047465737400" "00010001")  # web.test A


def free_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def answers(port):
    client = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    client.settimeout(0.1)
    for _ in range(50):
        client.sendto(query, ("127.0.0.1", port))
        try:
            client.recv(512)
            return True
        except socket.timeout:
            pass
    return False


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


port_a, port_b = free_port(), free_port()
forger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
forger.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
forger.bind(("127.0.0.1", port_a))
servers = [subprocess.Popen([serve, "udp", "127.0.0.1", str(port), "web.test=10.0.0.2"]) for port in (port_a, port_b)]
try:
    assert answers(port_a) and answers(port_b), "the servers do not answer"
    before = [cpu_seconds(server.pid) for server in servers]
    forger.sendto(query, ("127.0.0.1", port_b))
    time.sleep(seconds)
    spent = [cpu_seconds(server.pid) - start for server, start in zip(servers, before)]
    print(f"CPU in the {seconds:g} s after one forged query: server A {spent[0]:.2f} s, server B {spent[1]:.2f} s")
finally:
    for server in servers:
        server.terminate()
        server.wait()
PYTHON
