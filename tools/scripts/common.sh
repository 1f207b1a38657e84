# Shared by run.sh and test.sh: installs what the project needs and builds it.
# Source it; it defines functions only.

# Debian packages the build, the tests and the reader need.
ZELBO_PACKAGES=(
    cmake ninja-build g++ pkg-config
    zlib1g-dev libexpat1-dev libicu-dev libsqlite3-dev libhunspell-dev libfontconfig-dev libgumbo-dev
    qt6-base-dev qt6-image-formats-plugins libqt6svg6
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core hunspell-ru hunspell-en-us
    zip unzip txt2pdbdoc xvfb xauth
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n appstream desktop-file-utils
)

zelbo_log() { printf '==> %s\n' "$*" >&2; }

# Runs a command as root: directly when we are root, else through sudo.
zelbo_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        zelbo_log "need root to run: $*"
        return 1
    fi
}

zelbo_install_dependencies() {
    local missing=()
    local package
    for package in "${ZELBO_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    zelbo_log "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    zelbo_as_root apt-get update -qq
    zelbo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# zelbo_build DIR BUILD_TYPE [extra cmake arguments...]
zelbo_build() {
    local dir=$1 type=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$dir" -j 2
}
