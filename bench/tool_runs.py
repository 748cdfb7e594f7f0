#!/usr/bin/env python3
"""Whole-process figures of the zvk tool next to cat, measured side by side in one run.

usage: tool_runs.py --bin DIR --work DIR [--runs N]

Makes (once, in --work) a unit data file of 50,000 units with up to 200 modifications each
(gendata --units 50000 --percent 100 --mods 200 --seed 1: 72 MB, 3.6 million modifications) and
its JSON text (zvk json, 243 MB). Then each command and its yardstick run in turn, A B A B ...,
N times each; a run's CPU time is the user and system time of the finished child (wait4). Peak
memory is the largest resident size of one more run of each, as GNU time reports it. Prints the
medians and the median of the ratios taken pair by pair, so that a drift of the machine's speed
during the run moves both sides.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run_once(command, stdout_path):
    """CPU seconds and wall seconds of one run of command."""
    with open(stdout_path, "wb") as out:
        started = time.monotonic()
        child = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL,
                                 stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - started
    if status != 0:
        sys.exit(f"tool_runs.py: {' '.join(command)} failed with status {status}")
    return usage.ru_utime + usage.ru_stime, wall


def peak_bytes(command):
    """The largest resident size of one run of command. GNU time measures it: a child of this
    script would count the script's own memory, which it shares until the command starts."""
    report = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, check=True, text=True)
    return int(report.stderr.strip().splitlines()[-1]) * 1024


def compare(name, command, yardstick, runs):
    """Runs command and yardstick in turn; returns a row of medians."""
    rows = {"a": [], "b": []}
    ratios = []
    run_once(command, os.devnull)  # one of each unmeasured, so that both start from the page cache
    run_once(yardstick, os.devnull)
    for _ in range(runs):
        a = run_once(command, os.devnull)
        b = run_once(yardstick, os.devnull)
        rows["a"].append(a)
        rows["b"].append(b)
        ratios.append(a[0] / b[0] if b[0] > 0 else float("nan"))
    med = lambda side: statistics.median(r[0] for r in rows[side])
    return (name, med("a"), peak_bytes(command), med("b"), peak_bytes(yardstick),
            statistics.median(ratios))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    zvk = os.path.join(args.bin, "zvk")
    units = os.path.join(args.work, "tool-units.zvk")
    json_text = os.path.join(args.work, "tool-units.json")
    if not os.path.exists(units):
        subprocess.run([os.path.join(args.bin, "gendata"), "--units", "50000", "--percent", "100",
                        "--mods", "200", "--seed", "1", "--zvk", units], check=True)
    if not os.path.exists(json_text):
        with open(json_text, "wb") as out:
            subprocess.run([zvk, "json", units], stdout=out, check=True)

    print(f"\n## The zvk tool as whole processes (CPU time, medians of {args.runs} runs)\n")
    print(f"{os.path.getsize(units) / 1e6:.1f} MB unit data file, "
          f"{os.path.getsize(json_text) / 1e6:.1f} MB of JSON text\n")
    print("| command | CPU | peak memory | yardstick | its CPU | its peak | ratio | target |")
    print("|---|---:|---:|---|---:|---:|---:|---|")
    rows = [
        compare("zvk check FILE", [zvk, "check", units], ["cat", units], args.runs)
        + ("cat FILE", "within 2x, under 16 MB"),
        compare("zvk json FILE > /dev/null", [zvk, "json", units], ["cat", json_text], args.runs) + ("cat FILE.json > /dev/null", "within 3x"),
        compare("zvk dump FILE > /dev/null", [zvk, "dump", units], ["cat", units], args.runs) + ("cat FILE", ""),
        compare("zvk diff FILE FILE", [zvk, "diff", units, units], ["cat", units], args.runs) + ("cat FILE", ""),
    ]
    for name, cpu, peak, ycpu, ypeak, ratio, yardstick, target in rows:
        print(f"| `{name}` | {cpu * 1e3:,.0f} ms | {peak / 2**20:.1f} MiB | `{yardstick}` | "
              f"{ycpu * 1e3:,.0f} ms | {ypeak / 2**20:.1f} MiB | {ratio:.2f}x | {target} |")


if __name__ == "__main__":
    main()
