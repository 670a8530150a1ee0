#!/bin/sh
# The compiler launcher: ccache, then, after a precompiled header, its checksum.
#   ccache_launch.sh CCACHE COMPILER ARGS...
# ccache hashes every file a compile reads, a precompiled header too: at 150 to
# 220 MB here that took about a second for each file compiled with one, most of a
# warm build. With CCACHE_PCH_EXTSUM (pch_external_checksum) it hashes "<header>.sum"
# instead, written here in the same build step as the header (removed first, so it
# never stands beside a header it does not belong to):
#   gcc's "<header>.gch": the header's SHA-256. ccache serves the header itself from
#     another checkout (its command has no path of the checkout left), so the bytes,
#     and the checksum, are the same in every clone.
#   clang's "<header>.pch": clang refuses a header made in another folder (it names
#     the files it read by their full paths and checks them), so ccache must never
#     serve one: it is compiled without ccache, and its checksum is that of what it
#     was made from, the same in every clone: its command and every file it read
#     (the dependency file's list, each with its contents), the checkout's folder
#     written as ".".
# clang's compiles name the header's own source through -Xclang, whose argument
# ccache does not rewrite relative to its base folder: a path in the build folder
# after -Xclang is given relative to it here, or the full path of the checkout would
# be in every key.
ccache="$1"
shift
cwd="$(pwd)"
out=
prev=
depfile=
n=$#
while [ "$n" -gt 0 ]; do
  arg="$1"
  shift
  n=$((n - 1))
  case "$prev" in
    -o) out="$arg" ;;
    -MF) depfile="$arg" ;;
    -Xclang)
      case "$arg" in "$cwd"/*) arg="${arg#"$cwd"/}" ;; esac ;;
  esac
  set -- "$@" "$arg"
  prev="$arg"
done
case "$out" in
  *.gch)
    rm -f "$out.sum"
    "$ccache" "$@" || exit $?
    sum="$(sha256sum <"$out")" || exit $?
    printf '%s\n' "${sum%% *}" >"$out.sum"
    ;;
  *.pch)
    rm -f "$out.sum"
    "$@" || exit $?
    if [ -z "$depfile" ] || [ ! -f "$depfile" ]; then
      sum="$(sha256sum <"$out")" || exit $?
      printf '%s\n' "${sum%% *}" >"$out.sum"
      exit 0
    fi
    base="${CCACHE_BASEDIR:-$cwd}"
    sum="$({
      for arg in "$@"; do printf '%s\n' "$arg"; done
      # The dependency file: "target: dep dep \" lines; every dependency once, in order.
      sed -e 's/\\$//' -e 's/^[^:]*: //' "$depfile" | tr ' ' '\n' | sed '/^$/d' |
        while IFS= read -r dep; do
          printf '%s ' "$dep"
          sha256sum <"$dep"
        done
    } | sed "s|$base|.|g" | sha256sum)" || exit $?
    printf '%s\n' "${sum%% *}" >"$out.sum"
    ;;
  *) exec "$ccache" "$@" ;;
esac
