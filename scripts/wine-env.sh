# Sourced by the scripts that run the Windows build: a private wine prefix and
# one persistent wineserver for the whole run, so that each .exe starts fast.
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine is needed, so wine is not to offer to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Nor is wine's menu builder, which would turn the Start menu entries of the
# installer test into entries of the desktop's menus in the user's home,
# where no uninstall removes them.
case "$WINEDLLOVERRIDES" in
  *winemenubuilder*) ;;
  *) export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" ;;
esac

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
