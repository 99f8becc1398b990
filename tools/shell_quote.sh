# shell_quote WORD: WORD as a POSIX shell reads it back as one word: as it is when it holds
# only characters no shell treats specially, else in single quotes (a single quote inside
# written '\''). Sourced by tools/demo.sh, which prints commands a person can paste.
shell_quote() {
  case "$1" in
    "" | *[!A-Za-z0-9_@%+=:,./-]*) printf "'%s'" "${1//\'/\'\\\'\'}" ;;
    *) printf '%s' "$1" ;;
  esac
}
