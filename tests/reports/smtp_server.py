#!/usr/bin/python3
"""An SMTP server on loopback for the mail tests.

Prints "PORT <n>" once it listens, and ends when its standard input closes (or on SIGTERM).

Modes:
  smtp        aiosmtpd with AUTH required; every accepted message is written, decoded, to
              OUT/msg-<n>.json (subject, text, attachment, headers, envelope, auth mechanism)
  stall       accepts connections and never says a word
  garbage     answers everything with a line that is no SMTP reply
  drop-data   a scripted session that closes the connection in the middle of DATA
  stall-data  a scripted session that takes the message and never answers its end

--delay MS holds every reply of the smtp mode back by MS milliseconds (a slow server).
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        text = None
        charset = None
        cte = None
        attachment = None
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_filename():
                attachment = {
                    "filename": part.get_filename(),
                    "data_b64": base64.b64encode(part.get_payload(decode=True)).decode(),
                }
            elif part.get_content_type() == "text/plain" and text is None:
                charset = part.get_content_charset()
                cte = part.get("Content-Transfer-Encoding")
                text = part.get_payload(decode=True).decode(charset or "us-ascii")
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_mechanism": getattr(session, "oravik_mechanism", None),
            "login": getattr(session, "oravik_login", None),
            "from": str(msg["from"]),
            "to": str(msg["to"]),
            "subject": str(msg["subject"]),
            "date": str(msg["date"]),
            "message_id": str(msg["message-id"]),
            "charset": charset,
            "cte": cte,
            "text": text,
            "attachment": attachment,
            "raw_headers": envelope.content.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
        }
        self.count += 1
        path = os.path.join(self.out, "msg-%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(path + ".tmp", path)
        return "250 OK"


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
              and auth_data.password.decode() == password)
        if not ok:
            # handled=False lets the server send its own 535 refusal.
            return AuthResult(success=False, handled=False)
        session.oravik_mechanism = mechanism
        session.oravik_login = user
        return AuthResult(success=True)
    return authenticate


def tls_context(args):
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(args.cert, args.key)
    return ctx


async def scripted(reader, writer, mode):
    def send(line):
        writer.write(line.encode() + b"\r\n")

    if mode == "stall":
        await reader.read()  # until the client gives up
        writer.close()
        return
    if mode == "garbage":
        send("hello, this is not a mail server")
        while await reader.readline():
            send("what?")
        writer.close()
        return
    send("220 localhost ESMTP")
    while True:
        line = await reader.readline()
        if not line:
            break
        cmd = line.decode(errors="replace").strip().upper()
        if cmd.startswith("EHLO"):
            send("250-localhost")
            send("250 AUTH LOGIN")
        elif cmd.startswith("AUTH LOGIN"):
            send("334 VXNlcm5hbWU6")
            await reader.readline()
            send("334 UGFzc3dvcmQ6")
            await reader.readline()
            send("235 2.7.0 Authentication successful")
        elif cmd.startswith("DATA"):
            send("354 End data with <CR><LF>.<CR><LF>")
            await writer.drain()
            if mode == "drop-data":
                await reader.read(64)
                writer.transport.abort()
                return
            while True:  # stall-data: take the message, never answer its end
                if not await reader.readline():
                    break
            return
        elif cmd.startswith("QUIT"):
            send("221 Bye")
            break
        else:
            send("250 OK")
        await writer.drain()
    writer.close()


async def main(args):
    loop = asyncio.get_running_loop()
    if args.mode == "smtp":
        recorder = Recorder(args.out)
        ctx = tls_context(args) if args.tls != "none" else None

        smtp_class = SMTP
        if args.delay > 0:
            class SlowSMTP(SMTP):
                async def push(self, status):
                    await asyncio.sleep(args.delay / 1000.0)
                    await super().push(status)
            smtp_class = SlowSMTP

        def factory():
            return smtp_class(recorder,
                        hostname="localhost",
                        tls_context=ctx if args.tls == "starttls" else None,
                        require_starttls=args.tls == "starttls",
                        auth_required=True,
                        auth_require_tls=args.tls == "starttls",
                        authenticator=make_authenticator(args.user, args.password))

        server = await loop.create_server(factory, "127.0.0.1", 0,
                                          ssl=ctx if args.tls == "ssl" else None)
    else:
        server = await asyncio.start_server(lambda r, w: scripted(r, w, args.mode), "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)

    done = asyncio.Event()

    def watch_stdin():
        sys.stdin.read()
        loop.call_soon_threadsafe(done.set)

    threading.Thread(target=watch_stdin, daemon=True).start()
    async with server:
        await done.wait()


if __name__ == "__main__":
    # A plain-text test server that asks for AUTH is what the tests want; no warning about it.
    warnings.simplefilter("ignore")
    p = argparse.ArgumentParser()
    p.add_argument("--mode", default="smtp",
                   choices=["smtp", "stall", "garbage", "drop-data", "stall-data"])
    p.add_argument("--out", default=".")
    p.add_argument("--user", default="desk")
    p.add_argument("--password", default="secret")
    p.add_argument("--tls", default="none", choices=["none", "starttls", "ssl"])
    p.add_argument("--cert")
    p.add_argument("--delay", type=int, default=0)
    p.add_argument("--key")
    asyncio.run(main(p.parse_args()))
