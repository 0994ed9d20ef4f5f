#!/usr/bin/env bash
# Renders the looks of tests/host/renders/looks.txt on the built-in chart with
# a built tessaline-render and keeps them there as <name>.exr: the renders
# LookRendersTest holds later builds to. Run it only to take renders of the
# current code as the reference (after a deliberate change of the maths):
#   scripts/make-look-renders.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
render="$build/bin/tessaline-render"
folder=tests/host/renders

[[ -x $render ]] || { echo "no $render: build first" >&2; exit 1; }
input=$(awk '$1 == "input" { print $2 }' "$folder/looks.txt")
while read -r name options; do
    [[ -z $name || $name == \#* || $name == input ]] && continue
    # Word splitting of the options is intended: they hold no spaces.
    # shellcheck disable=SC2086
    "$render" --quiet $options "$input" "$folder/$name.exr"
    echo "$folder/$name.exr"
done < "$folder/looks.txt"
