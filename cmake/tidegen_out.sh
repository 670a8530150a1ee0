#!/bin/sh
# Writes the tide writer's stations for the engine's tests, once a build:
# its own (<out>/builtin) and those of xtide-data's harmonics file
# (<out>/xtide), each with the writer's exit status beside it
# (<out>/<kind>.status; 3 when it cannot read the harmonics file); and a
# year of two of xtide-data's stations for the sky's oracle: Eastport, whose
# sunsets fall either side of 00:00 UTC, from 2028-01-01 (<out>/eastport),
# and Prudhoe Bay at 70 degrees north, its polar days and nights, from
# 2026-01-01 (<out>/prudhoe).
#   tidegen_out.sh TIDEGEN OUT HARMONICS
tidegen="$1"
out="$2"
harmonics="$3"
for kind in builtin xtide eastport prudhoe; do
  rm -rf "$out/$kind"
  mkdir -p "$out/$kind" || exit 1
  case "$kind" in
    builtin) set -- ;;
    xtide) set -- --xtide "$harmonics" ;;
    eastport) set -- --xtide "$harmonics" --station "Eastport, Passamaquoddy Bay, Maine" --from 1830297600000 --days 366 ;;
    prudhoe) set -- --xtide "$harmonics" --station "Prudhoe Bay, Alaska" --from 1767225600000 --days 366 ;;
  esac
  "$tidegen" "$out/$kind" "$@" >/dev/null
  echo $? >"$out/$kind.status"
done
