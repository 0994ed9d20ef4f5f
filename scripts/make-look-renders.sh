#!/usr/bin/env bash
# Renders the looks of tests/host/renders/looks.txt and of each module's
# sources/modules/<module>/tests/looks.txt on the built-in chart with a built
# tessaline-render and keeps each beside its looks file as <name>.exr: the
# renders LookRendersTest holds later builds to. Run it only to take renders of the
# current code as the reference (after a deliberate change of the maths):
#   scripts/make-look-renders.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
render="$build/bin/tessaline-render"

[[ -x $render ]] || { echo "no $render: build first" >&2; exit 1; }
# The input, then the options every look renders with.
read -r -a common < <(awk '$1 == "input" { $1 = ""; print }' tests/host/renders/looks.txt)
input=${common[0]}
common=("${common[@]:1}")
for looks in tests/host/renders/looks.txt sources/modules/*/tests/looks.txt; do
    [[ -f $looks ]] || continue
    folder=$(dirname "$looks")
    while read -r name options; do
        [[ -z $name || $name == \#* || $name == input ]] && continue
        # Word splitting of the options is intended: they hold no spaces.
        # shellcheck disable=SC2086
        "$render" --quiet "${common[@]}" $options "$input" "$folder/$name.exr"
        echo "$folder/$name.exr"
    done < "$looks"
done
