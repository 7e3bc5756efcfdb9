#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The messages of both programs and their translations (gettext):
#   po/catalog.sh pot OUT.pot   every message of cli/, library/ and ui/ (xgettext), the template
#   po/catalog.sh update        each po/LANG.po brought up to the sources' messages (msgmerge):
#                               new ones untranslated, changed ones marked fuzzy, gone ones dropped
#   po/catalog.sh check         fails unless each po/LANG.po translates every message of the
#                               sources, none of them fuzzy, with no message the sources lost, and
#                               with formats that take the same arguments as the English (msgfmt -c)
# A message is marked in the sources by library::tr, library::trn (singular, plural) and
# library::trlater (library/disk/words.h), printf formats; a window's message by ui::said and
# ui::saidn (singular, plural) (ui/words.h), Qt formats (%1, %2, ...).
set -euo pipefail
po=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$po")

pot() {
    cd "$root"
    # shellcheck disable=SC2046 # the file names have no blanks
    xgettext --language=C++ --qt --from-code=UTF-8 --keyword=tr --keyword=trn:1,2 \
        --keyword=trlater --keyword=said --keyword=saidn:1,2 --add-comments=TRANSLATORS: \
        --sort-by-file --package-name=opening-book \
        --msgid-bugs-address="the Opening Editor developers" -o "$1" \
        $(find cli library ui -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
}

languages() {
    grep -v '^#' "$po/LINGUAS"
}

case "${1:-}" in
pot) pot "$2" ;;
update)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    pot "$work/opening-book.pot"
    for language in $(languages); do
        msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po/$language.po" \
            "$work/opening-book.pot"
        msgattrib --no-obsolete -o "$po/$language.po" "$po/$language.po"
    done
    ;;
check)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    pot "$work/opening-book.pot"
    total=$(msgattrib --no-wrap "$work/opening-book.pot" | grep -c '^msgid ' || true)
    total=$((total - 1)) # the header
    status=0
    for language in $(languages); do
        file=$po/$language.po
        msgfmt --check -o /dev/null "$file" || { echo "FAIL: msgfmt --check $file"; status=1; }
        msgmerge --quiet --no-fuzzy-matching -o "$work/$language.po" "$file" "$work/opening-book.pot"
        untranslated=$(msgattrib --untranslated --no-obsolete "$work/$language.po" |
            grep -c '^msgid ' || true)
        fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$work/$language.po" | grep -c '^msgid ' || true)
        obsolete=$(msgattrib --only-obsolete "$work/$language.po" | grep -c '^#~ msgid ' || true)
        # msgattrib prints the header with any selection: it is no message.
        untranslated=$((untranslated > 0 ? untranslated - 1 : 0))
        fuzzy=$((fuzzy > 0 ? fuzzy - 1 : 0))
        if [ "$untranslated" != 0 ] || [ "$fuzzy" != 0 ] || [ "$obsolete" != 0 ]; then
            echo "FAIL: $language.po: of $total messages $untranslated untranslated, $fuzzy fuzzy;" \
                "$obsolete it has that the sources no longer have (po/catalog.sh update, then" \
                "translate)"
            msgattrib --untranslated --no-obsolete "$work/$language.po" | grep -A1 '^msgid ' |
                head -n 40
            status=1
        else
            echo "ok: $language.po translates all $total messages"
        fi
    done
    exit "$status"
    ;;
*)
    sed -n '3,12s/^# \?//p' "${BASH_SOURCE[0]}"
    exit 2
    ;;
esac
