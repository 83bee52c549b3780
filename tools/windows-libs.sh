#!/usr/bin/env bash
# Builds the libraries the Windows build needs and Debian ships no Windows build of, from
# Debian's own source packages (`apt-get source`, Debian's patches applied), with mingw-w64,
# static, into DEPS/prefix. Each library is rebuilt only when its stamp is missing, so a second
# run costs nothing; delete DEPS/stamp/NAME to rebuild one.
#   tools/windows-libs.sh build-windows/deps
# Also creates the Wine prefix DEPS/wineprefix, once, before any test runs in it.
set -euo pipefail
deps=$(mkdir -p "${1:?usage: windows-libs.sh DEPS_DIR}" && cd "$1" && pwd)
jobs=${JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$deps/prefix
src=$deps/src
stamp=$deps/stamp
triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
toolchain=$here/../cmake/toolchains/x86_64-w64-mingw32.cmake
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$src" "$stamp"

log() { echo "windows-libs: $*" >&2; }

# Debian's source index is off by default; the same mirror as the binary entries serves it.
ensure_deb_src() {
    if apt-cache showsrc zlib 2>/dev/null | grep -c '^Package:' >/dev/null; then return; fi
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    log "adding Debian's source index"
    $sudo tee /etc/apt/sources.list.d/ambrel-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq
}

# Unpacks Debian's source package NAME under $src and prints its directory. The newest version
# the index names first; a mirror that no longer serves it (the index lags behind the pool)
# falls back to the next.
fetch() {
    local name=$1 dir v
    dir=$(find "$src" -maxdepth 1 -type d -name "$name-[0-9]*" | head -1)
    if [ -z "$dir" ]; then
        for v in $(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -rV -u); do
            (cd "$src" && apt-get source -qq "$name=$v" >"$deps/fetch-$name.log" 2>&1) && break
        done
        dir=$(find "$src" -maxdepth 1 -type d -name "$name-[0-9]*" | head -1)
    fi
    if [ -z "$dir" ]; then
        # The upstream tarball came but not Debian's packaging: build the upstream source as it is.
        local orig
        orig=$(find "$src" -maxdepth 1 -name "${name}_*.orig.tar.*" ! -name '*.asc' | sort -V | tail -1)
        if [ -n "$orig" ]; then
            log "$name: Debian's packaging could not be fetched, building $(basename "$orig") unpatched"
            v=$(basename "$orig" | sed "s/^${name}_\(.*\)\.orig\.tar\..*/\1/")
            mkdir -p "$src/$name-$v" && tar -xf "$orig" -C "$src/$name-$v" --strip-components=1
            dir=$src/$name-$v
        fi
    fi
    [ -n "$dir" ] || { echo "no source of $name could be fetched (see $deps/fetch-$name.log)" >&2; exit 1; }
    echo "$dir"
}

# Runs the build step NAME (a function) unless it is stamped.
step() {
    local name=$1
    [ -f "$stamp/$name" ] && return
    log "building $name"
    "build_$name"
    touch "$stamp/$name"
}

cmake_lib() {  # SOURCE_DIR BUILD_NAME CMAKE_ARGS...
    local dir=$1 name=$2
    shift 2
    cmake -S "$dir" -B "$deps/obj/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        --toolchain "$toolchain" -DAMBREL_WINDOWS_DEPS="$deps" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/obj-$name.log"
    cmake --build "$deps/obj/$name" -j "$jobs" >>"$deps/obj-$name.log"
    cmake --install "$deps/obj/$name" >>"$deps/obj-$name.log"
}

# The header-only JSON library is the same on every target: Debian's copy, config included.
build_json() {
    rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
    mkdir -p "$prefix/share/cmake"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

# Debian's mingw zlib lives in the compiler's own tree; its .pc is copied where pkg-config looks.
build_zlib() {
    sed "s|^prefix=.*|prefix=/usr/$triple|" "/usr/$triple/lib/pkgconfig/zlib.pc" >"$prefix/lib/pkgconfig/zlib.pc"
}

# Debian installs googletest's sources for exactly this: building it for the compiler at hand.
build_gtest() {
    cmake_lib /usr/src/googletest gtest -Dgtest_disable_pthreads=OFF
}

build_libzip() {
    cmake_lib "$(fetch libzip)" libzip -DZLIB_INCLUDE_DIR="/usr/$triple/include" \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

# Its Makefile names the static library libdeflatestatic.lib for mingw; it is installed as the
# libdeflate.a that -ldeflate finds, with the .pc file its `make install` would write.
build_libdeflate() {
    local dir
    dir=$(fetch libdeflate)
    make -C "$dir" -j "$jobs" CC="$cc" AR="$triple-ar" libdeflatestatic.lib >"$deps/obj-libdeflate.log"
    cp "$dir/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
    cp "$dir/libdeflate.h" "$prefix/include/"
    sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
        -e "s|@VERSION@|$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$dir/libdeflate.h")|" \
        "$dir/libdeflate.pc.in" >"$prefix/lib/pkgconfig/libdeflate.pc"
}

# TLS through Schannel and the system's certificate store: the platform's own, no OpenSSL.
build_curl() {
    cmake_lib "$(fetch curl)" curl -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
        -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR="/usr/$triple/include" -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" \
        -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
        -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF
    # The static library's declarations must not be marked as imports of a DLL.
    sed -i '/CURL_STATICLIB/! s/^Cflags: .*/& -DCURL_STATICLIB/' "$prefix/lib/pkgconfig/libcurl.pc"
}

# The digests go through libcrypto's EVP; libssl is not needed.
build_openssl() {
    local dir
    dir=$(fetch openssl)
    (cd "$dir" && ./Configure mingw64 --cross-compile-prefix=$triple- no-shared no-tests \
        no-module --prefix="$prefix" --libdir=lib >"$deps/obj-openssl.log" &&
        make -j "$jobs" build_libs >>"$deps/obj-openssl.log" &&
        make install_dev >>"$deps/obj-openssl.log")
}

build_luajit() {
    local dir inc=$prefix/include/luajit-2.1
    dir=$(fetch luajit)
    make -C "$dir/src" -j "$jobs" HOST_CC=gcc CROSS=$triple- TARGET_SYS=Windows BUILDMODE=static \
        libluajit.a >"$deps/obj-luajit.log"
    mkdir -p "$inc"
    cp "$dir/src/libluajit.a" "$prefix/lib/libluajit-5.1.a"
    cp "$dir"/src/{lua.h,lualib.h,lauxlib.h,luaconf.h,lua.hpp,luajit.h} "$inc/"
    local version
    version=$(sed -n 's/^Version: \([0-9.]*\).*/\1/p' "$dir/debian/changelog" | head -1)
    cat >"$prefix/lib/pkgconfig/luajit.pc" <<EOF
prefix=$prefix
Name: LuaJIT
Description: Just-in-time compiler for Lua
Version: ${version:-2.1.0}
Libs: -L\${prefix}/lib -lluajit-5.1
Cflags: -I\${prefix}/include/luajit-2.1
EOF
    make -C "$dir/src" clean >/dev/null
}

# A Lua module's C files into lib/liblua5.1-NAME.a, the name the script runtime looks for.
# Compiled against Lua 5.1's own headers, as Debian builds them: the interface LuaJIT keeps, while
# LuaJIT's headers declare a 5.2 function that the modules define for themselves.
lua_module() {  # NAME SOURCE_FILES...
    local name=$1 obj=$deps/obj/lua-$1 lua51
    shift
    lua51=$(fetch lua5.1)/src
    rm -rf "$obj" && mkdir -p "$obj"
    for f in "$@"; do
        $cc -O2 -I"$lua51" -c "$f" -o "$obj/$(basename "${f%.c}").o"
    done
    $triple-ar rcs "$prefix/lib/liblua5.1-$name.a" "$obj"/*.o
}

build_cjson() {
    local dir
    dir=$(fetch lua-cjson)
    lua_module cjson "$dir"/{lua_cjson.c,strbuf.c,fpconv.c}
}

build_lpeg() {
    local dir
    dir=$(fetch lua-lpeg)
    lua_module lpeg "$dir"/{lpcap.c,lpcode.c,lpprint.c,lptree.c,lpvm.c}
}

# The socket core with its Winsock back end in place of the POSIX one.
build_socket() {
    local dir s
    dir=$(fetch luasocket)
    s=$dir/src
    lua_module socket "$s"/{luasocket.c,timeout.c,buffer.c,io.c,auxiliar.c,compat.c,options.c,inet.c,except.c,select.c,tcp.c,udp.c,wsocket.c}
}

build_stb() {
    local dir
    dir=$(fetch libstb)
    mkdir -p "$prefix/include/stb" "$deps/obj/stb"
    cp "$dir"/stb_image.h "$dir"/stb_image_write.h "$prefix/include/stb/"
    printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' \
        >"$deps/obj/stb/stb.c"
    $cc -O2 -I"$prefix/include/stb" -c "$deps/obj/stb/stb.c" -o "$deps/obj/stb/stb.o"
    $triple-ar rcs "$prefix/lib/libstb.a" "$deps/obj/stb/stb.o"
}

# The Khronos headers of OpenGL ES are the same on every target: Debian's copy. Windows has no
# GLES library; engine/gfx/opengl fetches the functions from the WGL context.
build_gles_headers() {
    rm -rf "$prefix/include/GLES2" "$prefix/include/GLES3" "$prefix/include/KHR"
    cp -r /usr/include/GLES2 /usr/include/GLES3 /usr/include/KHR "$prefix/include/"
}

# The window and its GL context. SDL2main is left out of the link line, and with it -mwindows
# and the renaming of main(): the player and the tests are console programs with their own.
build_sdl2() {
    cmake_lib "$(fetch libsdl2)" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_STATIC_PIC=OFF
    sed -i -e 's/ *-lSDL2main//g' -e 's/ *-mwindows//g' -e 's/-Dmain=SDL_main/-DSDL_MAIN_HANDLED/' \
        "$prefix/lib/pkgconfig/sdl2.pc"
}

# Against the one zlib of the build: FreeType's own copy would define zlib's functions twice.
build_freetype() {
    cmake_lib "$(fetch freetype)" freetype -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="/usr/$triple/include" \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_harfbuzz() {
    cmake_lib "$(fetch harfbuzz)" harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
        -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
        -DHB_BUILD_TESTS=OFF
}

build_pcre2() {
    cmake_lib "$(fetch pcre2)" pcre2 -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF \
        -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF \
        -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF \
        -DPCRE2_SUPPORT_LIBREADLINE=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF
    # The static library's declarations must not be marked as imports of a DLL.
    sed -i '/PCRE2_STATIC/! s/^Cflags: .*/& -DPCRE2_STATIC/' "$prefix/lib/pkgconfig/libpcre2-8.pc"
}

# Wine sets a prefix up on first use; done here, once, so parallel tests do not race to do it.
wine_prefix() {
    local wp
    wp=$deps/wineprefix
    [ -f "$wp/system.reg" ] && return
    log "creating the Wine prefix $wp"
    WINEPREFIX=$wp WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX=$wp wineserver -w
}

# A fresh Wine prefix has an empty Fonts folder, where Windows has its own faces and a Chinese
# one. The faces the Linux tests name (and the Chinese face fontconfig picks there) go in, so the
# text is laid out the same on both.
wine_fonts() {
    local dir=$deps/wineprefix/drive_c/windows/Fonts f
    mkdir -p "$dir"
    for f in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold,-Oblique,-BoldOblique}.ttf \
        /usr/share/fonts/truetype/dejavu/DejaVuSerif{,-Bold,-Italic,-BoldItalic}.ttf \
        /usr/share/fonts/truetype/dejavu/DejaVuSansMono{,-Bold}.ttf; do
        [ -f "$dir/$(basename "$f")" ] || cp "$f" "$dir/"
    done
}

ensure_deb_src
for lib in json zlib gtest libzip libdeflate curl openssl luajit cjson lpeg socket stb \
    gles_headers sdl2 freetype harfbuzz pcre2; do
    step "$lib"
done
wine_prefix
wine_fonts
