#!/usr/bin/env python3
"""A small HTTP forward proxy for the downloader's tests: it serves GET requests for absolute http:// URLs by
fetching them directly (never through another proxy), and appends one line per request to a log file: the
request target, then "credentials" when a Proxy-Authorization header came along, else "no-credentials".

    forward-proxy.py HOST PORT LOGFILE
"""
import http.server
import sys
import urllib.request

host, port, log_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class ForwardingHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        credentials = "credentials" if self.headers.get("Proxy-Authorization") else "no-credentials"
        with open(log_path, "a") as log:
            log.write(f"{self.path} {credentials}\n")
        if not self.path.startswith("http://"):
            self.send_error(400, "a forward proxy takes absolute URLs only")
            return
        try:
            with direct.open(self.path) as upstream:
                body = upstream.read()
                status = upstream.status
        except urllib.error.HTTPError as error:
            body, status = error.read(), error.code
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


http.server.ThreadingHTTPServer((host, port), ForwardingHandler).serve_forever()
