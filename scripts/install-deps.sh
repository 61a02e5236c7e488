#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need.
set -euo pipefail
PACKAGES=(
    cmake ninja-build g++ make pkg-config ccache flex bison
    clang  # the second compiler of the suite (CI builds it with clang as well on 8 cores)
    libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g-dev libsparsehash-dev libgc-dev
    rapidjson-dev  # the script layer's JSON reader and writer
    # The shell's window and input, and OpenGL ES through EGL on Mesa (headless on llvmpipe).
    libsdl2-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
    xvfb xauth libx11-dev  # a virtual display: the window tests run under xvfb-run and capture it
    xdotool  # synthetic pointer events for the windowed game test
    # Image decoding and encoding.
    libpng-dev libjpeg62-turbo-dev
    libsquish-dev  # DXT encoding of block-compressed procedural outputs
    # Sound decoding; sox and oggenc make the test sounds at build time.
    libvorbis-dev libogg-dev sox vorbis-tools
    # 2D physics; libtess2 (no header package: Runtime/Foundation/Geometry/Tesselator.h) for
    # sprite outlines and polygon colliders.
    libbox2d-dev libtess2-tulip-5.4
    # 3D physics: Bullet, under our physics kit (Platform/PhysicsKit).
    libbullet-dev
    # Networking: ENet, under our networking kit (Platform/NetKit).
    libenet-dev
    # The path terrain's fill: CGAL's constrained Delaunay triangulation (header only).
    libcgal-dev
    # Dynamic fonts: FreeType, and the installed fonts the built-in font and the lookups use.
    libfreetype-dev fonts-dejavu-core
    # The game's table cipher (AES through libcrypto).
    libssl-dev
    # Web-stream archives: the LZMA decoder of their bodies.
    liblzma-dev
    # HTTP and HTTPS for web requests.
    libcurl4-openssl-dev
    # Movies: FFmpeg's libraries read MP4/MOV (H.264, AAC); ffmpeg makes the test clips at build time.
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
    # JSON: the matchmaking replies, and the cloud service's event bodies, block headers and
    # configuration (RapidJSON, header only).
    rapidjson-dev
    # Peers the benchmarks measure the engine beside.
    libmimalloc-dev libtbb-dev libglm-dev libimgui-dev nlohmann-json3-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
