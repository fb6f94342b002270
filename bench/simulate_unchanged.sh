#!/usr/bin/env bash
# Runs two builds of tonmark-tool simulate over a table of subjects and
# settings and says whether every output is the same byte for byte: the proof
# that a change of the run's code left the staircase as it was.
#   bench/simulate_unchanged.sh OLD/tonmark-tool NEW/tonmark-tool
set -euo pipefail
old=$1 new=$2
here=$(cd "$(dirname "$0")/.." && pwd)
cases=$here/tests/data/staircase_cases
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The settings of the reference cases, plus a few that take other paths.
cp "$cases"/*.settings.json "$work"/
echo '{"Reject 1st Reversal": 1}' >"$work/reject1st.settings.json"
echo '{"AutoRetest": 1, "Max. Test time(s)": "8"}' >"$work/autoretest.settings.json"
echo '{"Trial Run": 0, "Retest @ 1kHz": 0, "Level Steps (dB)": "4"}' >"$work/bare.settings.json"
echo '{"Show in RT": 0, "Start Level (dB HL)": "70", "Min. Reversals": "3"}' >"$work/loudstart.settings.json"
same=0 differ=0 pulses=0
for subject in "$cases"/*.subject.json; do
    for settings in "$work"/*.settings.json; do
        a=$("$old" simulate --subject "$subject" --settings "$settings" --max-retest-cycles 3 2>&1 || true)
        b=$("$new" simulate --subject "$subject" --settings "$settings" --max-retest-cycles 3 2>&1 || true)
        if [ "$a" == "$b" ]; then
            same=$((same + 1))
        else
            differ=$((differ + 1))
            echo "differs: $(basename "$subject") with $(basename "$settings")"
        fi
    done
done
echo "$same of $((same + differ)) cases the same byte for byte"
[ "$differ" -eq 0 ]
