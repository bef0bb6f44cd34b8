#!/usr/bin/env bash
# Makes the .docx and .odt documents of this folder from their sources with
# LibreOffice, as a user's word processor writes them. Run by hand when a
# source changes, and commit the results: the tests need no word processor.
#   report.html     headings, runs split inside words, hyphens, a line break,
#                   lists, a table
#   revisions.fodt  tracked changes, footnotes and endnotes, a comment, a tab,
#                   spaces, a table, a frame, a header and a footer
#   refused/        revisions.fodt saved with a password as .odt, and in the
#                   old binary format as .doc
# Usage: tests/documents/make_fixtures.sh (needs soffice)
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A profile of its own, so that a user's settings change nothing.
profile="-env:UserInstallation=file://$work/profile"
run_soffice() {
  timeout 120 soffice "$profile" --headless "$@" >/dev/null 2>&1
}
convert() {  # SOURCE FORMAT [INPUT FILTER]
  local source=$1 format=$2
  local filter=()
  [ $# -gt 2 ] && filter=("--infilter=$3")
  run_soffice "${filter[@]}" --convert-to "$format" --outdir "$work" "$source"
  mv "$work/${source%.*}.${format%%:*}" "${source%.*}.${format%%:*}"
}
convert report.html docx:"MS Word 2007 XML" "HTML (StarWriter)"
convert report.html odt:writer8 "HTML (StarWriter)"
convert revisions.fodt docx:"MS Word 2007 XML"
convert revisions.fodt odt:writer8

# A password is given only by a macro: one in the profile that the
# conversions above made.
mkdir -p refused
cat >"$work/profile/user/basic/Standard/Module1.xba" <<'MACRO'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub SaveWithPassword(source As String, target As String)
  Dim load(0) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot;
  load(0).Value = True
  document = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, load())
  Dim store(1) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;writer8&quot;
  store(1).Name = &quot;Password&quot;
  store(1).Value = &quot;secret&quot;
  document.storeToURL(ConvertToURL(target), store())
  document.close(True)
End Sub
</script:module>
MACRO
run_soffice "macro:///Standard.Module1.SaveWithPassword(\"$PWD/revisions.fodt\",\"$PWD/refused/protected.odt\")"
run_soffice --convert-to doc:"MS Word 97" --outdir "$work" revisions.fodt
mv "$work/revisions.doc" refused/old.doc
ls -l ./*.docx ./*.odt refused/*
