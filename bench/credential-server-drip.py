# Load for bench/credential-server-drip.sh, on loopback only.
#   drip PORT N SECONDS        keeps N connections sending one byte a second, reconnecting those the server closes
#   real PORT TOKEN SECONDS    a real request every half second; prints how many were answered and how fast
import selectors
import socket
import sys
import time

mode, port = sys.argv[1], int(sys.argv[2])


def drip(total, duration):
    selector = selectors.DefaultSelector()
    sent = {}
    closed = 0

    def connect():
        connection = socket.socket()
        connection.setblocking(False)
        try:
            connection.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        except OSError:
            connection.close()
            return False
        sent[connection] = 0
        selector.register(connection, selectors.EVENT_READ)
        return True

    def drop(connection):
        nonlocal closed
        selector.unregister(connection)
        sent.pop(connection, None)
        connection.close()
        closed += 1

    head = b"GET /health HTTP/1.1\r\nX-Drip: " + b"x" * 100_000
    end = time.time() + duration
    next_byte = time.time()
    while time.time() < end:
        while len(sent) < total and connect():
            pass
        if time.time() >= next_byte:
            next_byte += 1
            for connection in list(sent):
                try:
                    connection.send(head[sent[connection]:sent[connection] + 1])
                    sent[connection] += 1
                except BlockingIOError:
                    pass
                except OSError:
                    drop(connection)
        for key, _ in selector.select(timeout=max(0, min(0.2, next_byte - time.time()))):
            try:
                data = key.fileobj.recv(4096)
            except OSError:
                data = b""
            if not data:
                drop(key.fileobj)
    print(f"dripper: {closed} connections closed by the server", flush=True)


def real(token, duration):
    time.sleep(3)  # the drippers open their connections first
    request = f"GET /health HTTP/1.1\r\nAuthorization: {token}\r\n\r\n".encode()
    times, failed = [], 0
    end = time.time() + duration
    while time.time() < end:
        start = time.time()
        try:
            connection = socket.create_connection(("127.0.0.1", port), timeout=10)
            connection.sendall(request)
            reply = b""
            while chunk := connection.recv(4096):
                reply += chunk
            connection.close()
            if reply.startswith(b"HTTP/1.1 200"):
                times.append(time.time() - start)
            else:
                failed += 1
        except OSError:
            failed += 1
        time.sleep(0.5)
    times.sort()
    median = times[len(times) // 2] * 1000 if times else 0
    longest = times[-1] * 1000 if times else 0
    print(f"real requests answered: {len(times)}, unanswered within 10 s: {failed}; "
          f"median {median:.1f} ms, longest {longest:.1f} ms", flush=True)


if mode == "drip":
    drip(int(sys.argv[3]), float(sys.argv[4]))
else:
    real(sys.argv[3], float(sys.argv[4]))
