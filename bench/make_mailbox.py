#!/usr/bin/env python3
"""Fills a maildir with a realistic mix of customer messages of about 10 KB.

  make_mailbox.py MAILDIR COUNT BATCH

60 % multipart/alternative (plain and HTML), 25 % multipart/mixed with a
small PNG or PDF attached, 15 % plain text. Bodies are quoted-printable
UTF-8 English text with a few accented words; sender names, subjects and
attachment names are RFC 2047 encoded. The same COUNT and a fixed seed give
the same messages every time; BATCH only changes the file names (the
server remembers the names it has seen).
"""
import base64
import os
import quopri
import random
import struct
import sys
import zlib
from email.header import Header

WORDS = (
    "the of and to a in is you that it he was for on are as with his they I at be this have from or one had by "
    "word but not what all were we when your can said there use an each which she do how their if will up other "
    "about out many then them these so some her would make like him into time has look two more write go see "
    "number no way could people my than first water been call who now find long down day did get come made may "
    "part over new take only little work know place year live me back give most very after thing our just name "
    "good man think say great where help through much before line right too old any same tell want show also "
    "around form three small set put end does another well large must even such because turn here why ask "
    "account invoice payment delivery shipping package refund customer support service product price "
    "subscription password login email address phone problem issue error update version install download "
    "license key receipt return exchange warranty discount coupon cancel renew billing credit card bank "
    "transfer confirm request thanks please regards sorry question reply message attached report week month "
    "today tomorrow morning office team manager company business client contract meeting schedule project").split()
ACCENTED = ["café", "résumé", "naïve", "Zürich", "déjà", "façade", "Müller", "señor", "coöperate", "Åsa"]
FIRST = ["René", "Zoë", "Jürgen", "Ann", "Bob", "Chloé", "José", "Ingrid", "Łukasz", "Mary", "Søren", "Tom"]
LAST = ["Dupré", "Müller", "Smith", "García", "Nørgaard", "Brown", "O'Neil", "Kowalski", "Lee", "Martín"]


def text(rng, size):
    out, n = [], 0
    while n < size:
        words = [rng.choice(ACCENTED) if rng.random() < 0.02 else rng.choice(WORDS) for _ in range(rng.randint(6, 18))]
        s = " ".join(words).capitalize() + ("?" if rng.random() < 0.15 else ".")
        out.append(s)
        n += len(s) + 1
    lines, line = [], ""
    for s in out:
        if len(line) + len(s) > 300:
            lines.append(line.strip())
            line = ""
        line += s + " "
    lines.append(line.strip())
    return "\n\n".join(lines)


def qp(body):
    return quopri.encodestring(body.replace("\n", "\r\n").encode("utf-8")).decode("ascii")


def png(rng):
    width, height = 24, 24
    raw = b"".join(b"\0" + bytes(rng.randrange(256) for _ in range(width * 3)) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def pdf(rng):
    words = " ".join(rng.choice(WORDS) for _ in range(60))
    stream = ("BT /F1 11 Tf 40 780 Td (%s) Tj ET" % words).encode("ascii")
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"]
    out, offsets = b"%PDF-1.4\n", []
    for i, obj in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + obj + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def encoded(s):
    return Header(s, "utf-8").encode() if any(ord(c) > 127 for c in s) else s


def b64(data):
    s = base64.b64encode(data).decode("ascii")
    return "\n".join(s[i:i + 76] for i in range(0, len(s), 76))


def message(rng, n):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    name = "%s %s" % (first, last)
    address = "%s.%s%d@example.%s" % (first.lower().encode("ascii", "ignore").decode(),
                                      last.lower().encode("ascii", "ignore").decode().replace("'", ""), n,
                                      rng.choice(["com", "de", "fr", "org"]))
    subject = "%s %s #%d" % (rng.choice(["Question about my", "Problem with the", "Re: your", "Über die",
                                         "Demande de", "Refund for"]),
                             rng.choice(["invoice", "order", "Rechnung", "licence", "café order", "subscription"]), n)
    head = ("From: %s <%s>\nTo: Help Desk <help@shop.example>\nSubject: %s\n"
            "Date: Mon, %02d Mar 2024 %02d:%02d:00 +0100\nMessage-ID: <bench-%d@example.com>\nMIME-Version: 1.0\n"
            % (encoded(name), address, encoded(subject), 1 + n % 28, n % 24, n % 60, n))
    kind = rng.random()
    boundary = "=_bench_%d_%d" % (n, rng.randrange(10 ** 9))
    if kind < 0.60:
        plain = text(rng, 4200)
        html = "<html><body>" + "".join("<p>%s</p>" % p for p in plain.split("\n\n")) + "</body></html>"
        return head + ('Content-Type: multipart/alternative; boundary="%s"\n\n--%s\n'
                       "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n%s\n"
                       "--%s\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                       "%s\n--%s--\n") % (boundary, boundary, qp(plain), boundary, qp(html), boundary)
    if kind < 0.85:
        plain = text(rng, 6500)
        if rng.random() < 0.5:
            data, ctype, fname = png(rng), "image/png", "Bildschirmfoto %d é.png" % n
        else:
            data, ctype, fname = pdf(rng), "application/pdf", "Facture n°%d.pdf" % n
        return head + ('Content-Type: multipart/mixed; boundary="%s"\n\n--%s\n'
                       "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n%s\n"
                       '--%s\nContent-Type: %s; name="%s"\nContent-Transfer-Encoding: base64\n'
                       'Content-Disposition: attachment; filename="%s"\n\n%s\n--%s--\n') % (
            boundary, boundary, qp(plain), boundary, ctype, encoded(fname), encoded(fname), b64(data), boundary)
    plain = text(rng, 9000)
    return head + ("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n%s\n"
                   % qp(plain))


def main():
    maildir, count, batch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(20240304)
    for n in range(1, count + 1):
        data = message(rng, n).replace("\r\n", "\n").encode("utf-8")
        name = "%d.M%06dP%d.bench" % (1700000000 + n, n, batch)
        tmp = os.path.join(maildir, "tmp", name)
        with open(tmp, "wb") as f:
            f.write(data)
        os.rename(tmp, os.path.join(maildir, "new", name))


if __name__ == "__main__":
    main()
