#!/usr/bin/env python3
"""Times python3's configparser parsing the INI files of a game data folder: Data.ini, every
unit INI file and every txt INI file it lists. Only parsing: no slk table, no unit model.

usage: configparser_load.py DATA_DIR [RUNS]
Prints the median CPU time of RUNS parses (default 5) in milliseconds, with the file count and
bytes, on one line.
"""
import configparser
import os
import statistics
import sys
import time


def new_parser():
    # strict=False: data folders may repeat a section or a key, which the editor accepts too.
    return configparser.ConfigParser(interpolation=None, strict=False)


def listed_files(data_dir, config, section):
    if not config.has_section(section):
        return []
    count = int(config.get(section, "Count", fallback="0"))
    names = (config.get(section, str(i), fallback="") for i in range(count))
    return [os.path.join(data_dir, name.replace("\\", "/")) for name in names if name]


def parse_all(data_dir):
    data_ini = new_parser()
    with open(os.path.join(data_dir, "Data.ini"), encoding="latin-1") as f:
        data_ini.read_file(f)
    paths = listed_files(data_dir, data_ini, "Units") + listed_files(data_dir, data_ini, "txt")
    for path in paths:
        parser = new_parser()
        with open(path, encoding="latin-1") as f:
            parser.read_file(f)
    return paths


def main():
    data_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    times = []
    paths = []
    for _ in range(runs):
        start = time.process_time()
        paths = parse_all(data_dir)
        times.append((time.process_time() - start) * 1e3)
    size = sum(os.path.getsize(p) for p in paths)
    print(f"configparser files {len(paths)} bytes {size} cpu_ms {statistics.median(times):.1f}")


if __name__ == "__main__":
    main()
