#!/usr/bin/env bash
# The SDK's README followed as a developer with nothing but the zip would follow it: the
# zip this build tree packs is put into an empty home folder, and the shell blocks of the
# README's section "Using the SDK" (```sh) run there, in order, in one shell whose
# environment holds only HOME, PATH and LANG, so the programs run in the fresh Wine prefix
# the README makes and find only what the README puts there. A ```text block right after
# a shell block is what that block prints on stdout, compared exactly (Windows' line ends
# aside). Then every program built must import nothing but PhoneAPI64.dll beside it and
# DLLs of the prefix's system folder.
# In that shell the plain names of MinGW-w64's compilers are the win32 flavour's, as
# Debian makes them when both flavours are installed: the README's C++ lines must name the
# posix compiler. Then the plain C++ name must fail on a C++ example as the README says,
# and the README's direct C lines must build and run with the plain names as the posix
# flavour's too.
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

# plain_names FLAVOUR: a folder whose x86_64-w64-mingw32-g++, -c++, -gcc and -cpp are that
# flavour's (win32 or posix), as Debian's alternatives make the plain names; put first on
# the PATH, it makes the choice for one shell whatever the machine's alternatives say.
plain_names() {
  local folder=$work/plain-$1 tool
  mkdir -p "$folder"
  for tool in g++ c++ gcc cpp; do
    [ -x "/usr/bin/x86_64-w64-mingw32-$tool-$1" ] ||
      fail "/usr/bin/x86_64-w64-mingw32-$tool-$1 is missing: install g++-mingw-w64-x86-64-$1 (packages.txt)"
    ln -sf "/usr/bin/x86_64-w64-mingw32-$tool-$1" "$folder/x86_64-w64-mingw32-$tool"
  done
  echo "$folder"
}
win32=$(plain_names win32)
posix=$(plain_names posix)
# run_as_developer PLAIN_FOLDER SCRIPT: runs SCRIPT in the README's environment (once the
# README has made its Wine prefix, with that prefix and its SDK variable), the plain
# compiler names from PLAIN_FOLDER.
readme_prefix=()
run_as_developer() {
  env -i HOME="$home" PATH="$1":/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 OUT="$out" "${readme_prefix[@]}" \
    timeout 900 bash "$2"
}

status=0
run_as_developer "$win32" "$work/walkthrough.sh" || status=$?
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

prefix=$(cat "$out/wineprefix")
readme_prefix=(WINEPREFIX="$prefix" SDK="$home/$name")

# ---- The flavours. The README's direct lines, and the first of them that builds C++.
direct=$(grep -l 'x86_64-w64-mingw32-gcc ' "$work"/block-*.sh | head -n1)
[ -n "$direct" ] || fail "the README has no block of direct lines with x86_64-w64-mingw32-gcc"
cpp_line=$(awk '/x86_64-w64-mingw32-g[+][+]-posix / {
    line = $0
    while (line ~ /\\$/ && (getline more) > 0) { sub(/\\$/, "", line); line = line more }
    print line; exit
  }' "$direct")
[ -n "$cpp_line" ] || fail "the README's direct lines name no x86_64-w64-mingw32-g++-posix"

# The same line with the plain C++ name, the win32 flavour's: it fails as the README says.
plain_line=$(sed -E 's/x86_64-w64-mingw32-g[+][+]-posix /x86_64-w64-mingw32-g++ /; s/ -o [^ ]+/ -o plain-cxx.exe/' \
  <<<"$cpp_line")
printf 'cd "$HOME"\nLC_ALL=C %s\n' "$plain_line" >"$work/plain-cxx.sh"
if run_as_developer "$win32" "$work/plain-cxx.sh" >"$work/plain-cxx.log" 2>&1; then
  fail "the win32 flavour's x86_64-w64-mingw32-g++ built a C++ example: $plain_line"
fi
grep -q "'mutex' in namespace 'std' does not name a type" "$work/plain-cxx.log" ||
  fail "the win32 flavour failed otherwise than the README says:
$(head -n 20 "$work/plain-cxx.log")"
echo "the plain x86_64-w64-mingw32-g++ (win32 flavour) fails on a C++ example as the README says"

# The direct lines again with the plain names as the posix flavour's, into direct-posix/:
# every C program builds and runs (exit status 0: each of its steps succeeded).
{
  echo 'set -eo pipefail'
  echo 'cd "$HOME"'
  sed -E 's#(^|[ "])direct(/|$)#\1direct-posix\2#g' "$direct"
  echo 'for program in direct-posix/*_c.exe; do'
  echo '  wine "$program" >"$OUT/posix-$(basename "$program").out" 2>&1 || { echo "$program failed"; exit 1; }'
  echo 'done'
} >"$work/direct-posix.sh"
run_as_developer "$posix" "$work/direct-posix.sh" >"$work/direct-posix.log" 2>&1 ||
  fail "the README's direct lines with the plain names as the posix flavour's:
$(tail -n 30 "$work/direct-posix.log")"
c_programs=$(ls "$home"/direct-posix/*_c.exe | wc -l)
[ "$c_programs" -ge 5 ] || fail "the direct lines built only $c_programs C programs with the posix flavour"
echo "the direct C lines built and ran $c_programs programs with either flavour's x86_64-w64-mingw32-gcc"

# Each program's imports: PhoneAPI64.dll beside it, or a DLL of the prefix's system folder.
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
