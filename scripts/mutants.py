#!/usr/bin/env python3
"""Mutation check of the pure-logic sources: applies one small change at a time (scripts/mutants.txt),
rebuilds only what the covering suites need, runs those suites, and counts per folder how many changes
the tests caught. A tool for us, not a CI step.

  scripts/mutants.sh [--build DIR] [--only FOLDER] [--from-line N] [--list]

Each line of mutants.txt: folder, file, covering test suites (comma-separated), the exact text to
change (it must occur exactly once in the file), the text to put in its place, and the rule the
change breaks; fields separated by tabs, a line break inside a text written as the
sign U+23CE. A mutant that does not compile counts
apart. The source file is always restored, also on Ctrl-C.
"""
import argparse
import collections
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NEWLINE = "\u23ce"  # a line break inside a mutant's text is written as this sign
ROOT = os.path.dirname(HERE)


def read_mutants(path):
    mutants = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 6:
                sys.exit(f"mutants.txt:{number}: expected 6 tab-separated fields, got {len(fields)}")
            folder, source, suites, old, new, rule = fields
            old, new = old.replace(NEWLINE, "\n"), new.replace(NEWLINE, "\n")
            mutants.append(dict(line=number, folder=folder, file=source, suites=suites.split(","), old=old,
                                new=new, rule=rule))
    return mutants


def run(cmd, timeout):
    try:
        return subprocess.run(cmd, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return 124


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="configured build folder (default: build)")
    parser.add_argument("--only", help="only the mutants of this folder (face, fx, brand, text, detect)")
    parser.add_argument("--list", action="store_true", help="check and list the mutants, run nothing")
    parser.add_argument("--from-line", type=int, default=0,
                        help="only the mutants written on this line of mutants.txt or later (new ones)")
    args = parser.parse_args()
    mutants = read_mutants(os.path.join(HERE, "mutants.txt"))
    if args.only:
        mutants = [m for m in mutants if m["folder"] == args.only]
    mutants = [m for m in mutants if m["line"] >= args.from_line]
    for m in mutants:
        text = open(os.path.join(ROOT, m["file"]), encoding="utf-8").read()
        found = text.count(m["old"])
        if found != 1:
            sys.exit(f"mutants.txt:{m['line']}: the text to change occurs {found} times in {m['file']}")
    if args.list:
        for m in mutants:
            print(f"{m['folder']:7} mutants.txt:{m['line']:<4} {m['file']}: {m['rule']}")
        return 0
    if not os.path.isfile(os.path.join(ROOT, args.build, "CMakeCache.txt")):
        sys.exit(f"no configured build in {args.build}: run scripts/setup.sh first")

    counts = collections.OrderedDict()
    survivors = []
    for i, m in enumerate(mutants, 1):
        path = os.path.join(ROOT, m["file"])
        backup = path + ".mutant-original"
        shutil.copy2(path, backup)
        started = time.time()
        try:
            text = open(path, encoding="utf-8").read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(m["old"], m["new"]))
            build = ["cmake", "--build", args.build, "-j", str(os.cpu_count() or 2)]
            for suite in m["suites"]:
                build += ["--target", suite]
            if run(build, 1800) != 0:
                verdict = "no build"
            else:
                names = "|".join(m["suites"])
                tests = ["ctest", "--test-dir", args.build, "-R", f"^({names})$", "--timeout", "600",
                         "--stop-on-failure"]
                verdict = "caught" if run(tests, 3600) != 0 else "SURVIVED"
        finally:
            # Restored with a new time, so that the next build compiles the original again (with
            # its old time back, make would keep the mutant's object file).
            shutil.copyfile(backup, path)
            os.remove(backup)
            os.utime(path)
        c = counts.setdefault(m["folder"], collections.Counter())
        c[verdict] += 1
        if verdict == "SURVIVED":
            survivors.append(m)
        print(f"[{i}/{len(mutants)}] {verdict:8} {m['file']} (mutants.txt:{m['line']}, {time.time() - started:.0f} s): "
              f"{m['rule']}", flush=True)

    # The build again as the sources are.
    run(["cmake", "--build", args.build, "-j", str(os.cpu_count() or 2)], 3600)
    print("\nfolder   caught / mutants   (no build)")
    for folder, c in counts.items():
        total = c["caught"] + c["SURVIVED"]
        share = 100.0 * c["caught"] / total if total else 0.0
        print(f"{folder:7}  {c['caught']:3} / {total:3}  {share:5.1f} %   ({c['no build']})")
    if survivors:
        print("\nsurvivors:")
        for m in survivors:
            print(f"  {m['file']} (mutants.txt:{m['line']}): {m['rule']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
