# Sourced by the other scripts: makes sure Debian's packages for building, testing and
# running are installed. As root (or with password-less sudo) it installs what is missing
# with apt-get; otherwise it prints the one line to run and stops.
CHAINBREAK_PACKAGES=(g++ cmake ninja-build pkg-config xvfb xauth
  libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fonts-wqy-microhei
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libstb-dev libimgui-dev
  libbullet-dev librecast-dev libsqlite3-dev nlohmann-json3-dev
  libspdlog-dev libfmt-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev)

chainbreak_install_deps() {
  local missing=()
  for p in "${CHAINBREAK_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "chainbreak: installing missing Debian packages: ${missing[*]}" >&2
  local apt=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -q && DEBIAN_FRONTEND=noninteractive "${apt[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get update -q && sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}"
  else
    echo "chainbreak: run this once, then try again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
}

chainbreak_jobs() { nproc 2>/dev/null || echo 2; }
