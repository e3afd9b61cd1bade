#!/usr/bin/env bash
# Mutation check of the pure-logic sources (scripts/mutants.py, mutants listed in scripts/mutants.txt):
# one small change at a time, rebuilt and run against the suites that cover it; per folder, how many
# the tests caught. Needs a configured build (scripts/setup.sh). Takes about an hour for every mutant.
#   scripts/mutants.sh [--build DIR] [--only face|fx|brand|text|detect] [--list]
exec python3 "$(dirname "${BASH_SOURCE[0]}")/mutants.py" "$@"
