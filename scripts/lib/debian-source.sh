# Fetching Debian source packages for building libraries from them; sourced
# by the scripts that build libraries for other targets (scripts/web-deps.sh).
# Needs a deb-src entry of the machine's release and dpkg-dev.

debian_source_fail() { echo "${DEBIAN_SOURCE_WHO:-debian-source}: $*" >&2; exit 1; }

# The .dsc that apt-get source would fetch for a package, e.g.
# mpg123_1.31.2-1+deb12u1.dsc; its name carries the source version. Nothing
# is downloaded.
source_dsc() { # package
  apt-get source --print-uris --only-source "$1" 2>/dev/null |
    sed -n "s/^'[^']*' \\([^ ]*\\.dsc\\) .*/\\1/p" | head -n1
}

# Downloads a source package into the current folder and unpacks it; prints
# the unpacked folder. A detached upstream signature (.asc) that the mirror no
# longer serves makes apt-get fail although everything else arrived, so
# apt-get's status decides nothing: every file the .dsc lists, but such
# signatures, must be here and match the .dsc's SHA-256, checked here before
# unpacking.
fetch_source() { # package dsc
  local package=$1 dsc=$2
  apt-get source --download-only --only-source "$package" >"apt-$package.log" 2>&1 || true
  [ -f "$dsc" ] || debian_source_fail "the source of $package could not be downloaded: $dsc is missing" \
    "(apt-get said: $(grep -E '^(E|Err):' "apt-$package.log" | head -n3 | tr '\n' ' '))"
  local listed=0 sum size file
  while read -r sum size file; do
    case "$file" in *.asc) continue ;; esac
    listed=$((listed + 1))
    [ -f "$file" ] || debian_source_fail "the source of $package is incomplete: $file is missing"
    echo "$sum  $file" | sha256sum --check --quiet --status ||
      debian_source_fail "the source of $package is damaged: $file does not match its checksum in $dsc"
  done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
  [ "$listed" -gt 0 ] || debian_source_fail "$dsc lists no files"
  # The checksums were checked above; dpkg-source's own check would stop at
  # the missing signature file.
  dpkg-source --no-check -x "$dsc" >&2
  local folder
  folder=$(find . -maxdepth 1 -mindepth 1 -type d -name "${package}-*" | head -n1)
  [ -n "$folder" ] || debian_source_fail "the source of $package could not be unpacked"
  realpath "$folder"
}
