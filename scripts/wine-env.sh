# Sourced by the scripts that run the Windows build: a private wine prefix and
# one persistent wineserver for the whole run, so that each .exe starts fast.
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine is needed, so wine is not to offer to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

wine_start() {
  mkdir -p "$WINEPREFIX"
  # The first start boots the prefix and spawns wine's services; keep their
  # descriptors away from our pipes, or ctest waits for them forever.
  # A server already running for this prefix (another run's) serves as well.
  (wineserver -p || true; wine cmd /c exit) </dev/null >/dev/null 2>&1
}

wine_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
