# Sourced by the README's commands: installs the Debian packages that Tovel needs
# to build, test and run, or names them when it may not install them itself.

TOVEL_PACKAGES=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-5compat-dev qt6-tools-dev qt6-l10n-tools
    libglib2.0-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
    libtag1-dev libinih-dev libxcb-xkb-dev zlib1g-dev
    # tests, benchmarks and the fuzzer
    libgtest-dev clang libclang-rt-14-dev
    xvfb xauth xdotool libxcb1-dev dbus-daemon
    # the instructions per tick (bench/window/tick-instructions)
    valgrind
    # running: decoders, equalizer and sinks, gst-launch, the font and its light face,
    # the music folder; WMA needs the ASF demuxer (ugly) and a decoder (libav, which
    # also decodes AAC)
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
    gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-alsa
    # AAC through faad, which costs less than half of libav's decoder
    gstreamer1.0-plugins-bad
    fonts-dejavu-core fonts-dejavu-extra fontconfig xdg-user-dirs
    # the letters DejaVu lacks (Chinese, Japanese), also for the test of the fallback
    fonts-wqy-microhei
    # scripts/run without a display: screenshots (xwd, netpbm) or a local VNC view
    x11-apps netpbm x11vnc
    # the Debian package (cpack's DEB generator, dpkg-shlibdeps, the hardening
    # flags of dpkg-buildflags) and the checks of the package and the install:
    # lintian, the desktop entry, the AppStream metadata and the man pages
    dpkg-dev lintian desktop-file-utils appstream groff-base
    # systemd-analyze, which checks the boot service
    systemd
)

tovel_missing_packages() {
    local p
    for p in "${TOVEL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

tovel_install_packages() {
    local missing
    missing=$(tovel_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Tovel needs these Debian packages; install them as root, then run this again:" >&2
        echo "  apt-get install $(echo $missing)" >&2
        return 1
    fi
    echo "Installing: $(echo $missing)"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null || return 1
}
