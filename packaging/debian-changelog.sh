#!/bin/sh
# Writes the Debian changelog of the package from CHANGELOG.md: one entry
# per released version, its lines rewrapped below 80 columns.
# Usage: packaging/debian-changelog.sh CHANGELOG.md PACKAGE "NAME <ADDRESS>"
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 CHANGELOG.md PACKAGE MAINTAINER" >&2
  exit 2
fi
awk -v package="$2" -v maintainer="$3" '
  function flush(   words, n, i, line, indent) {
    if (text == "") return
    n = split(text, words, " ")
    line = lead
    indent = lead; gsub(/[^ ]/, " ", indent)
    for (i = 1; i <= n; i++) {
      if (line != lead && length(line) + 1 + length(words[i]) > 78) {
        print line
        line = indent
      }
      line = line (line == lead || line == indent ? "" : " ") words[i]
    }
    print line
    text = ""
  }
  function close_entry() {
    flush()
    if (version == "") return
    cmd = "date -R -u -d " date
    cmd | getline stamp
    close(cmd)
    printf "\n -- %s  %s\n", maintainer, stamp
    version = ""
  }
  /^## \[[0-9]/ {
    close_entry()
    version = $2; gsub(/[][]/, "", version)
    date = $4
    if (started) print ""
    printf "%s (%s) stable; urgency=medium\n", package, version
    started = 1
    next
  }
  /^## / { close_entry(); next }
  version == "" { next }
  /^### / { flush(); sub(/^### /, ""); print ""; print "  " $0 ":"; next }
  /^- / { flush(); sub(/^- /, ""); lead = "  * "; text = $0; next }
  /^  [^ ]/ && text != "" { sub(/^ +/, ""); text = text " " $0; next }
  /^$/ { flush(); next }
  { flush(); lead = "  "; text = $0 }
  END { close_entry() }
' "$1"
