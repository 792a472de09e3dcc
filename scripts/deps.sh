#!/usr/bin/env bash
# Installs the Debian packages Halvetorn needs to build, test and run.
# Only missing packages are installed; the package lists are refreshed once,
# and only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # a linker many times faster than the default one on the large test programs,
  # and a compiler cache that keeps objects between builds and clones
  mold ccache
  # Qt 6 (Core, Gui, Widgets, PrintSupport, Svg) and its offscreen/xcb platforms
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
  # the web engine of the browser window (pages with their scripts)
  qt6-webengine-dev
  # the spreadsheet exports' zip container, and the binary workbooks the
  # sheet import reads
  libzip-dev libfreexl-dev
  # HTTP with TLS, the server's HTTP library and database
  libcurl4-openssl-dev libssl-dev openssl ca-certificates libcpp-httplib-dev libsqlite3-dev
  # the PostgreSQL store: its client library, and a server for its tests
  libpq-dev postgresql-15 postgresql-client-15
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the command-line SQLite a test reads our server's database back with
  sqlite3
  # the reverse proxy of our server's production set-up, tried by a test
  nginx
  # LibreOffice Calc and Draw without a GUI: the export and metafile tests let
  # them read our files
  libreoffice-calc-nogui libreoffice-draw-nogui
  # fonts and the comma-decimal locale the number tests run under
  fonts-dejavu-core locales
  # a virtual display for the demo on machines without one
  xvfb xauth
  # GNU time: the measured run's peak memory
  time
  # the include-cycle check of the tests
  python3
  # printed pages turned into text and pictures in the print tests
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# bg_BG.UTF-8 is needed by the tests that prove numbers ignore the locale.
if ! locale -a 2>/dev/null | grep -qi '^bg_BG\.utf-\?8$'; then
  echo "deps: generating bg_BG.UTF-8"
  if [ -f /etc/locale.gen ] && grep -q '^# *bg_BG.UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^# *\(bg_BG.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^bg_BG.UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'bg_BG.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
