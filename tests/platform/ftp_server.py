#!/usr/bin/env python3
"""A real FTP server on the loopback for the tests: pyftpdlib on a free port, serving a folder.

Prints "PORT <n>" once it listens, and ends when its standard input closes, so it never
outlives the test that started it. What happened (logins, folders made, files sent and
received) is appended to the --events file, one line each.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--reader", help="user:password of a read-only account")
    parser.add_argument("--rate", type=int, default=0, help="bytes per second each way; 0 = no limit")
    parser.add_argument("--listing", help="a file whose bytes every LIST answers with")
    parser.add_argument("--events", help="a file to append what happened to")
    args = parser.parse_args()

    root = os.path.realpath(args.root)
    lock = threading.Lock()

    def log(kind, text):
        if not args.events:
            return
        with lock, open(args.events, "a", encoding="utf-8") as events:
            events.write("%s %s\n" % (kind, text))

    def relative(path):
        inside = os.path.relpath(os.path.realpath(path), root)
        return "/" if inside == "." else "/" + inside.replace(os.sep, "/")

    listing = None
    if args.listing:
        with open(args.listing, "rb") as source:
            listing = source.read()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, root, perm="elradfmwMT")
    if args.reader:
        name, password = args.reader.split(":", 1)
        authorizer.add_user(name, password, root, perm="elr")

    class Handler(FTPHandler):
        def on_login(self, username):
            log("LOGIN", username)

        def on_file_sent(self, file):
            log("SENT", relative(file))

        def on_incomplete_file_sent(self, file):
            log("SENT-INCOMPLETE", relative(file))

        def on_file_received(self, file):
            log("RECEIVED", relative(file))

        def on_incomplete_file_received(self, file):
            log("RECEIVED-INCOMPLETE", relative(file))

        def ftp_MKD(self, path):
            log("MKD", relative(path))
            return super().ftp_MKD(path)

        def ftp_LIST(self, path):
            if listing is None:
                return super().ftp_LIST(path)
            self.push_dtp_data(listing, isproducer=False, cmd="LIST")
            return path

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0  # a refused login is answered at once
    if args.rate > 0:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.rate
            write_limit = args.rate
        Handler.dtp_handler = Throttled

    logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    def end_with_parent():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=end_with_parent, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
