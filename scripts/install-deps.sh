#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git ca-certificates openssl curl
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libssl-dev libsecret-1-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libx11-dev libxrandr-dev libxcomposite-dev libxres-dev
  libcurl4-openssl-dev libsodium-dev zlib1g-dev minisign libgtest-dev libgmock-dev libpulse-dev libegl-dev libgles-dev clang-tidy-16
  librsvg2-bin desktop-file-utils xdg-utils
  xvfb xauth openbox xcompmgr x11-utils xdotool webkit2gtk-driver
  gnome-keyring libsecret-tools dbus dbus-x11
  espeak-ng sox chromium fonts-noto-cjk nodejs npm
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio pulseaudio pulseaudio-utils
  sway xwayland xdg-desktop-portal xdg-desktop-portal-wlr pipewire wireplumber pipewire-pulse libpipewire-0.3-dev foot
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node 20 may come from elsewhere; only ask apt for it when there is none.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
