#!/usr/bin/env bash
# debian-source-test.sh LIBRARY
#
# fetch_source (scripts/lib/debian-source.sh) against a small source package
# made here, served by a stand-in apt-get that fails as a mirror does when a
# file is gone. A missing detached signature must not stop the unpacking; a
# missing or damaged tarball, or no .dsc at all, must stop it with a message
# naming the package and the file.
set -euo pipefail
library=$(realpath "$1")
command -v dpkg-source >/dev/null || { echo "dpkg-source is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The package: toy 1.0-1 with an upstream tarball and its signature.
make_package() {
  local dir=$work/pool
  mkdir -p "$dir/toy-1.0/debian/source"
  cd "$dir"
  echo hello >toy-1.0/hello.txt
  tar czf toy_1.0.orig.tar.gz toy-1.0/hello.txt
  echo "not really a signature" >toy_1.0.orig.tar.gz.asc
  printf 'Source: toy\nMaintainer: Nobody <nobody@example.org>\n\nPackage: toy\nArchitecture: all\nDescription: toy\n toy\n' \
    >toy-1.0/debian/control
  echo "3.0 (quilt)" >toy-1.0/debian/source/format
  printf 'toy (1.0-1) unstable; urgency=low\n\n  * Test.\n\n -- Nobody <nobody@example.org>  Thu, 17 Dec 2026 00:00:00 +0000\n' \
    >toy-1.0/debian/changelog
  dpkg-source -b toy-1.0 >/dev/null 2>&1
  rm -rf toy-1.0
  cd - >/dev/null
}

# A stand-in apt-get: copies what the pool has into the current folder and,
# as the real one does when a file of the source answers 404, exits 100 when
# the case took one away.
make_apt_get() {
  mkdir -p "$work/bin"
  cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
cp "$POOL"/* .
[ -z "$GONE" ] || { rm -f $GONE; echo "E: Failed to fetch $GONE  404  Not Found"; exit 100; }
STUB
  chmod +x "$work/bin/apt-get"
}

# case name, files the mirror lacks, file to damage, expected status, expected text
run_case() {
  local name=$1 gone=$2 damage=$3 expect_status=$4 expect_text=$5
  local pool=$work/pool-$name dir=$work/case-$name status=0
  cp -r "$work/pool" "$pool"
  [ -z "$damage" ] || echo "changed" >>"$pool/$damage"
  mkdir -p "$dir"
  (cd "$dir" && PATH="$work/bin:$PATH" POOL=$pool GONE=$gone DEBIAN_SOURCE_WHO=test \
     bash -c "source '$library'; fetch_source toy toy_1.0-1.dsc" >"$dir/out" 2>"$dir/err") || status=$?
  if [ "$status" != "$expect_status" ] || ! grep -qF -- "$expect_text" "$dir/out" "$dir/err"; then
    echo "FAIL: $name: status $status (expected $expect_status), looked for '$expect_text' in:"
    cat "$dir/out" "$dir/err"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

make_package
make_apt_get
run_case signature-gone toy_1.0.orig.tar.gz.asc "" 0 "/toy-1.0"
run_case tarball-gone toy_1.0.orig.tar.gz "" 1 "test: the source of toy is incomplete: toy_1.0.orig.tar.gz is missing"
run_case tarball-damaged "" toy_1.0.orig.tar.gz 1 "test: the source of toy is damaged: toy_1.0.orig.tar.gz does not match its checksum in toy_1.0-1.dsc"
run_case dsc-gone toy_1.0-1.dsc "" 1 "test: the source of toy could not be downloaded: toy_1.0-1.dsc is missing"
[ -f "$work/case-signature-gone/toy-1.0/hello.txt" ] || { echo "FAIL: signature-gone: nothing unpacked"; failures=$((failures + 1)); }
[ "$failures" = 0 ]
