#!/usr/bin/env bash
# Makes the .docx and .odt documents of this folder from their sources with
# LibreOffice, as a user's word processor writes them. Run by hand when a
# source changes, and commit the results: the tests need no word processor.
#   report.html     headings, runs split inside words, hyphens, a line break,
#                   lists, a table
#   revisions.fodt  tracked changes, footnotes and endnotes, a comment, a tab,
#                   spaces, a table, a frame, a header and a footer
# Usage: tests/documents/make_fixtures.sh (needs soffice)
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A profile of its own, so that a user's settings change nothing.
profile="-env:UserInstallation=file://$work/profile"
convert() {  # SOURCE FORMAT [INPUT FILTER]
  local source=$1 format=$2
  local filter=()
  [ $# -gt 2 ] && filter=("--infilter=$3")
  soffice "$profile" --headless "${filter[@]}" --convert-to "$format" \
    --outdir "$work" "$source" >/dev/null
  mv "$work/${source%.*}.${format%%:*}" "${source%.*}.${format%%:*}"
}
convert report.html docx:"MS Word 2007 XML" "HTML (StarWriter)"
convert report.html odt:writer8 "HTML (StarWriter)"
convert revisions.fodt docx:"MS Word 2007 XML"
convert revisions.fodt odt:writer8
ls -l ./*.docx ./*.odt
