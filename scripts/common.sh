# Sourced by the other scripts: installing, building and setting up Wine.

# The physical path, so that a checkout reached through a link is the same checkout to CMake.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=$ROOT/build

fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages <package>...: installs those that are missing.
install_packages() {
    local package missing=()
    for package; do
        [ "$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] || missing+=("$package")
    done
    [ ${#missing[@]} != 0 ] || return 0

    echo "Installing ${missing[*]}"
    as_root dpkg --add-architecture i386
    # A source that has nothing to do with these packages may be out of reach.
    as_root apt-get -qq update || true
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -qq install --no-install-recommends "${missing[@]}" >/dev/null
}

# debian_download <folder> <deb|deb-src> <suite> <apt-get argument>...
# Fetches from the machine's Debian mirror with package lists of its own, so apt's set-up stays as it is.
debian_download() {
    local folder=$1 kind=$2 suite=$3 mirror options
    shift 3
    mirror=$(apt-get indextargets --no-release-info --format '$(REPO_URI)' 'Release: bookworm' | sed -n 1p)
    mkdir -p "$folder/apt/lists/partial" "$folder/apt/none"
    echo "$kind [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >"$folder/apt/sources.list"
    options=(-qq -o "Dir::Etc::SourceList=$folder/apt/sources.list" -o "Dir::Etc::SourceParts=$folder/apt/none"
        -o "Dir::State::Lists=$folder/apt/lists" -o "Dir::Cache=$folder/apt" -o APT::Sandbox::User="$(id -un)")
    (cd "$folder" && apt-get "${options[@]}" update && apt-get "${options[@]}" "$@")
    rm -rf "$folder/apt"
}

# forget_other_checkout <target>: a build folder that came along when its checkout was copied or moved still
# builds into the old place, and the run prefix's services are the old place's programs: both start afresh.
# A folder that CMake was given through a link is the same folder.
forget_other_checkout() {
    local source
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BUILD/$1/CMakeCache.txt" 2>/dev/null) || true
    [ -n "$source" ] && [ "$(cd "$source" 2>/dev/null && pwd -P)" != "$ROOT" ] || return 0
    echo "The build folder was made for $source: configuring it afresh"
    rm -rf "${BUILD:?}/$1" "$BUILD/prefixes/run"
}

# build <target>...: installs what is missing and builds for each of x86 and x64 that is named. One script at a
# time builds, since two would write the same files.
build() (
    local target
    mkdir -p "$BUILD"
    exec 9>"$BUILD/build.lock"
    flock 9
    install_packages $(grep -v '^#' "$ROOT/scripts/packages.txt")
    for target; do
        forget_other_checkout "$target"
        [ -f "$BUILD/$target/build.ninja" ] || (cd "$ROOT" && cmake --preset "$target" >/dev/null)
        cmake --build "$BUILD/$target" ${JOBS:+--parallel "$JOBS"}
    done
)

# use_wine <target> <prefix>: from here on $WINE runs that target's programs in the prefix.
use_wine() {
    export WINEPREFIX=$2 WINESERVER=/usr/lib/wine/wineserver64 WINEDEBUG=${WINEDEBUG:--all}
    # With the debugger enabled a crash would hang in its dialog.
    export WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d'
    if [ "$1" = x64 ]; then
        export WINEARCH=win64 WINE=/usr/lib/wine/wine64 WINEPATH=Z:$ROOT/dist/wine
    else
        export WINEARCH=win32 WINE=$BUILD/tools/x86-runner/wine32 WINEPATH=Z:$BUILD/x86/wine
    fi
    export WINELOADER=$WINE
}

# Ends every process of the prefix in use.
stop_wine() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w
}

# create_prefix: creates the prefix in use unless it is there. A script that comes while another creates it
# waits for that one, and then finds it ready.
create_prefix() (
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    [ ! -f "$WINEPREFIX/ready" ] || exit 0
    echo "Creating the Wine prefix ${WINEPREFIX#"$ROOT"/}"
    # Now and then Wine fails to lay out its first process ("could not load kernel32.dll"): once more then.
    local attempt
    for attempt in 1 2; do
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        DISPLAY= "$WINE" wineboot --init >"$WINEPREFIX/boot.log" 2>&1 && break
        [ $attempt = 1 ] || fail "Wine ($WINEARCH) does not start: $(cat "$WINEPREFIX/boot.log")"
        echo "Wine failed to start: $(tail -n 1 "$WINEPREFIX/boot.log"); trying once more"
        stop_wine
    done
    # Without its own fonts Wine clips the dialogs' labels.
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    [ $# = 0 ] || DISPLAY= "$WINE" regedit /s "$@"
    stop_wine
    touch "$WINEPREFIX/ready"
)

# prepare_template <target>: the prefix that in-prefix.sh copies for each test.
prepare_template() (
    [ "$1" = x64 ] || "$ROOT/scripts/x86-runner/setup.sh"
    use_wine "$1" "$BUILD/prefixes/template-$1"
    create_prefix "$ROOT/scripts/test-prefix.reg"
)

# list_imports <binary>: a line "<dll> <function>" for each import.
list_imports() {
    objdump -p "$1" | awk '/DLL Name:/ { dll = tolower($3) } /^$/ { dll = "" } dll && /^\t[0-9a-f]+\t/ { print dll, $3 }'
}
