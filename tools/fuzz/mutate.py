#!/usr/bin/env python3
"""A mutation fuzzer for qzjob, run by hand and kept out of the build and CI.

It plays mutated job files, bitmaps, DEVMODE statements and damaged registry
stores through the real qzjob (best the sanitizer build) and keeps every case
that ends in a signal, a sanitizer report or a hang:

    python3 tools/fuzz/mutate.py --qzjob build-asan/tools/qzjob --seconds 300 --out /tmp/qzfuzz

A case that finds a fault belongs in a test of its own once it is fixed.
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.normpath(os.path.join(HERE, "..", "..", "examples"))
JOBS = ["label.job", "two_pages.job", "landscape.job", "shipping-label.job", "drawing.job"]
BMPS = ["logo.bmp", "badge.bmp", "photo.bmp", "ramp.bmp"]
EXTREMES = [b"0", b"-1", b"1", b"65535", b"65536", b"2147483647", b"-2147483648", b"99999999999", b"0x7FFFFFFF"]
DEVMODE_FIELDS = [b"dmSize", b"dmDriverExtra", b"dmFields", b"dmPaperSize", b"dmCopies", b"dmOrientation",
                  b"PaperID", b"CutNum", b"Copies", b"Overlay", b"SaveKey"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mutate_bytes(data, rng, count=None):
    data = bytearray(data)
    for _ in range(count or rng.randint(1, 8)):
        if not data:
            break
        i = rng.randrange(len(data))
        choice = rng.random()
        if choice < 0.4:
            data[i] ^= 1 << rng.randrange(8)
        elif choice < 0.6:
            data[i] = rng.choice([0, 0xFF, 0x7F, 0x80])
        elif choice < 0.8:
            del data[i:i + rng.randint(1, 16)]
        else:
            data[i:i] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
    return bytes(data)


def mutate_job(text, rng):
    lines = text.split(b"\n")
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(lines))
        words = lines[i].split(b" ")
        j = rng.randrange(len(words))
        choice = rng.random()
        if choice < 0.5:
            words[j] = rng.choice(EXTREMES)
        elif choice < 0.7:
            words.insert(j, rng.choice(EXTREMES))
        elif choice < 0.85:
            lines.insert(i, lines[rng.randrange(len(lines))])
        else:
            del words[j]
        lines[i] = b" ".join(words)
    return b"\n".join(lines)


def devmode_line(rng):
    fields = rng.sample(DEVMODE_FIELDS, rng.randint(1, 4))
    return b"devmode " + b" ".join(f + b"=" + rng.choice(EXTREMES + [b"72", b"76", b"220", b"300", b"520"])
                                   for f in fields) + b"\n"


def mutate_bmp(data, rng):
    data = bytearray(data)
    # Header fields: sizes, offsets, dimensions, depth, compression, colours.
    for _ in range(rng.randint(1, 3)):
        offset = rng.choice([2, 10, 14, 18, 22, 26, 28, 30, 34, 46])
        width = 2 if offset in (26, 28) else 4
        value = rng.choice([0, 1, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, rng.randrange(1 << 16)])
        data[offset:offset + width] = struct.pack("<I", value & 0xFFFFFFFF)[:width]
    if rng.random() < 0.3:
        data = data[:rng.randrange(len(data))]
    return bytes(data)


def run(qzjob, args, cwd, timeout):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    try:
        p = subprocess.run([qzjob] + args, cwd=cwd, capture_output=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return "hang", b""
    err = p.stderr
    if p.returncode < 0 or p.returncode >= 128:
        return "signal %d" % p.returncode, err
    if b"AddressSanitizer" in err or b"runtime error:" in err or b"LeakSanitizer" in err:
        return "sanitizer", err
    return None, err


def one_case(qzjob, rng, work, timeout):
    """Builds one mutated case in work and plays it; returns (fault, what, stderr)."""
    for name in BMPS:
        shutil.copy(os.path.join(EXAMPLES, name), work)
    job = read(os.path.join(EXAMPLES, rng.choice(JOBS)))
    kind = rng.choice(["job", "devmode", "bmp", "registry"])
    root = os.path.join(work, "root")
    if kind == "job":
        job = mutate_job(job, rng) if rng.random() < 0.7 else mutate_bytes(job, rng)
    elif kind == "devmode":
        job = devmode_line(rng) + job
    elif kind == "bmp":
        name = rng.choice(BMPS)
        with open(os.path.join(work, name), "wb") as f:
            f.write(mutate_bmp(read(os.path.join(EXAMPLES, name)), rng))
    with open(os.path.join(work, "case.job"), "wb") as f:
        f.write(job)
    if kind == "registry":
        # A first run makes the store; then it is damaged and used again.
        run(qzjob, ["case.job", "--root", root, "-o", "first.prn"], work, timeout)
        store = os.path.join(root, "registry.db")
        for suffix in ("", "-wal"):
            path = store + suffix
            if os.path.exists(path) and rng.random() < 0.7:
                with open(path, "r+b") as f:
                    data = f.read()
                    f.seek(0)
                    f.write(mutate_bytes(data, rng, rng.randint(1, 40)))
                    if rng.random() < 0.3:
                        f.truncate(rng.randrange(len(data) + 1))
    fault, err = run(qzjob, ["case.job", "--root", root, "-o", "out.prn", "--dump"], work, timeout)
    return fault, kind, err


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qzjob", required=True)
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "qzfuzz"))
    a = parser.parse_args()
    qzjob = os.path.abspath(a.qzjob)
    seed = a.seed if a.seed is not None else int(time.time())
    rng = random.Random(seed)
    os.makedirs(a.out, exist_ok=True)
    end = time.time() + a.seconds
    cases = faults = 0
    while time.time() < end:
        work = tempfile.mkdtemp(prefix="qzfuzz-")
        try:
            fault, kind, err = one_case(qzjob, rng, work, a.timeout)
            cases += 1
            if fault:
                faults += 1
                keep = os.path.join(a.out, "case-%d-%d" % (seed, cases))
                shutil.copytree(work, keep, ignore=shutil.ignore_patterns("root"))
                with open(os.path.join(keep, "stderr.txt"), "wb") as f:
                    f.write(err)
                print("%s (%s): %s" % (fault, kind, keep), flush=True)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("seed %d: %d cases, %d faults" % (seed, cases, faults))
    return 1 if faults else 0


if __name__ == "__main__":
    raise SystemExit(main())
