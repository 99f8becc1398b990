#!/usr/bin/env bash
# The SDK's README followed as a developer with nothing but the zip would follow it: the
# zip this build tree packs is put into an empty home folder, and the shell blocks of the
# README's section "Using the SDK" (```sh) run there, in order, in one shell whose
# environment holds only HOME, PATH and LANG, so the programs run in the fresh Wine prefix
# the README makes and find only what the README puts there. A ```text block right after
# a shell block is what that block prints on stdout, compared exactly (Windows' line ends
# aside). Then every program built must import nothing but PhoneAPI64.dll beside it and
# DLLs of the prefix's system folder.
# The plain names of the C++ cross compilers fail in that shell (see the guard below).
#   readme_walkthrough.sh BUILD_DIR CPACK VERSION READOBJ
set -euo pipefail
build=$1 cpack=$2 version=$3 readobj=$4
name=PhoneAPI64-$version-win64
work=$build/sdk_walkthrough
home=$work/home
out=$work/out

fail() {
  echo "README walk-through: $*" >&2
  exit 1
}

# The fresh prefix's Wine server, stopped at the end whatever happened; the README's own
# shell records which prefix it set.
stop_wine() {
  local prefix
  prefix=$(cat "$out/wineprefix" 2>/dev/null || true)
  if [ -n "$prefix" ] && [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; fi
}

[ -d "$work" ] && WINEPREFIX=$home/wineprefix wineserver -k >/dev/null 2>&1 || true
rm -rf "$work"
mkdir -p "$work/package" "$home" "$out"
trap stop_wine EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
[ -f "$work/package/$name.zip" ] || fail "cpack wrote no $name.zip"
cp "$work/package/$name.zip" "$home/"
rm -rf "$work/package"

# The README as the zip carries it, and the blocks of its section "Using the SDK".
mkdir -p "$work/readme"
(cd "$work/readme" && cmake -E tar xf "$home/$name.zip" "$name/README.md")
awk '/^## / { inside = ($0 == "## Using the SDK") } inside' "$work/readme/$name/README.md" >"$work/section.md"
awk -v dir="$work" '
  /^```sh$/   { n++; file = dir "/block-" n ".sh"; printf "" > file; fence = 1; last = "sh"; next }
  /^```text$/ { if (last == "sh") { file = dir "/block-" n ".expected"; printf "" > file; fence = 1 }
                else { fence = 2 }
                last = "text"; next }
  /^```/      { fence = fence ? 0 : 2; file = ""; next }
  fence == 1  { print >> file; next }
  fence == 2  { next }
  /[^[:space:]]/ { last = "" }
' "$work/section.md"
blocks=$(ls "$work"/block-*.sh 2>/dev/null | wc -l)
[ "$blocks" -gt 0 ] || fail "the README's section \"Using the SDK\" has no \`\`\`sh block"

# One shell for all blocks, so that what one block sets (SDK, WINEPREFIX) holds in the next.
{
  echo 'set -eo pipefail'
  echo "trap 'echo \"\${WINEPREFIX:-}\" > \"\$OUT/wineprefix\"' EXIT"
  echo 'cd "$HOME"'
  for ((i = 1; i <= blocks; i++)); do
    echo "echo $i > \"\$OUT/current\""
    echo "{"
    cat "$work/block-$i.sh"
    echo "} > \"\$OUT/$i.out\" 2> \"\$OUT/$i.err\""
  done
  echo 'echo done > "$OUT/current"'
} >"$work/walkthrough.sh"

# The README's lines must build C++ whichever MinGW-w64 flavour the plain compiler names
# are: here they name one that cannot build the C++ examples, as the win32 flavour
# cannot (GCC 12's has no std::mutex), so a line that used them would fail.
guard=$work/flavour-guard
mkdir -p "$guard"
for compiler in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-c++; do
  printf '#!/bin/sh\necho "%s: the win32 flavour here; the README must name the posix C++ compiler" >&2\nexit 1\n' \
    "$compiler" >"$guard/$compiler"
  chmod +x "$guard/$compiler"
done

status=0
env -i HOME="$home" PATH="$guard":/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 OUT="$out" \
  timeout 900 bash "$work/walkthrough.sh" || status=$?
current=$(cat "$out/current" 2>/dev/null || echo 1)
if [ "$status" -ne 0 ] || [ "$current" != done ]; then
  fail "block $current failed (exit status $status):
$(cat "$work/block-$current.sh")
-- stdout:
$(tail -n 30 "$out/$current.out" 2>/dev/null)
-- stderr:
$(tail -n 30 "$out/$current.err" 2>/dev/null)"
fi

for ((i = 1; i <= blocks; i++)); do
  [ -f "$work/block-$i.expected" ] || continue
  if ! diff <(tr -d '\r' <"$out/$i.out") "$work/block-$i.expected" >"$work/diff-$i.txt"; then
    fail "block $i printed other than the README shows:
$(cat "$work/block-$i.sh")
-- diff (< printed, > README):
$(cat "$work/diff-$i.txt")
-- stderr:
$(tail -n 30 "$out/$i.err")"
  fi
  echo "block $i printed what the README shows"
done

# Each program's imports: PhoneAPI64.dll beside it, or a DLL of the prefix's system folder.
prefix=$(cat "$out/wineprefix")
system=$prefix/drive_c/windows/system32
programs=$(find "$home" -name '*.exe' -newer "$home/$name.zip" -not -path "$home/$name/*" -not -path "$prefix/*" \
  -not -path '*/CMakeFiles/*')
[ -n "$programs" ] || fail "the walk-through built no program"
for program in $programs; do
  for dll in $("$readobj" --coff-imports "$program" | sed -n 's/^ *Name: //p'); do
    [ -e "$(dirname "$program")/$dll" ] && continue
    # Not "ls | grep -q": grep leaving early would fail ls, and the pipeline with it.
    grep -qix "$dll" < <(ls "$system") && continue
    fail "${program#"$home"/} imports $dll, which is neither beside it nor a system DLL of the prefix"
  done
done
echo "README walk-through: $blocks blocks ran as written; the $(wc -w <<<"$programs") programs built import only"
echo "PhoneAPI64.dll and system DLLs"
