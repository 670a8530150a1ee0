#!/bin/sh
# The compiler launcher: ccache, then, after a precompiled header, its checksum.
#   ccache_launch.sh CCACHE COMPILER ARGS...
# ccache hashes every file a compile reads, a precompiled header too: at 150 to
# 220 MB here that took about a second for each file compiled with one, most of a
# warm build. With CCACHE_PCH_EXTSUM (pch_external_checksum) it hashes "<header>.gch.sum"
# instead: the header's SHA-256, written here in the same build step as the
# header (removed first, so it never stands beside a header it does not belong to).
out=
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  prev="$arg"
done
case "$out" in
  *.gch)
    rm -f "$out.sum"
    "$@" || exit $?
    sum="$(sha256sum <"$out")" || exit $?
    printf '%s\n' "${sum%% *}" >"$out.sum"
    ;;
  *) exec "$@" ;;
esac
