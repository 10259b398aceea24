#!/usr/bin/env bash
# The annotation benchmarks in one run: deleting a Location node of 100,000 pictures with their
# links, and saving the comment of 100 selected pictures, each against the sqlite3 shell.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
bash "$here/annotate_delete_bench.sh"
bash "$here/annotate_save_bench.sh"
