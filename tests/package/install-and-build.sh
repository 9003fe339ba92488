#!/bin/sh
# install-and-build.sh CMAKE BUILD_DIR HOST_DIR LIBDIR CXX PKG_CONFIG [HOST_FLAGS]
#
# Installs the build in BUILD_DIR into a temporary prefix, checks what the
# prefix holds, then builds the host in HOST_DIR against it twice (a CMake
# project using find_package(VeltraDX7), and one compiler command using
# pkg-config) and runs both programs, which read a sync file through the
# sync library. Everything happens in a temporary folder that is removed
# afterwards.
set -eu
cmake=$1 build=$2 host=$3 libdir=$4 cxx=$5 pkg_config=$6 flags=${7:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }

for file in include/VeltraDX7.h include/VeltraSync.h "$libdir/libVeltraDX7.so.1.0" "$libdir/libVeltraSync.so.1.0" \
            "$libdir/cmake/VeltraDX7/VeltraDX7Config.cmake" "$libdir/cmake/VeltraDX7/VeltraDX7ConfigVersion.cmake" \
            "$libdir/pkgconfig/VeltraDX7.pc" "$libdir/pkgconfig/VeltraSync.pc" \
            share/VeltraDX7/flare.jpg bin/veltra-obj2lwob bin/vdisk bin/veltra-sync-tool; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for library in VeltraDX7 VeltraSync; do
    [ "$(readlink "$prefix/$libdir/lib$library.so")" = "lib$library.so.1" ] || fail "lib$library.so -> lib$library.so.1"
    [ "$(readlink "$prefix/$libdir/lib$library.so.1")" = "lib$library.so.1.0" ] || fail "lib$library.so.1 -> lib$library.so.1.0"
    readelf -d "$prefix/$libdir/lib$library.so.1.0" | grep -q "SONAME.*\\[lib$library\\.so\\.1\\]" || fail "soname of lib$library"
done
"$prefix/bin/veltra-obj2lwob" --help >/dev/null || fail "veltra-obj2lwob --help"
"$prefix/bin/veltra-sync-tool" --help >/dev/null || fail "veltra-sync-tool --help"

# The sync file the hosts read: a fade from 0 at 0:0 to 4 at 0:4.
sync="$work/demo.sync"
printf 'veltra-sync 1\nmodule "song.mod" orders 1 seconds 7.68\nrows 0:0-63 0 0.12\ntrack fade\n  0:0 0 linear\n  0:4 4 step\nend\n' >"$sync"
"$prefix/bin/veltra-sync-tool" check "$sync" >/dev/null || fail "veltra-sync-tool check"

# With CMake's find_package: the imported target carries the include folder
# and the library, with the run path to it.
"$cmake" -S "$host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" >"$work/configure.log" \
    || { cat "$work/configure.log"; fail "configure the host with find_package"; }
"$cmake" --build "$work/cmake-host" >"$work/build.log" || { cat "$work/build.log"; fail "build the host with find_package"; }
"$work/cmake-host/veltra_host" "$sync" || fail "run the host built with find_package"

# With pkg-config.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
# shellcheck disable=SC2046,SC2086
"$cxx" $flags -o "$work/pkg-config-host" "$host/main.cpp" $("$pkg_config" --cflags --libs VeltraDX7 VeltraSync) \
    || fail "build the host with pkg-config"
datadir=$("$pkg_config" --variable=datadir VeltraDX7)
LD_LIBRARY_PATH="$prefix/$libdir" "$work/pkg-config-host" "$datadir" "$sync" || fail "run the host built with pkg-config"
echo "installed, built and ran the host both ways"
