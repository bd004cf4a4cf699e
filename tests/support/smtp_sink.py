#!/usr/bin/env python3
"""A loopback SMTP server for the sending tests and the benchmark.

Listens on 127.0.0.1 (a free port unless --port is given), prints
"READY <port>" on its standard output once it accepts connections, and keeps
every message it accepts as NNNN.eml (the bytes received) and NNNN.json (the
envelope and the login) in the --out folder. It never connects anywhere.
"""

import argparse
import asyncio
import base64
import hmac
import json
import os
import signal
import ssl
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

ALL_MECHANISMS = ("PLAIN", "LOGIN", "CRAM-MD5")


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0
        self.refuse = {a.lower() for a in args.refuse}
        self.defer = {a.lower() for a in args.defer}

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        if address.lower() in self.defer:
            return "450 4.2.1 <%s>: Mailbox busy, try again later" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.args.out:
            stem = os.path.join(self.args.out, "%04d" % self.count)
            with open(stem + ".eml", "wb") as f:
                f.write(envelope.original_content or b"")
            record = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "login": getattr(session, "vr_login", None),
                "mechanism": getattr(session, "vr_mechanism", None),
                "tls": session.ssl is not None
                       or server.transport.get_extra_info("ssl_object") is not None,
                "peer": session.peer[0] if session.peer else None,
                "peer_port": session.peer[1] if session.peer else None,
            }
            # The .json is written last: its presence means the message is complete.
            with open(stem + ".json.tmp", "w") as f:
                json.dump(record, f)
            os.replace(stem + ".json.tmp", stem + ".json")
        return "250 2.0.0 Ok: queued as %d" % self.count

    async def auth_CRAM__MD5(self, server, args):
        challenge = ("<%d.%f@vandor.test>" % (os.getpid(), time.time())).encode()
        response = await server.challenge_auth(challenge)
        if not isinstance(response, bytes):
            return AuthResult(success=False, handled=False)
        try:
            login, digest = response.decode().rsplit(" ", 1)
        except ValueError:
            return AuthResult(success=False, handled=False)
        expected = hmac.new(self.args.password.encode(), challenge, "md5").hexdigest()
        if login == self.args.user and hmac.compare_digest(digest, expected):
            server.session.vr_login = login
            server.session.vr_mechanism = "CRAM-MD5"
            return AuthResult(success=True, auth_data=LoginPassword(login.encode(), b""))
        return AuthResult(success=False, handled=False)


def make_authenticator(args):
    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        if ok:
            session.vr_login = args.user
            session.vr_mechanism = mechanism
        return AuthResult(success=ok, handled=False)
    return authenticator


def tls_context(args):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    return context


async def main(args):
    handler = Handler(args)
    offered = [m.strip().upper() for m in args.mechanisms.split(",") if m.strip()]
    excluded = [m for m in ALL_MECHANISMS if m not in offered]
    use_auth = bool(args.user)

    def factory():
        kwargs = dict(
            hostname="sink.vandor.test",
            data_size_limit=0,
            auth_required=use_auth,
            auth_require_tls=False,
            auth_exclude_mechanism=excluded,
        )
        if use_auth:
            kwargs["authenticator"] = make_authenticator(args)
        if args.starttls:
            kwargs["tls_context"] = tls_context(args)
            kwargs["require_starttls"] = True
        return SMTP(handler, **kwargs)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        factory, host="127.0.0.1", port=args.port,
        ssl=tls_context(args) if args.implicit_tls else None)
    port = server.sockets[0].getsockname()[1]
    print("READY %d" % port, flush=True)
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    if args.watch_stdin:
        # Ends with its parent: the standard input closes when the test ends.
        loop.add_reader(sys.stdin.fileno(), lambda: (os.read(sys.stdin.fileno(), 65536) or stop.set()))
    await stop.wait()
    server.close()
    print("COUNT %d" % handler.count, flush=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--out", default="")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--mechanisms", default="PLAIN,LOGIN,CRAM-MD5")
    parser.add_argument("--starttls", action="store_true")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--defer", action="append", default=[])
    parser.add_argument("--watch-stdin", action="store_true")
    asyncio.run(main(parser.parse_args()))
