#!/bin/sh
# Counts the public data members of every class declared in the headers
# under the given folders, and fails when a class has more than the limit:
# a window's state is its own, and other units and the tests reach it through
# a small public interface.
#
#   sh tests/monitoring/PublicDataMembers.sh [-l LIMIT] [-x CLASS]... FOLDER...
#
# -x leaves a class out (one still waiting for its interface). Every class
# over the limit is printed as "header: class has N public data members".
# Static members, constants, types and functions are not counted; a struct
# is a plain value and is not looked at.
limit=10
skip=" "
while [ $# -gt 0 ]; do
  case $1 in
    -l) limit=$2; shift 2 ;;
    -x) skip="$skip$2 "; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [-l LIMIT] [-x CLASS]... FOLDER..." >&2; exit 2; }

find "$@" -name '*.h' | sort | xargs -r awk -v limit="$limit" -v skip="$skip" '
function report() {
  if (cls != "" && count > limit && index(skip, " " cls " ") == 0) {
    printf "%s: %s has %d public data members (at most %d)\n", file, cls, count, limit
    over++
  }
}
# The data members one declaration at the class body level declares: none
# when, without its template arguments and its initialiser, it has a
# parenthesis (a function) or is a type, alias, friend or static member.
function is_data(s) {
  gsub(/^[ \t]+/, "", s)
  # Macros without a semicolon (Q_OBJECT, Q_PROPERTY(...)) before it.
  while (s ~ /^Q_[A-Z_]+[ \t]*(\([^()]*\))?[ \t]/) sub(/^Q_[A-Z_]+[ \t]*(\([^()]*\))?[ \t]+/, "", s)
  if (s ~ /^(static|using|typedef|friend|enum|struct|class|union|template|Q_[A-Z_]+)([ \t(]|$)/) return 0
  while (s ~ /<[^<>]*>/) gsub(/<[^<>]*>/, "", s)
  d = s
  sub(/[ \t]*(=|\{).*$/, "", d)
  if (d ~ /\(/ || d !~ /[A-Za-z_][A-Za-z0-9_]*[ \t]*(\[[^]]*\])?[ \t]*$/) return 0
  # "int a = 0, b;" declares two: the commas outside initialisers.
  while (s ~ /\([^()]*\)|\{[^{}]*\}/) gsub(/\([^()]*\)|\{[^{}]*\}/, "", s)
  return 1 + gsub(/,/, ",", s)
}
FNR == 1 { report(); cls = ""; depth = 0; incomment = 0; file = FILENAME }
{
  line = $0
  # Comments, strings and characters say nothing of the shape.
  if (incomment) { if (sub(/^.*\*\//, "", line)) incomment = 0; else next }
  gsub(/\/\*([^*]|\*[^\/])*\*\//, "", line)
  if (sub(/\/\*.*$/, "", line)) incomment = 1
  sub(/\/\/.*$/, "", line)
  gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
  gsub(/\x27([^\x27\\]|\\.)*\x27/, "0", line)

  if (cls == "") {
    # A class definition at the top of the file: "class [EXPORT] TName ... {" (or "{" on a later line).
    if (depth == 0 && line ~ /^class[ \t]+[A-Za-z_]/ && line !~ /;[ \t]*$/) {
      cls = line
      sub(/^class[ \t]+/, "", cls)
      sub(/[ \t:{].*$/, "", cls)
      count = 0; access = "private"; stmt = ""; depth = 0; opened = 0
    } else {
      # Namespaces and extern blocks still count their braces.
      n = gsub(/\{/, "{", line); m = gsub(/\}/, "}", line); depth += n - m
      next
    }
  }
  # Walk the line character by character at the class body level.
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "{") {
      depth++
      if (!opened) { opened = 1; base = depth; stmt = ""; continue }
      if (depth == base + 1) { held = stmt; stmt = "" }
      continue
    }
    if (c == "}") {
      depth--
      if (opened && depth == base - 1) { report(); cls = ""; depth = 0; break }
      if (opened && depth == base) {
        # A brace initialiser ("x{}", "x = {...}") continues its declaration;
        # a function body or nested type ends it.
        if (held ~ /(=|[A-Za-z0-9_>\]])[ \t]*$/ && !(held ~ /\)[ \t]*(const|override|noexcept|final|[ \t])*$/)) stmt = held "{}"
        else stmt = ""
      }
      continue
    }
    if (!opened || depth != base) continue
    if (c == ";") {
      if (access == "public") count += is_data(stmt)
      stmt = ""
      continue
    }
    stmt = stmt c
    if (c == ":" && substr(line, i + 1, 1) != ":" && substr(line, i - 1, 1) != ":") {
      # An access label, perhaps after a macro without a semicolon (Q_OBJECT).
      t = " " stmt
      if (t ~ /[ \t](public|private|protected|signals|Q_SIGNALS)([ \t]+(slots|Q_SLOTS))?[ \t]*:$/) {
        sub(/[ \t]*:$/, "", t)
        sub(/[ \t]+(slots|Q_SLOTS)$/, "", t)
        sub(/^.*[ \t]/, "", t)
        access = (t == "public") ? "public" : "other"
        stmt = ""
      }
    }
  }
  stmt = stmt " "
}
END { report(); if (over) exit 1 }
' || exit 1
