#!/usr/bin/env bash
# Checks the user's documents against the program: kesta.doc is plain ASCII
# text in lines of at most 79 characters, kesta.1 renders without a warning,
# the sample listings in kesta.doc and README.md are the one kesta prints
# for the shipped samples (the date of the run and the samples' times
# masked: a checkout sets its own), and what the documents say of sentence
# ends, messages, exit codes and output, kesta does: each example and
# message below is looked up in the documents, then run.
# Usage: manuals_test.sh KESTA_BINARY SOURCE_DIR
set -u
set -f  # "?" and "-?" are arguments here, not patterns
kesta=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd)
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"

doc=$source/kesta.doc
readme=$source/README.md
long=$(awk 'length > 79 { print FNR }' "$doc")
[ -n "$long" ] && fail "kesta.doc: lines over 79 characters: $(echo $long)"
LC_ALL=C grep -qn '[^ -~]' "$doc" && fail "kesta.doc: tabs, carriage returns or bytes beyond ASCII: $(LC_ALL=C grep -n '[^ -~]' "$doc" | cut -d: -f1 | head -5 | tr '\n' ' ')"

if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$source/kesta.1" 2>&1)
  [ -z "$warnings" ] || fail "kesta.1: $warnings"
else
  echo "groff missing: kesta.1 not checked"
fi
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$source/kesta.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l kesta.1: $warnings"
fi

# The header's second line is the date of the run; a file line ends in the
# file's date and time.
mask() {
  sed -E -e '2s/.*/<date of the run>/' \
    -e 's/ [ 0-9]{2}-[0-9]{2}-[0-9]{2,}  [ 0-9]{2}:[0-9]{2}[ap]$/ <date> <time>/'
}
(cd "$source" && setsid -w "$kesta" samples/report-draft1.txt samples/report-draft2.txt \
  >"$work/out" 2>"$work/err" </dev/null)
tr -d '\r' <"$work/out" | sed 1d | mask >"$work/printed"
awk '/^KESTA version 1\.2/ { on = 1 } on { print } on && /^Comparison complete$/ { exit }' "$doc" |
  mask >"$work/documented"
if [ ! -s "$work/documented" ]; then
  fail "kesta.doc holds no sample listing (from the banner to 'Comparison complete')"
elif ! cmp -s "$work/printed" "$work/documented"; then
  fail "the sample listing in kesta.doc is not what kesta prints"
  diff "$work/documented" "$work/printed" | head -20
fi
# README.md holds it as a block indented by four spaces.
awk '/^    KESTA version 1\.2/ { on = 1 } on { sub(/^    /, ""); print }
     on && /^Comparison complete$/ { exit }' "$readme" | mask >"$work/readme"
if [ ! -s "$work/readme" ]; then
  fail "README.md holds no sample listing (from the banner to 'Comparison complete')"
elif ! cmp -s "$work/printed" "$work/readme"; then
  fail "the sample listing in README.md is not what kesta prints"
  diff "$work/readme" "$work/printed" | head -20
fi
# Every line of a redirected listing ends in CR LF.
if [ "$(grep -c $'\r$' "$work/out")" != "$(wc -l <"$work/out")" ]; then
  fail "a line of the redirected listing does not end in a carriage return"
fi

# The documents as one line of words, so that a text the layout breaks
# across lines is still found; kesta.1 as man renders it.
words() { tr -s ' \n' '  '; }
words <"$doc" >"$work/doc.words"
words <"$readme" >"$work/readme.words"
have_page=0
if command -v groff >/dev/null; then
  groff -man -Tascii -P-c "$source/kesta.1" 2>/dev/null | sed $'s/.\b//g' | words >"$work/page.words"
  have_page=1
fi
documented() {  # WHERE TEXT: WHERE is doc, readme or page
  local file=$work/$1.words
  [ "$1" = page ] && [ "$have_page" = 0 ] && return 0
  grep -qF -- "$2" "$file" || fail "${1/doc/kesta.doc}: no longer says: $2"
}

# Runs kesta in $work/run as a script would: no terminal, standard output
# to a regular file.
mkdir "$work/run"
run() {
  (cd "$work/run" && setsid -w "$kesta" "$@" >"$work/run.out" 2>"$work/run.err" </dev/null)
  status=$?
}

# Sentence ends: each example that the documents give (the part of them
# they quote is looked up; empty: the whole example), and the sentences
# kesta cuts it into, one to a line with -o, joined by " | ".
sentences() {  # OPTION TEXT
  printf '%b' "$2" >"$work/run/example.txt"
  : >"$work/run/empty.txt"
  if [ -n "$1" ]; then run "$1" -o example.txt empty.txt; else run -o example.txt empty.txt; fi
  tr -d '\r' <"$work/run.out" | sed -n 's/^  >//p' | awk '{ printf "%s%s", (NR > 1 ? " | " : ""), $0 }'
}
while IFS='|' read -r where option example quoted cut; do
  [ -z "$where" ] && continue
  documented "$where" "${quoted:-$example}"
  got=$(sentences "$option" "$example")
  [ "$got" = "$cut" ] ||
    fail "'$example' ${option:+with $option }is cut as '$got', not as documented: '$cut'"
done <<'EOF'
doc||Is it? Yes! Fine.|"Is it? Yes! Fine." is three sentences|Is it? | Yes! | Fine.
doc||U.S. Army and e.g. this end.|"U.S. Army" and "e.g. this" do not end|U.S. Army and e.g. this end.
doc||J. R. Smith wrote it.|"J. R. Smith wrote it." is one sentence|J. R. Smith wrote it.
doc||12. Plant the seeds.|"12. Plant the seeds." is one sentence|12. Plant the seeds.
doc||In 1989. Then more.|"In 1989. Then more." is two|In 1989. | Then more.
doc||and so on, etc. The end.|"and so on, etc. The end." is two sentences|and so on, etc. | The end.
doc||See p. 5 and fig. 3 today.|"See p. 5 and fig. 3 today." is one|See p. 5 and fig. 3 today.
doc||etc.  the end.|(two spaces, an empty line)|etc. | the end.
doc||etc.\n\nthe end.|(two spaces, an empty line)|etc. | the end.
doc||etc.\r\nthe end.|a line end counts as one, POSIX or DOS|etc. the end.
doc||etc.\r\n\r\nthe end.|the pair counts as one character of white space|etc. | the end.
doc||etc.\nthe end.|only when the next word begins with a capital letter|etc. the end.
doc||One.\r\nTwo.|a DOS or Windows line end (carriage return and line feed) reads like a POSIX one|One. | Two.
doc||We met Dr. Jones. He smiled.|"We met Dr. Jones. He smiled." is two sentences, the first ending after "Jones."|We met Dr. Jones. | He smiled.
doc||Pi is 3.14 "Stop!" it said (see above.) here.|"3.14", "Stop!" followed by a quotation mark, "(see above.)"|Pi is 3.14 "Stop!" it said (see above.) here.
doc||Wait... what?|"Wait... what?" ends after "Wait...".|Wait... | what?
doc||Heading\n\nText here.|so a heading is a sentence of its own|Heading | Text here.
doc||Heading\n \t \nText here.|A line of nothing but spaces and tabs counts as empty.|Heading | Text here.
doc|-e|Heading\n\nText here.|A heading without a mark then runs into the sentence after it|Heading Text here.
doc||the meeting with Mr. Brown was short.|"the meeting with Mr. Brown was short." is cut after "Mr."|the meeting with Mr. | Brown was short.
doc||They chose vitamin C. So did I. Then more.|"They chose vitamin C." or "so did I.", runs on into the next sentence|They chose vitamin C. So did I. Then more.
doc||1. First item 2. Second item|"1. First item 2. Second item" is cut after the "2."|1. First item 2. | Second item
page||It is U.S. and e.g. or i.e. text.|such as U.S., e.g. or i.e.;|It is U.S. and e.g. or i.e. text.
page||By J. R. Smith today.|an initial such as the J. of J. R. Smith;|By J. R. Smith today.
page||1. First item|(1. First item);|1. First item
page||see p.\r\n5 here.|a line end counts as one, POSIX or DOS|see p. 5 here.
page||etc. The end. Or see p. 5 here.|etc. The end. is two sentences and see p. 5 is one;|etc. | The end. | Or see p. 5 here.
page||Mr. Smith left.|Mr. Smith left. is one sentence|Mr. Smith left.
page||the meeting with Mr. Brown|the meeting with Mr. Brown is cut after the title|the meeting with Mr. | Brown
page||vitamin C. Or so did I. Then more.|such as vitamin C. or so did I., runs on into the next.|vitamin C. Or so did I. Then more.
EOF

# Messages: the documents show them with these names. Each ends the run with
# exit code 1, on standard error without a terminal (no bell, no carriage
# return), and as the redirected listing's last line; the first three with
# the usage screen.
printf 'One sentence.\n' >"$work/run/draft2.txt"
awk 'BEGIN { for (i = 0; i < 16301; i++) print "Again." }' >"$work/big.txt"
while IFS='|' read -r setup arguments message usage; do
  [ -z "$message" ] && continue
  rm -rf "$work/run/draft1.txt" "$work/run/draft1.docx" "$work/run/draft1.doc"
  case $setup in
    file) printf 'One sentence.\n' >"$work/run/draft1.txt" ;;
    folder) mkdir "$work/run/draft1.txt" ;;
    unreadable) ln -s /proc/self/mem "$work/run/draft1.txt" ;;
    long) cp "$work/big.txt" "$work/run/draft1.txt" ;;
    # A zip entry's header and then nothing: a download cut short.
    truncated) printf 'PK\003\004\024\000\000\000\010\000' >"$work/run/draft1.docx" ;;
    # The header of the old binary format, which protected documents share.
    binary) printf '\320\317\021\340\241\261\032\341' >"$work/run/draft1.doc" ;;
  esac
  # shellcheck disable=SC2086
  run $arguments
  documented doc "$message"
  page_message=$(printf '%s' "$message" | sed -e "s/'-x'/'arg'/" -e 's/draft1\.[a-z]*/name/')
  documented page "$page_message"
  [ "$status" = 1 ] || fail "$message: exit code $status, not 1"
  grep -qxF -- "$message" "$work/run.err" || fail "$message: not on standard error: $(head -c 200 "$work/run.err")"
  LC_ALL=C grep -q $'[\r\a]' "$work/run.err" && fail "$message: a bell or a carriage return on standard error"
  [ "$(tail -n 1 "$work/run.out")" = "$message"$'\r' ] || fail "$message: not the listing's last line"
  if [ "$usage" = usage ]; then
    grep -q 'Invoke via:' "$work/run.err" || fail "$message: no usage screen"
  else
    grep -q 'Invoke via:' "$work/run.err" && fail "$message: a usage screen"
  fi
done <<'EOF'
file|-x draft1.txt draft2.txt|Error - argument '-x' is invalid|usage
file|draft1.txt draft2.txt third.txt|Error - more than two file names specified|usage
file|draft1.txt|Error - less than two file names specified|usage
none|draft1.txt draft2.txt|Error - file draft1.txt wasn't found|
folder|draft1.txt draft2.txt|Error - file draft1.txt is a folder, not a document|
unreadable|draft1.txt draft2.txt|Error - file draft1.txt couldn't be read|
long|draft1.txt draft2.txt|Error - more than 16300 sentences in file draft1.txt|
truncated|draft1.docx draft2.txt|Error - file draft1.docx is a damaged document|
binary|draft1.doc draft2.txt|Error - file draft1.doc is an old or protected document; save it as .docx, .odt or text|
EOF
# Without the shared libraries, which a test can't take away, only the text.
documented doc "Error - file draft1.docx is a .docx or .odt document, which needs libexpat1 and libminizip1 installed"
documented page "Error - file name is a .docx or .odt document, which needs libexpat1 and libminizip1 installed"
printf 'Another sentence.\n' >"$work/run/draft1.txt"
# Two documents with nothing in common: their listing, some 200 KB, can't be
# held by a pipe that isn't read.
awk 'BEGIN { for (i = 0; i < 4000; i++) print "Old sentence number " i "." }' >"$work/run/old.txt"
awk 'BEGIN { for (i = 0; i < 4000; i++) print "New sentence number " i "." }' >"$work/run/new.txt"
# A file that can't grow past 1 KB.
(cd "$work/run" && ulimit -f 1 && trap '' XFSZ &&
  setsid -w "$kesta" old.txt new.txt >"$work/run.out" 2>"$work/run.err" </dev/null)
status=$?
documented doc "Error - output failed, disk probably full"
documented page "Error - output failed, disk probably full"
[ "$status" = 1 ] && grep -qxF "Error - output failed, disk probably full" "$work/run.err" ||
  fail "a listing that can't be written: exit code $status, $(head -c 200 "$work/run.err")"

# Options: lower case, one to an argument, anywhere, repeatable.
for arguments in "-ao draft1.txt draft2.txt" "-A draft1.txt draft2.txt" "-n.txt draft2.txt"; do
  run $arguments
  [ "$status" = 1 ] && grep -q "^Error - argument '${arguments%% *}' is invalid$" "$work/run.err" ||
    fail "kesta $arguments: exit code $status, $(head -c 200 "$work/run.err")"
done
cp "$work/run/draft1.txt" "$work/run/-n.txt"
for arguments in "-a -o draft1.txt draft2.txt" "draft1.txt -a draft2.txt -o" \
                 "draft1.txt draft2.txt -e -a -a" "./-n.txt draft2.txt"; do
  run $arguments
  [ "$status" = 0 ] && [ "$(tail -n 1 "$work/run.out")" = $'Comparison complete\r' ] ||
    fail "kesta $arguments: exit code $status, $(head -c 200 "$work/run.err")"
done
documented doc '"./-notes.txt"'
documented doc '"-ao" and "-A" are invalid'

# Help screens: exit code 1, nothing on standard output.
for arguments in "" "-?" "?" "/?" "?x draft1.txt draft2.txt" "-?x"; do
  run $arguments
  if [ -z "$arguments" ]; then screen='To learn how to use KESTA'; else screen='Invoke via:'; fi
  [ "$status" = 1 ] && grep -q "$screen" "$work/run.err" && [ ! -s "$work/run.out" ] ||
    fail "kesta $arguments: exit code $status, not the documented screen"
done

# An empty device reads as a document with no sentences.
run /dev/null /dev/null
[ "$status" = 0 ] && [ "$(tail -n 1 "$work/run.out")" = $'Sentences in files are identical\r' ] ||
  fail "kesta /dev/null /dev/null: exit code $status, $(tail -n 1 "$work/run.out")"

# Documents are told by their contents: the same sentence with a UTF-8
# mark, in UTF-16 both ways, and through a pipe or process substitution, as
# the documents show them, compares as identical with the plain text.
documented doc 'kesta <(git show HEAD~1:draft.txt) draft.txt'
documented doc 'git show HEAD~1:draft.docx | kesta /dev/stdin draft.docx'
documented readme 'kesta <(git show HEAD~1:draft.txt) draft.txt'
documented readme 'git show HEAD~1:draft.docx | kesta /dev/stdin draft.docx'
documented page 'kesta <(git show HEAD~1:draft.txt) draft.txt'
documented page 'git show HEAD~1:draft.docx | kesta /dev/stdin draft.docx'
documented doc 'The mark is not text and is skipped'
documented doc 'KESTA reads it as the same text in UTF-8'
printf '\357\273\277One sentence.\n' >"$work/run/marked.txt"
printf '\377\376O\0n\0e\0 \0s\0e\0n\0t\0e\0n\0c\0e\0.\0\n\0' >"$work/run/utf16le.txt"
printf '\376\377\0O\0n\0e\0 \0s\0e\0n\0t\0e\0n\0c\0e\0.\0\n' >"$work/run/utf16be.txt"
for name in marked.txt utf16le.txt utf16be.txt; do
  run "$name" draft2.txt
  [ "$status" = 0 ] && [ "$(tail -n 1 "$work/run.out")" = $'Sentences in files are identical\r' ] ||
    fail "kesta $name draft2.txt: exit code $status, $(tail -n 1 "$work/run.out")"
done
(cd "$work/run" && setsid -w bash -c '"$1" <(printf "One sentence.\n") draft2.txt' bash "$kesta" \
  >"$work/run.out" 2>"$work/run.err" </dev/null)
status=$?
[ "$status" = 0 ] && [ "$(tail -n 1 "$work/run.out")" = $'Sentences in files are identical\r' ] ||
  fail "kesta <(printf ...) draft2.txt: exit code $status, $(head -c 200 "$work/run.err")"
(cd "$work/run" && printf 'One sentence.\n' |
  setsid -w "$kesta" /dev/stdin draft2.txt >"$work/run.out" 2>"$work/run.err")
status=$?
[ "$status" = 0 ] && [ "$(tail -n 1 "$work/run.out")" = $'Sentences in files are identical\r' ] ||
  fail "printf ... | kesta /dev/stdin draft2.txt: exit code $status, $(head -c 200 "$work/run.err")"
# The pipe's line: its name as given and the 14 bytes read.
grep -q '^   /dev/stdin  *14  ' "$work/run.out" ||
  fail "the pipe's file line reads: $(grep stdin "$work/run.out")"

# A document's line: the year counted from 1900, a 12-hour clock.
documented doc '2026 shows as 126'
documented doc '2:05p'
TZ=UTC touch -d '2026-03-07 14:05' "$work/run/draft1.txt"
(cd "$work/run" && TZ=UTC setsid -w "$kesta" draft1.txt draft2.txt >"$work/run.out" 2>/dev/null </dev/null)
grep -q '^   draft1\.txt .*  3-07-126   2:05p'$'\r''$' "$work/run.out" ||
  fail "the file line reads: $(grep draft1 "$work/run.out")"

# Standard output a character device, but no terminal: the listing goes to
# standard error, the header and the closing line to the device.
documented doc 'Without any terminal, such a listing goes to standard error instead, unpaged.'
(cd "$source" && setsid -w "$kesta" samples/report-draft1.txt samples/report-draft2.txt \
  >/dev/null 2>"$work/run.err" </dev/null)
grep -q '^Changed sentence 3$' "$work/run.err" && ! grep -q 'Comparison complete' "$work/run.err" ||
  fail "console mode without a terminal: standard error holds $(head -c 200 "$work/run.err")"

# A closed pipe ends the run by SIGPIPE, 141 in a shell, also where the
# parent ignored SIGPIPE; nothing is said.
documented doc '141 SIGPIPE'
documented readme '141 (SIGPIPE'
documented page 'by SIGPIPE, 141 in a shell'
for ignore in "" "trap '' PIPE;"; do
  statuses=$(cd "$work/run" && setsid -w bash -c "$ignore"' "$1" old.txt new.txt 2>"$2" | head -n 1 >/dev/null
    echo "${PIPESTATUS[0]}"' bash "$kesta" "$work/pipe.err" </dev/null)
  [ "$statuses" = 141 ] || fail "kesta ... | head -1${ignore:+ with SIGPIPE ignored}: status $statuses, not 141"
  [ -s "$work/pipe.err" ] && fail "kesta ... | head -1: said $(head -c 200 "$work/pipe.err")"
done

[ "$failed" = 0 ] && echo "kesta.doc, kesta.1, README.md and the behaviour they describe checked"
exit "$failed"
