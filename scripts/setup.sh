# Sourced by run.sh and test.sh: installs the Debian packages Pelorin needs when any is missing.
PELORIN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3 libsodium-dev
  libgtest-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgif-dev libgraphicsmagick++1-dev
  libexiv2-dev libraw-dev libblkid-dev
  libwebp-dev libjxl-dev
  # libheif 1.15 has its codecs built in: HEVC through libde265, AV1 through dav1d (and aom).
  libheif-dev libheif1 libde265-0 libdav1d6 libaom3
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  xdg-utils
  tidy
)

pelorin_install_missing() {
  local missing=() p
  for p in "${PELORIN_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
