#!/usr/bin/env bash
# Rebuilds data/seasons/season_YYYY.csv, 2015 to 2025, from the data service's exports with the
# project's own importer, and checks that the columns up to spread (the first eleven, which the
# files held before the market's) are byte for byte those of the files it replaces.
#
#   tools/regenerate-seasons.sh GRIDTIP_RATINGS RAW_DIR
#
# GRIDTIP_RATINGS is a built gridtip-ratings; RAW_DIR holds games_YYYY.csv and lines_YYYY.csv.
# Run it from the top of the source tree. A season whose old columns would change is not
# replaced, and the script fails.
set -euo pipefail
tool=$1
raw=$2
new=$(mktemp)
trap 'rm -f "$new"' EXIT
for year in 2015 2016 2017 2018 2019 2020 2021 2022 2023 2024 2025; do
    out=data/seasons/season_$year.csv
    printf '%s: ' "$year"
    "$tool" season "$raw/games_$year.csv" "$raw/lines_$year.csv" -o "$new"
    # No field of a season file is quoted (no name holds a comma), so columns cut at commas.
    if grep -q '"' "$new" "$out"; then
        echo "$year: a quoted field; compare the old columns with a CSV reader" >&2
        exit 1
    fi
    if ! cmp -s <(cut -d, -f1-11 "$new") <(cut -d, -f1-11 "$out"); then
        echo "$year: the columns up to spread would change; $out is left as it was" >&2
        exit 1
    fi
    cp "$new" "$out"
done
