#!/usr/bin/env python3
"""Receives the records the program publishes by HTTP POST and keeps each as it came.

    post_receiver.py PORT DIR

Listens on 127.0.0.1:PORT; each POST's body is saved whole as DIR/NNNNNN.form (in the order
received) and answered "ok" (200, a body: the program marks the record published). Point the
program's publishing address (POSTPUBLISHURL) at http://127.0.0.1:PORT/, then compare the posts
with the sheet by chain_check.py --posts DIR.
"""
import itertools
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    numbers = itertools.count(len(os.listdir(folder)) + 1)
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock:
                path = os.path.join(folder, "%06d.form" % next(numbers))
            with open(path, "wb") as f:
                f.write(body)
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")

        def log_message(self, *args):
            pass

    print("receiving on http://127.0.0.1:%d/ into %s" % (port, folder), flush=True)
    ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()


if __name__ == "__main__":
    main()
