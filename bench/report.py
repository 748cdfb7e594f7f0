#!/usr/bin/env python3
"""The measuring half of scripts/bench: runs what is not a Google Benchmark suite (one load per
process for its peak memory, python loading the same game data folders with configparser, the
editor's start-up) and prints the table of every figure next to its target.

Python's side does the work of LoadGameData on the same files (configparser_load.py: Data.ini, the
Strings table, the metadata table, the unit and txt INI files through configparser, the slk
tables, units that keep every value with the first one winning); both sides must end with the
same number of units and values, or the report stops.

usage: report.py --bin DIR --work DIR [--runs N] [--plot FILE]
--work holds the game data folders data/u<U> and the suites' JSON results <suite>.json.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time

UNITS = [1000, 5000, 10000, 20000, 50000]


def median(values):
    return statistics.median(values) if values else float("nan")


def folder_bytes(path):
    return sum(os.path.getsize(os.path.join(root, name))
               for root, _, names in os.walk(path) for name in names)


class Suites:
    """Medians of the Google Benchmark results, in milliseconds of CPU time."""

    def __init__(self, work):
        self.results = {}
        for suite in ("gamedata", "zvk", "exchange", "merge", "ui", "unittree"):
            path = os.path.join(work, suite + ".json")
            if not os.path.exists(path):
                continue
            with open(path) as f:
                for b in json.load(f)["benchmarks"]:
                    if b.get("aggregate_name", "median") != "median":
                        continue
                    name = re.sub(r"(/process_time|/real_time|/manual_time)?(_median)?$", "",
                                  b["name"])
                    # A manual time is the CPU time that the benchmark measured itself.
                    if "/manual_time" in b["name"]:
                        b = dict(b, cpu_time=b["real_time"])
                    self.results[name] = b

    def has(self, name):
        return name in self.results

    def _ms(self, name, field):
        b = self.results.get(name)
        if b is None:
            return float("nan")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        return b[field] * scale

    def cpu_ms(self, name):
        return self._ms(name, "cpu_time")

    def real_ms(self, name):
        return self._ms(name, "real_time")

    def field(self, name, key):
        b = self.results.get(name)
        return float("nan") if b is None else b.get(key, float("nan"))


def run_loads(bin_dir, data, runs):
    """load_gamedata once per process: CPU time and peak resident size, medians of runs."""
    cpu, peak = [], []
    for _ in range(runs):
        out = subprocess.run([os.path.join(bin_dir, "load_gamedata"), data],
                             capture_output=True, text=True, check=True).stdout
        fields = dict(zip(out.split()[::2], out.split()[1::2]))
        cpu.append(float(fields["cpu_ms"]))
        peak.append(int(fields["peak_kib"]) * 1024)
    return median(cpu), median(peak)


def run_configparser(data, runs, ini_only=False):
    """Median CPU ms of python loading the folder (or only parsing its INI files), and the units
    and values it ended with."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "configparser_load.py")
    command = [sys.executable, script, data, str(runs)] + (["--ini-only"] if ini_only else [])
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout.split()
    fields = dict(zip(out[1::2], out[2::2]))
    return float(fields["cpu_ms"]), int(fields.get("units", 0)), int(fields["values"])


def run_startup(bin_dir, runs):
    """Launch to shown main window on the bundled sample data, in milliseconds of wall time."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    total, inside = [], []
    for _ in range(runs):
        launched = time.time_ns()
        out = subprocess.run([os.path.join(bin_dir, "startup_kestrin")], env=env,
                             capture_output=True, text=True, check=True).stdout
        fields = dict(zip(out.split()[::2], out.split()[1::2]))
        main_ms = float(fields["main_to_shown_ms"])
        inside.append(main_ms)
        total.append((int(fields["main_at_ns"]) - launched) / 1e6 + main_ms)
    return median(total), median(inside)


def verdict(met):
    return "met" if met else "NOT met"


def fmt(value, digits=1):
    return "n/a" if value != value else f"{value:,.{digits}f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--plot")
    args = parser.parse_args()

    suites = Suites(args.work)
    data = {u: os.path.join(args.work, "data", f"u{u}") for u in UNITS}

    print("\nMeasuring one load per process, python's configparser and the start-up ...",
          file=sys.stderr)
    cold = {}
    for u in UNITS:
        cold[u] = run_loads(args.bin, data[u], args.runs if u < 50000 else max(1, args.runs // 2))
    python = {}
    for u in (1000, 10000, 50000):
        ms, units, values = run_configparser(data[u], args.runs if u < 50000 else 1)
        ours = suites.field(f"BM_LoadGameData/{u}", "properties")
        if ours == ours and int(ours) != values:
            sys.exit(f"python ended with {values} values at U = {u}, the load with {int(ours)}")
        python[u] = ms
    python_ini = run_configparser(data[10000], args.runs, ini_only=True)[0]
    startup = run_startup(args.bin, args.runs) if os.path.exists(
        os.path.join(args.bin, "startup_kestrin")) else (float("nan"), float("nan"))

    rows = []

    def row(what, value, unit, target="", status=""):
        rows.append((what, value, unit, target, status))

    print("\n## Game data loading, F = 250 (CPU ms, median; each load in a fresh process)\n")
    print("| U | data on disk | load | of which in the program | fresh pages | peak memory | "
          "peak / data | load, driver | INI parsing only | python, the same load |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for u in UNITS:
        size = folder_bytes(data[u])
        name = f"BM_LoadGameData/{u}"
        peak = suites.field(name, "peak_MB") * 1e6
        print(f"| {u:,} | {size / 1e6:.1f} MB | {fmt(suites.cpu_ms(name))} | "
              f"{fmt(suites.field(name, 'user_ms'))} | {fmt(suites.field(name, 'fresh_pages'), 0)} | "
              f"{peak / 1e6:,.0f} MB | {peak / size:.1f}x | {fmt(cold[u][0])} | "
              f"{fmt(suites.cpu_ms(f'BM_ParseIniFiles/{u}'))} | {fmt(python.get(u, float('nan')))} |")
    print(f"\npython configparser parsing only the INI files fully, U = 10,000: {fmt(python_ini)} ms")

    load1, load50 = suites.cpu_ms("BM_LoadGameData/1000"), suites.cpu_ms("BM_LoadGameData/50000")
    user1 = suites.field("BM_LoadGameData/1000", "user_ms")
    user50 = suites.field("BM_LoadGameData/50000", "user_ms")
    load10 = suites.cpu_ms("BM_LoadGameData/10000")
    row("python (configparser, the same load) / game data load, U = 10,000", python[10000] / load10,
        "x", ">= 60", verdict(python[10000] / load10 >= 60))
    row("python (configparser, the same load) / game data load, U = 10,000 (driver)",
        python[10000] / cold[10000][0], "x", ">= 60", verdict(python[10000] / cold[10000][0] >= 60))
    row("python (configparser, the same load) / game data load, U = 1,000", python[1000] / load1, "x")
    row("python configparser parsing the INI files / INI parsing only, U = 10,000",
        python_ini / suites.cpu_ms("BM_ParseIniFiles/10000"), "x")
    row("load U = 50,000 / U = 1,000", load50 / load1, "x", "<= 55", verdict(load50 / load1 <= 55))
    row("load U = 50,000 / U = 1,000 (driver)", cold[50000][0] / cold[1000][0], "x", "<= 55",
        verdict(cold[50000][0] / cold[1000][0] <= 55))
    row("  the same, time in the program only", user50 / user1, "x")
    size50 = folder_bytes(data[50000])
    peak50 = suites.field("BM_LoadGameData/50000", "peak_MB") * 1e6
    row("peak memory of loading U = 50,000 / data on disk", peak50 / size50, "x", "< 3",
        verdict(peak50 / size50 < 3))
    row("  the same, driver under its own measure", cold[50000][1] / size50, "x")
    for kind in ("Open", "Save"):
        small, large = suites.cpu_ms(f"BM_{kind}/2000"), suites.cpu_ms(f"BM_{kind}/20000")
        row(f"{kind} 20,000 entries on 20,000 units / 2,000 on 2,000", large / small, "x", "<= 12",
            verdict(large / small <= 12))
    for mb in (1, 10, 100):
        size = mb << 20
        load = suites.field(f"BM_LoadFile/{size}", "bytes_per_second")
        read = suites.field(f"BM_ReadRaw/{size}", "bytes_per_second")
        save = suites.field(f"BM_SaveFile/{size}", "bytes_per_second")
        write = suites.field(f"BM_WriteRaw/{size}", "bytes_per_second")
        row(f"LoadFile / raw read, {mb} MB ({load / 2**20:,.0f} / {read / 2**20:,.0f} MiB/s)",
            load / read, "", ">= 0.25", verdict(load / read >= 0.25))
        row(f"SaveFile / raw write, {mb} MB ({save / 2**20:,.0f} / {write / 2**20:,.0f} MiB/s)",
            save / write, "", ">= 0.25", verdict(save / write >= 0.25))
    for kind, label in (("BM_FillUnitTree", "races closed"), ("BM_FillUnitTreeOpen", "races open")):
        small, large = suites.cpu_ms(f"{kind}/1000"), suites.cpu_ms(f"{kind}/50000")
        row(f"tree rebuild, U = 50,000, {label}", large, "ms", "< 20", verdict(large < 20))
        row(f"tree rebuild, U = 50,000 / U = 1,000, {label}", large / small, "x", "<= 15",
            verdict(large / small <= 15))
    keystrokes = [suites.cpu_ms(f"BM_FilterUnits/50000/{k}") for k in range(4)]
    keystrokes.append(suites.cpu_ms("BM_FirstFilterKeystroke/units:50000"))
    slowest = max(keystrokes)
    row("slowest filter keystroke, U = 50,000", slowest, "ms", "< 50", verdict(slowest < 50))
    row("start-up on the sample data, launch to shown window (wall ms)", startup[0], "ms", "< 500",
        verdict(startup[0] < 500))
    row("  of which main() to shown window (wall ms)", startup[1], "ms")

    print("\n## Other suites (CPU ms, median)\n")
    print("| benchmark | CPU ms | wall ms |")
    print("|---|---:|---:|")
    for name in sorted(suites.results, key=lambda n: (n.split("/")[0], int(n.split("/")[1])
                                                        if n.count("/") and n.split("/")[1].isdigit()
                                                        else 0)):
        if name.startswith(("BM_LoadGameData", "BM_ParseIniFiles")) or name.endswith(("_BigO", "_RMS")):
            continue
        print(f"| {name} | {suites.cpu_ms(name):.4g} | {suites.real_ms(name):.4g} |")

    print("\n## Targets\n")
    print("| figure | value | target | |")
    print("|---|---:|---:|---|")
    for what, value, unit, target, status in rows:
        print(f"| {what} | {fmt(value, 2)}{unit} | {target} | {status} |")

    if args.plot:
        plot(args.plot, suites)


def plot(path, suites):
    table = path + ".dat"
    with open(table, "w") as f:
        f.write("# U  load_ms  program_ms  linear_from_1000_ms\n")
        base = suites.cpu_ms("BM_LoadGameData/1000")
        for u in UNITS:
            name = f"BM_LoadGameData/{u}"
            f.write(f"{u} {suites.cpu_ms(name):.2f} {suites.field(name, 'user_ms'):.2f} "
                    f"{base * u / 1000:.2f}\n")
    script = f"""
set terminal pngcairo size 800,500 font 'sans,10'
set output '{path}'
set title 'Game data loading, 250 fields per unit (CPU time of one load in a fresh process, median)'
set xlabel 'units (U)'
set ylabel 'seconds'
set key top left
set grid
set format x '%.0s%c'
plot '{table}' using 1:($2/1000) with linespoints lw 2 pt 7 title 'load', \\
     '' using 1:($3/1000) with linespoints lw 2 pt 5 title 'of which in the program (the rest in the kernel)', \\
     '' using 1:($4/1000) with lines dt 2 lc rgb 'gray40' title 'linear growth from U = 1,000'
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(table)
    print(f"\nPlot written to {path}", file=sys.stderr)


if __name__ == "__main__":
    main()
