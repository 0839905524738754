#!/usr/bin/env python3
"""Serves the example dashboard on the development origin, loopback only.

    python3 examples/dashboard/serve.py [PORT]

/dashboard is the page (the address the shell opens by default), /dashboard.js
its script; nothing else is served.
"""
import http.server
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
FILES = {
    "/dashboard": ("index.html", "text/html; charset=utf-8"),
    "/dashboard.js": ("dashboard.js", "text/javascript; charset=utf-8"),
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path == "/":
            self.send_response(302)
            self.send_header("Location", "/dashboard")
            self.end_headers()
            return
        if path not in FILES:
            self.send_error(404)
            return
        name, content_type = FILES[path]
        body = (HERE / name).read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    # The shell's own "[pexo] " lines share the terminal: keep quiet.
    def log_message(self, format, *args):
        pass


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 3000
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
