#!/usr/bin/env bash
# Installs everything Vesmira needs to build and test on Debian 12, as root.
# Safe to run again: each step is skipped when its result is already there.
set -euo pipefail

SDL3_VERSION=3.2.10
SDL3_PREFIX=/opt/sdl3
TEST_CORE_CACHE=${VESMIRA_TEST_CORES:-/var/cache/vesmira-test-cores}

if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh must run as root (it installs packages)." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive

packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev ca-certificates
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-dialogs qml6-module-qtquick-templates qml6-module-qtquick-window
    qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtqml
    qml6-module-qt-labs-folderlistmodel qml6-module-qtcore
    libqt6sql6-sqlite libqt6opengl6-dev libgl1-mesa-dri
    zlib1g-dev libgl-dev libegl-dev libgles-dev libegl-mesa0 libgbm-dev libdrm-dev
    xvfb xauth openssl desktop-file-utils unzip zip
    libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev
    libxfixes-dev libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols
    libasound2-dev libpulse-dev libudev-dev libdbus-1-dev libpipewire-0.3-dev
    libdecor-0-dev libibus-1.0-dev
    libinih1
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# SDL3 from Debian's trixie source package, built against bookworm's libraries.
installed_sdl=$(PKG_CONFIG_PATH=$SDL3_PREFIX/lib/pkgconfig pkg-config --modversion sdl3 2>/dev/null || true)
if [ "$installed_sdl" != "$SDL3_VERSION" ]; then
    src_list=/etc/apt/sources.list.d/vesmira-trixie-src.sources
    if [ ! -f "$src_list" ]; then
        cat > "$src_list" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
        apt-get update -qq
    fi
    work=$(mktemp -d)
    (
        cd "$work"
        apt-get source -qq --download-only "libsdl3=${SDL3_VERSION}+ds-1" 2>/dev/null \
            || apt-get source -qq --download-only libsdl3
        dpkg-source -x --no-check ./*.dsc sdl3 >/dev/null
        cmake -S sdl3 -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX=$SDL3_PREFIX -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
            -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_VULKAN=OFF -DSDL_RPATH=OFF >/dev/null
        cmake --build build -j"$(nproc)" >/dev/null
        cmake --install build >/dev/null
    )
    rm -rf "$work"
    echo "$SDL3_PREFIX/lib" > /etc/ld.so.conf.d/vesmira-sdl3.conf
    ldconfig
fi

# Real libretro cores for the tests: only the .so files are extracted, the
# packages are never installed (they would pull in another front end).
mkdir -p "$TEST_CORE_CACHE"
for pkg in libretro-nestopia libretro-gambatte libretro-mgba; do
    short=${pkg#libretro-}
    if ! ls "$TEST_CORE_CACHE"/${short}_libretro.so >/dev/null 2>&1; then
        work=$(mktemp -d)
        (
            cd "$work"
            apt-get download -qq "$pkg" 2>/dev/null || { apt-get update -qq; apt-get download -qq "$pkg"; }
            dpkg-deb -x ./*.deb extracted
            find extracted -name '*_libretro.so' -exec cp {} "$TEST_CORE_CACHE"/ \;
        )
        rm -rf "$work"
    fi
done
echo "setup complete: SDL3 $(PKG_CONFIG_PATH=$SDL3_PREFIX/lib/pkgconfig pkg-config --modversion sdl3), test cores in $TEST_CORE_CACHE"
