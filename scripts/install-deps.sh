#!/usr/bin/env bash
# Installs what building and testing Tessaline needs on a fresh Debian machine.
set -euo pipefail

# OpenImageIO is found through pkg-config: the CMake files of libopenimageio-dev
# also import the command-line tools of openimageio-tools (which pulls in Qt).
packages=(build-essential cmake ninja-build git pkg-config clang-format
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          libopenimageio-dev
          # preset files are read with expat, linked statically
          libexpat1-dev
          # the preset reader's fuzz target (scripts/fuzz-presets.sh): clang and its libFuzzer runtime
          clang libclang-rt-14-dev
          # the dialog window: Dear ImGui and stb are linked in, GLFW's header is
          # built against, GLFW and OpenGL are loaded at run time
          libimgui-dev libstb-dev libglfw3-dev
          # the dialog tests: a virtual X server with software OpenGL, input and screenshots
          xvfb libgl1-mesa-dri xdotool x11-apps
          # the colour cross-check: a Python environment with colour-science (from PyPI) in the build folder
          python3-venv)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
