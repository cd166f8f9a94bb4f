#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack from this build, unpacked into a
# throw-away root, its command line run on a copy of a sample document, its desktop entry and
# AppStream metainfo validated, its manual page and bash completion loaded.
#
#   check_package.sh BUILD_DIR SAMPLES_DIR
set -euo pipefail
build="$1"
samples="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/inkveil-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(find "$work/out" -maxdepth 1 -name 'inkveil_*.deb' | head -n 1)"
[ -n "$deb" ] || fail "cpack made no .deb"

root="$work/root"
dpkg-deb -x "$deb" "$root"
# Dependencies come from the binaries: every library they load belongs to a package the .deb
# depends on.
depends="$(dpkg-deb -f "$deb" Depends)"
for binary in "$root/usr/bin/inkveil" "$root/usr/bin/inkveil-gui"; do
    for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
        path="$(ldconfig -p | awk -v lib="$library" '$1 == lib && !found { print $NF; found = 1 }')"
        [ -n "$path" ] || fail "$library, needed by $(basename "$binary"), is not on this system"
        package=""
        real="$(readlink -f "$path")"
        # On a merged /usr the package may list the file under /lib or /usr/lib.
        for candidate in "$path" "$real" "${path#/usr}" "${real#/usr}" "/usr$path" "/usr$real"; do
            owner="$(dpkg -S "$candidate" 2>/dev/null || true)"
            if [ -n "$owner" ]; then
                package="${owner%%:*}"
                break
            fi
        done
        [ -n "$package" ] || fail "no package holds $path"
        sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -Fxq "$package" ||
            fail "$(basename "$binary") needs $library of $package, which Depends lacks: $depends"
    done
done
for path in usr/bin/inkveil usr/bin/inkveil-gui usr/share/inkveil/inkveil-info.html \
    usr/share/applications/org.inkveil.Inkveil.desktop \
    usr/share/metainfo/org.inkveil.Inkveil.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/inkveil.svg usr/share/icons/hicolor/48x48/apps/inkveil.png \
    usr/share/man/man1/inkveil.1.gz usr/share/man/zh_CN/man1/inkveil.1.gz \
    usr/share/bash-completion/completions/inkveil usr/share/doc/inkveil/copyright; do
    [ -e "$root/$path" ] || fail "the package lacks /$path"
done

version="$("$root/usr/bin/inkveil" --version)"
[ "$version" = "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)" ] ||
    fail "installed inkveil --version says '$version'"

# The installed command line watermarks a document.
cp "$samples/documents/memo.docx" "$work/memo.docx"
"$root/usr/bin/inkveil" text 内部资料 --engine builtin -q "$work/memo.docx" ||
    fail "the installed inkveil failed on a sample document"
/usr/bin/python3 - "$work/memo.docx" "$samples/documents/memo.docx" <<'PYTHON' || fail "no watermark in the saved document"
import sys, zipfile
saved = zipfile.ZipFile(sys.argv[1])
assert saved.testzip() is None
headers = [n for n in saved.namelist() if n.startswith("word/header")]
text = "".join(saved.read(n).decode("utf-8") for n in headers)
assert "内部资料" in text and "textpath" in text, "no WordArt with the text in any header"
PYTHON

# What the desktop reads.
desktop-file-validate "$root/usr/share/applications/org.inkveil.Inkveil.desktop" ||
    fail "desktop-file-validate refused the desktop entry"
grep -q '^Exec=inkveil-gui %F$' "$root/usr/share/applications/org.inkveil.Inkveil.desktop" ||
    fail "the desktop entry does not hand the chosen files to the window"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.inkveil.Inkveil.metainfo.xml" ||
    fail "appstreamcli refused the metainfo"
grep -q "<release version=\"$(dpkg-deb -f "$deb" Version)\"" \
    "$root/usr/share/metainfo/org.inkveil.Inkveil.metainfo.xml" || fail "metainfo release differs"

# The manual page renders; bash completion offers the commands.
manual="$(zcat "$root/usr/share/man/zh_CN/man1/inkveil.1.gz" | LANG=C.UTF-8 MANWIDTH=100 man -l - 2>/dev/null)"
grep -q "delete-pictures" <<<"$manual" || fail "the manual page does not render"
completions="$(bash -c '
    source /usr/share/bash-completion/bash_completion 2>/dev/null || exit 3
    source "$1"
    COMP_WORDS=(inkveil p); COMP_CWORD=1; COMP_LINE="inkveil p"; COMP_POINT=${#COMP_LINE}
    _inkveil; echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/inkveil")"
[ "$completions" = "picture" ] || fail "bash completion of 'inkveil p' gave '$completions'"
echo "check_package: $(basename "$deb") is complete"
