"""Serves the web build's folder on 127.0.0.1: tools/web.sh and the web
tests' one server. A file with a .gz copy beside it goes compressed to a
browser that takes gzip, as static hosts that serve precompressed files send
it."""
import functools
import http.server
import os


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def send_head(self):
        path = self.translate_path(self.path)
        accepted = self.headers.get("Accept-Encoding", "")
        if "gzip" not in accepted or not os.path.isfile(path + ".gz"):
            return super().send_head()
        compressed = open(path + ".gz", "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.fstat(compressed.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return compressed


class QuietHandler(Handler):
    def log_message(self, *args):
        pass


def make_server(folder, port=0, quiet=False):
    """A server of the folder at the port (0: any free one), not yet serving."""
    handler = functools.partial(QuietHandler if quiet else Handler, directory=folder)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
