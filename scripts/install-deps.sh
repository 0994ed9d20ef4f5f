#!/usr/bin/env bash
# Installs what building and testing Tessaline needs on a fresh Debian machine.
set -euo pipefail

# OpenImageIO is found through pkg-config: the CMake files of libopenimageio-dev
# also import the command-line tools of openimageio-tools (which pulls in Qt).
packages=(build-essential cmake ninja-build git pkg-config clang-format
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          libopenimageio-dev
          # tessaline-render's colour-managed renders through a studio's config
          libopencolorio-dev
          # preset files are read with expat, linked statically
          libexpat1-dev
          # the preset reader's fuzz target (scripts/fuzz-presets.sh): clang and its libFuzzer runtime
          clang libclang-rt-14-dev
          # the dialog window: Dear ImGui is compiled from Debian's source package
          # (apt-get source, which unpacks with dpkg-dev) and stb is linked in,
          # GLFW's header is built against, GLFW and OpenGL are loaded at run time
          dpkg-dev libstb-dev libglfw3-dev
          # the dialog tests: a virtual X server with software OpenGL, input and screenshots
          xvfb libgl1-mesa-dri xdotool x11-apps
          # tessaline-opencue and the colour cross-check: Python environments (PyOutline,
          # colour-science, from PyPI) in the build folder
          python3-venv)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ((${#missing[@]})); then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The build fetches Dear ImGui's source package with apt-get source, which
# needs Debian's source lists; a fresh machine has only the binary ones.
if ! apt-cache showsrc imgui 2>/dev/null | grep -q '^Package: imgui$'; then
  . /etc/os-release
  $sudo tee /etc/apt/sources.list.d/tessaline-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi
