#!/bin/sh
# Writes the tide writer's stations for the engine's tests, once a build:
# its own (<out>/builtin) and those of xtide-data's harmonics file
# (<out>/xtide), each with the writer's exit status beside it
# (<out>/<kind>.status; 3 when it cannot read the harmonics file).
#   tidegen_out.sh TIDEGEN OUT HARMONICS
tidegen="$1"
out="$2"
harmonics="$3"
for kind in builtin xtide; do
  rm -rf "$out/$kind"
  mkdir -p "$out/$kind" || exit 1
  if [ "$kind" = xtide ]; then set -- --xtide "$harmonics"; else set --; fi
  "$tidegen" "$out/$kind" "$@" >/dev/null
  echo $? >"$out/$kind.status"
done
