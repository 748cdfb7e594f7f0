#!/usr/bin/env python3
"""Peak memory of `zvk build` against the size of the file it writes, one process per run.

usage: zvk_build_memory.py --zvk PROGRAM --work DIR [--megabytes N]

Writes a JSON of about N MB (default 100) in each shape below into DIR, runs `zvk build` on it
once under /usr/bin/time (Debian package "time"), and prints the JSON's size, the written file's
size and the peak resident memory of the process with its ratio to each; then, for comparison,
the peak of `zvk check` on the written file, which loads it into the same kind of file object. The run goes through
/usr/bin/time because a process started straight from this script would count this script's own
memory in its peak: the kernel keeps the peak of the process across exec.
"""
import argparse
import os
import subprocess
import sys


def write_many(out, item, count):
    """Writes count copies of item separated by commas, a thousand at a time."""
    block = ",\n".join([item] * 1000)
    for done in range(0, count, 1000):
        out.write((",\n" if done else "") + (block if count - done >= 1000 else
                                              ",\n".join([item] * (count - done))))


def mixed(out, size):
    """Entries of twenty modifications each: integers, reals and short texts."""
    out.write('{"version": 1, "standardCount": 0, "customCount": 0, "entries": [\n')
    written, unit = 0, 0
    while written < size:
        mods = []
        for m in range(20):
            kind = m % 3
            if kind == 0:
                mods.append('{"id": "m%03d", "type": 0, "value": %d, "trailer": ""}' % (m, unit * m))
            elif kind == 1:
                mods.append('{"id": "r%03d", "type": 1, "value": %g, "trailer": ""}' % (m, unit / 3))
            else:
                mods.append('{"id": "t%03d", "type": 3, "value": "Some text %d", "trailer": ""}'
                            % (m, unit))
        custom = unit % 2 == 1
        entry = ('  {"custom": %s, "standardId": "hfoo", "newId": "%s", "mods": [\n    '
                 % ("true" if custom else "false", "x%03d" % (unit % 1000) if custom else "")
                 + ",\n    ".join(mods) + "\n  ]}")
        out.write((",\n" if unit else "") + entry)
        written += len(entry) + 2
        unit += 1
    out.write("\n]}\n")


def smallest_mods(out, size):
    """One entry of modifications without a value: 12 bytes each in the file."""
    out.write('{"entries": [{"custom": false, "standardId": "hfoo", "newId": "", "mods": [\n')
    mod = '{"id": "", "type": 9, "trailer": ""}'
    write_many(out, mod, size // (len(mod) + 2))
    out.write("]}]}\n")


def empty_entries(out, size):
    """Entries without modifications: 12 bytes each in the file."""
    entry = '{"custom": false, "standardId": "", "newId": "", "mods": []}'
    out.write('{"entries": [\n')
    write_many(out, entry, size // (len(entry) + 2))
    out.write("]}\n")


def long_texts(out, size):
    """Texts of a megabyte each."""
    text = "x" * (1 << 20)
    mod = '{"id": "utip", "type": 3, "value": "%s", "trailer": ""}' % text
    out.write('{"entries": [{"custom": false, "standardId": "hfoo", "newId": "", "mods": [\n')
    write_many(out, mod, max(1, size // len(mod)))
    out.write("]}]}\n")


def white_space(out, size):
    """No entries, and all the size in white space."""
    out.write('{"entries": [')
    block = " " * (1 << 20)
    for _ in range(size >> 20):
        out.write(block)
    out.write("]}\n")


SHAPES = [("mixed", mixed), ("smallest modifications", smallest_mods),
          ("empty entries", empty_entries), ("1 MB texts", long_texts),
          ("white space", white_space)]


def peak_of(command, work):
    """Runs command and returns its peak resident memory in bytes."""
    report = os.path.join(work, "build-memory.time")
    run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if run.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(command), run.stderr.decode(errors="replace")))
    with open(report) as kilobytes:
        peak = int(kilobytes.read().split()[-1]) * 1024
    os.remove(report)
    return peak


def mb(size):
    return "%.1f MB" % (size / 1e6)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zvk", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--megabytes", type=int, default=100)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    size = args.megabytes * 1000 * 1000
    print("| Shape | JSON | File written | Peak of build | Peak / file | Peak / JSON "
          "| Peak of check on the file |")
    print("|---|---|---|---|---|---|---|")
    for name, write in SHAPES:
        json_path = os.path.join(args.work, "build-memory.json")
        zvk_path = os.path.join(args.work, "build-memory.zvk")
        with open(json_path, "w") as out:
            write(out, size)
        peak = peak_of([args.zvk, "build", json_path, "-o", zvk_path], args.work)
        check = peak_of([args.zvk, "check", zvk_path], args.work)
        json_size, file_size = os.path.getsize(json_path), os.path.getsize(zvk_path)
        per_file = "%.1f" % (peak / file_size) if file_size >= 1 << 20 else "-"
        print("| %s | %s | %s | %s | %s | %.2f | %s |"
              % (name, mb(json_size), mb(file_size), mb(peak), per_file, peak / json_size,
                 mb(check)))
        os.remove(json_path)
        os.remove(zvk_path)


if __name__ == "__main__":
    main()
