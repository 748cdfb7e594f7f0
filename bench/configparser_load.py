#!/usr/bin/env python3
"""Times python3 loading a game data folder the way the editor does, with configparser reading
the INI files: Data.ini, the Strings table, the metadata table, every unit INI file, every txt
INI file and every slk table it lists, into units that hold their values by field id with the
first value winning (the same files, the same steps and the same result as LoadGameData).

usage: configparser_load.py DATA_DIR [RUNS] [--ini-only]
Prints the median CPU time of RUNS loads (default 5) in milliseconds, with the number of units
and values, on one line. --ini-only times only configparser parsing Data.ini and the unit and
txt INI files fully, the part of the work that configparser itself does.
"""
import configparser
import os
import statistics
import sys
import time


def new_parser():
    # strict=False: data folders may repeat a section or a key, which the editor accepts too.
    # Names keep their letter case, as field names are compared exactly.
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    return parser


def read_ini(path):
    parser = new_parser()
    try:
        with open(path, encoding="latin-1") as f:
            parser.read_file(f)
    except OSError:
        pass  # a file that cannot be read reads as one without sections, as in the editor
    return parser


def read_lines(path):
    with open(path, encoding="latin-1", newline="") as f:
        return f.read().split("\0")[0].splitlines()


def listed_files(data_dir, config, section):
    if not config.has_section(section):
        return []
    count = int(config.get(section, "Count", fallback="0"))
    names = (config.get(section, str(i), fallback="") for i in range(count))
    return [os.path.join(data_dir, name.replace("\\", "/")) for name in names if name]


def strip_quotes(value):
    if len(value) >= 2 and value[0] in "\"'" and value[-1] == value[0]:
        return value[1:-1]
    return value


def load_game(data_dir):
    data_ini = read_ini(os.path.join(data_dir, "Data.ini"))
    meta = data_ini["MetaData"]
    captions = {}
    for line in read_lines(os.path.join(data_dir, meta["Strings"])):
        name, equals, value = line.partition("=")
        if equals:
            captions.setdefault(name.lower(), value)
    field_to_id = {}
    catalogue = []
    for line in read_lines(os.path.join(data_dir, meta["File"]))[1:]:
        cells = line.split("\t")
        catalogue.append((cells[0], cells[1], cells[6], captions.get(cells[4].lower(), "")))
        field_to_id.setdefault(cells[1], cells[0])

    units = []  # each unit: [base id, race, values by id (first wins), every (id, value)]
    first_unit = {}
    for path in listed_files(data_dir, data_ini, "Units"):
        ini = read_ini(path)
        for name in ini.sections():
            values, added = {}, []
            for key, value in ini.items(name):
                value = strip_quotes(value.strip())
                if value:
                    field = field_to_id.get(key, "0")
                    values.setdefault(field, value)
                    added.append((field, value))
            unit = [name, "", values, added]
            units.append(unit)
            first_unit.setdefault(name, unit)
    for path in listed_files(data_dir, data_ini, "txt"):
        ini = read_ini(path)
        for name in ini.sections():
            unit = first_unit.get(name)
            if unit is None:
                continue
            for key, value in ini.items(name):
                value = strip_quotes(value.strip())
                field = field_to_id.get(key)
                if value and field is not None:
                    unit[2].setdefault(field, value)
                    unit[3].append((field, value))
    for path in listed_files(data_dir, data_ini, "slk"):
        lines = read_lines(path)
        columns = [("race" if name == "race" else field_to_id.get(name))
                   for name in lines[0].split("\t")]
        for line in lines[1:]:
            cells = line.split("\t")
            unit = first_unit.get(cells[0])
            if unit is None:
                continue
            for column, cell in zip(columns, cells):
                if column == "race":
                    unit[1] = cell
                elif column is not None:
                    if cell.startswith('"'):
                        cell = cell[1:-1]
                    unit[2].setdefault(column, cell)
                    unit[3].append((column, cell))
    return len(units), sum(len(unit[3]) for unit in units)


def parse_ini_only(data_dir):
    data_ini = read_ini(os.path.join(data_dir, "Data.ini"))
    paths = listed_files(data_dir, data_ini, "Units") + listed_files(data_dir, data_ini, "txt")
    entries = 0
    for path in paths:
        ini = read_ini(path)
        entries += sum(len(ini.items(name)) for name in ini.sections())
    return len(paths), entries


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    ini_only = "--ini-only" in sys.argv
    data_dir = args[0]
    runs = int(args[1]) if len(args) > 1 else 5
    times = []
    result = (0, 0)
    for _ in range(runs):
        start = time.process_time()
        result = parse_ini_only(data_dir) if ini_only else load_game(data_dir)
        times.append((time.process_time() - start) * 1e3)
    what = "files" if ini_only else "units"
    print(f"configparser {what} {result[0]} values {result[1]} "
          f"cpu_ms {statistics.median(times):.1f}")


if __name__ == "__main__":
    main()
