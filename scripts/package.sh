#!/bin/sh
# Builds the Debian packages of the program from this tree: the binary
# package and its debug symbols package, written to dist/ and printed.
#
#   ./scripts/package.sh
#
# The build runs in a copy of the tree (build-package/), in Release, without
# the tests and benchmarks. The version is the one of project() in
# CMakeLists.txt; the package's changelog entry for it is written here, dated
# by the last commit, so the same commit gives the same package.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
need_tools=""
for p in dpkg-dev debhelper fakeroot; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need_tools="$need_tools $p"
done
if [ -n "$need_tools" ] || ! dpkg-checkbuilddeps debian/control >/dev/null 2>&1; then
    echo "installing the build dependencies"
    $SUDO apt-get update -qq
    [ -z "$need_tools" ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need_tools
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get build-dep -y -qq --no-install-recommends "$ROOT"
fi

VERSION=$(sed -n 's/^project(halvorn-mouse VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

STAGE=$ROOT/build-package
SRC=$STAGE/halvorn-mouse-$VERSION
rm -rf "$STAGE"
mkdir -p "$SRC"
# The files of the tree as git sees them (committed or not, ignored ones
# left out); a tree without git is copied without its build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf - | tar -xf - -C "$SRC"
    DATE=$(git log -1 --format=%aD 2>/dev/null || date -R)
    COMMIT=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
else
    tar --exclude='./build*' --exclude=./dist -cf - . | tar -xf - -C "$SRC"
    DATE=$(date -R)
    COMMIT=unknown
fi

cat >"$SRC/debian/changelog" <<CHANGELOG
halvorn-mouse ($VERSION) unstable; urgency=medium

  * Release $VERSION (commit $COMMIT).

 -- The halvorn-mouse authors <maintainers@halvorn-mouse.example>  $DATE
CHANGELOG

START=$(date +%s)
(cd "$SRC" && dpkg-buildpackage -b -uc -us -j"$(nproc)") >"$STAGE/build.log" 2>&1 || {
    tail -n 60 "$STAGE/build.log" >&2
    echo "package build failed; whole log: $STAGE/build.log" >&2
    exit 1
}

mkdir -p dist
rm -f dist/halvorn-mouse*.deb
mv "$STAGE"/halvorn-mouse_"$VERSION"_*.deb "$STAGE"/halvorn-mouse-dbgsym_"$VERSION"_*.deb dist/
echo "built in $(($(date +%s) - START)) s:"
ls -1 "$ROOT"/dist/halvorn-mouse*.deb
