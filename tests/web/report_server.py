#!/usr/bin/env python3
"""Serves the web build on the loopback for the browser test and takes the
page's report: PUT /report/NAME writes NAME into the report folder. Ends when
the page has sent summary.json SUMMARIES times (once unless given: a test
that opens the page again on the same origin, where it keeps its local
storage, waits for more), or after the time limit (status 1).

    report_server.py FOLDER REPORT_FOLDER PORT_FILE TIME_LIMIT_SECONDS [SUMMARIES]

The chosen port is written to PORT_FILE once the server listens."""
import functools
import http.server
import os
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    report_folder = ""
    summaries_wanted = 1
    summaries = 0
    lock = threading.Lock()
    finished = threading.Event()

    def do_PUT(self):
        name = os.path.basename(self.path)
        if not self.path.startswith("/report/") or not name or name.startswith("."):
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(os.path.join(self.report_folder, name), "wb") as out:
            out.write(body)
        self.send_response(204)
        self.end_headers()
        if name == "summary.json":
            with Handler.lock:
                Handler.summaries += 1
                if Handler.summaries >= Handler.summaries_wanted:
                    Handler.finished.set()

    def log_message(self, *args):
        pass


def main():
    folder, report_folder, port_file, limit = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    Handler.report_folder = report_folder
    if len(sys.argv) > 5:
        Handler.summaries_wanted = int(sys.argv[5])
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(port_file, "w") as out:
        out.write(str(server.server_address[1]))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    done = Handler.finished.wait(limit)
    server.shutdown()
    sys.exit(0 if done else 1)


if __name__ == "__main__":
    main()
