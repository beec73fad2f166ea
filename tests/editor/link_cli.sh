#!/bin/sh
# slidestack link FILE, then link --open back: the same bytes. Bad fragments:
# exit 2, a message naming the problem, no file written.
set -u
bin=$1 level=$2
fail() { echo "FAIL: $*"; exit 1; }
f=$("$bin" link "$level") || fail "link exited $?"
case $f in level=*) ;; *) fail "fragment does not start with level=: $f" ;; esac
"$bin" link --open "$f" --out back.level || fail "open exited $?"
cmp "$level" back.level || fail "the level came back changed"
"$bin" link --open "https://example.test/index.html#$f" --out back2.level && cmp "$level" back2.level || fail "a whole address did not open"

bad() {  # fragment, text the message must hold
    rm -f bad.level
    out=$("$bin" link --open "$1" --out bad.level 2>&1); code=$?
    echo "$out"
    [ $code -eq 2 ] || fail "exit $code for a bad fragment ($2)"
    echo "$out" | grep -q "$2" || fail "message lacks '$2'"
    [ ! -e bad.level ] || fail "a file was written for a bad fragment"
}
body=${f#level=}
bad "level=${body%????}AAAA" "the link is damaged"
bad "level=$(echo "$body" | cut -c1-20)" "cut short"
bad "level=" "no level"
bad "level=%%%" "damaged"
two=$(printf 'name: Two\n---\n#@@#\n' > two.level; "$bin" link two.level 2>&1); code=$?
[ $code -eq 2 ] || fail "link on an invalid level exited $code"
echo "$two" | grep -q "two.level:3:3:" || fail "link on an invalid level did not name the error"
echo "link cli: ok"
