#!/usr/bin/env python3
"""A small HTTP/1.1 server for the client tests, on 127.0.0.1.

Prints "PORT <n>" on its first line once it listens, then serves until its
standard input closes (so it never outlives the test that started it).

Routes:
  /status/<code>          that status code, a short text body with a length
  /bytes/<n>              n body bytes (byte i is i % 251), with Content-Length
  /chunked/<n>/<k>        the same n bytes in chunks of at most k bytes
  /unsized/<n>            the same n bytes, no length, ended by closing
  /cond                   a fixed body with ETag and Last-Modified; answers
                          304 to a matching If-None-Match or If-Modified-Since
  /echo                   the request line and headers as received, as body
  /files/<name>           a file from --root, with ETag (quoted MD5) and
                          Last-Modified, answering 304 like /cond; 404 if absent
  /updates/<name>         the file updates/<name> under --root, like /files
                          (the update server's own path)
  /big/<n>                Content-Length n, then zero bytes sent lazily until
                          n have gone or the client leaves (n may be huge)
  /overlong/<n>/<extra>   Content-Length n, then n + extra pattern bytes
  /endless                no Content-Length; pattern bytes until the client
                          leaves
Files (/files, /updates) also answer "Range: bytes=N-": 206 with
Content-Range from N to the end, guarded by If-Range (a validator other than
the file's ETag or Last-Modified gets the whole file, 200), 416 when N is at
or beyond the end. Query flags on files: ?norange ignores Range (always 200);
?badrange answers a range request with 206 for the whole file (a
Content-Range starting at 0); ?cut=K sends only K body bytes of the answer,
then closes. A file <file>.cut beside a served file, holding K, does the same
once (the server removes it), so that one URL can fail and then succeed.
Every response carries "Connection: close".
"""
import argparse
import email.utils
import urllib.parse
import hashlib
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

COND_BODY = b"conditional body"
COND_ETAG = '"v1-cond"'
COND_LAST_MODIFIED = "Wed, 21 Oct 2015 07:28:00 GMT"


def pattern(n):
    return bytes(i % 251 for i in range(n))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = None

    def log_message(self, format, *args):
        pass

    def send_body(self, code, body, extra=()):
        self.send_response(code)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = True

    def not_modified(self, etag, last_modified):
        inm = self.headers.get("If-None-Match")
        ims = self.headers.get("If-Modified-Since")
        return (inm is not None and inm == etag) or (ims is not None and ims == last_modified)

    def conditional(self, body, etag, last_modified):
        validators = (("ETag", etag), ("Last-Modified", last_modified))
        if self.not_modified(etag, last_modified):
            self.send_response(304)
            for name, value in validators:
                self.send_header(name, value)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return
        self.send_body(200, body, validators)

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.send_body(200, b"got " + body)

    def do_GET(self):
        self.query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
        parts = self.path.split("?")[0].strip("/").split("/")
        route, args = parts[0], parts[1:]
        if route == "status" and args:
            self.send_body(int(args[0]), ("status %s" % args[0]).encode())
        elif route == "bytes" and args:
            self.send_body(200, pattern(int(args[0])))
        elif route == "chunked" and len(args) == 2:
            self.chunked(pattern(int(args[0])), int(args[1]))
        elif route == "unsized" and args:
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(pattern(int(args[0])))
            self.close_connection = True
        elif route == "cond":
            self.conditional(COND_BODY, COND_ETAG, COND_LAST_MODIFIED)
        elif route == "echo":
            head = self.requestline + "\r\n" + str(self.headers)
            self.send_body(200, head.encode("latin-1"))
        elif route == "big" and args:
            self.big(int(args[0]))
        elif route == "overlong" and len(args) == 2:
            n = int(args[0])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.send_header("Connection", "close")
            self.end_headers()
            self.write_quietly(pattern(n + int(args[1])))
            self.close_connection = True
        elif route == "endless":
            self.endless()
        elif route == "files" and args and self.root:
            self.serve_file("/".join(args))
        elif route == "updates" and args and self.root:
            self.serve_file("/".join(parts))
        else:
            self.send_body(404, b"not found")

    def chunked(self, body, size):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        for i in range(0, len(body), size):
            piece = body[i:i + size]
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")
        self.close_connection = True

    def write_quietly(self, data):
        try:
            self.wfile.write(data)
            self.wfile.flush()
            return True
        except (BrokenPipeError, ConnectionResetError):
            return False

    def big(self, n):
        self.send_response(200)
        self.send_header("Content-Length", str(n))
        self.send_header("Connection", "close")
        self.end_headers()
        piece = bytes(65536)
        sent = 0
        while sent < n and self.write_quietly(piece[:min(len(piece), n - sent)]):
            sent += len(piece)
        self.close_connection = True

    def endless(self):
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        piece = pattern(65536)
        while self.write_quietly(piece):
            pass
        self.close_connection = True

    def range_start(self, etag, last_modified):
        """The N of "Range: bytes=N-" when the range applies, else None."""
        value = self.headers.get("Range")
        if value is None or "norange" in self.query or not value.startswith("bytes="):
            return None
        first, _, last = value[len("bytes="):].partition("-")
        if not first.isdigit() or last:
            return None
        guard = self.headers.get("If-Range")
        if guard is not None and guard != etag and guard != last_modified:
            return None
        return int(first)

    def serve_file(self, name):
        path = os.path.realpath(os.path.join(self.root, name))
        if not path.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(path):
            self.send_body(404, b"not found")
            return
        with open(path, "rb") as f:
            body = f.read()
        etag = '"%s"' % hashlib.md5(body).hexdigest()
        last_modified = email.utils.formatdate(os.path.getmtime(path), usegmt=True)
        start = self.range_start(etag, last_modified)
        cut = self.query.get("cut")
        if os.path.isfile(path + ".cut"):
            with open(path + ".cut") as f:
                cut = [f.read().strip()]
            os.remove(path + ".cut")
        if start is None and cut is None:
            self.conditional(body, etag, last_modified)
            return
        validators = [("ETag", etag), ("Last-Modified", last_modified)]
        if start is None:
            code, payload = 200, body
        elif start >= len(body):
            self.send_body(416, b"", validators + [("Content-Range", "bytes */%d" % len(body))])
            return
        else:
            if "badrange" in self.query:
                start = 0
            code, payload = 206, body[start:]
            validators.append(("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body))))
        self.send_response(code)
        for header, value in validators:
            self.send_header(header, value)
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("Connection", "close")
        self.end_headers()
        if cut is not None:
            payload = payload[:int(cut[0])]
        self.write_quietly(payload)
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=None)
    options = parser.parse_args()
    Handler.root = options.root
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    # The test holds the other end of stdin; when it goes, so does the server.
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
