# Sourced by the wine scripts: the one environment every wine run in this
# project gets. Expects WINEPREFIX to be set; no console noise from wine
# itself, no display, no .NET or Gecko installers. Wine takes only an
# absolute prefix.
case "$WINEPREFIX" in
  /*) ;;
  *) WINEPREFIX=$PWD/$WINEPREFIX ;;
esac
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=${WINE:-wine}
wineserver=${WINESERVER:-wineserver}
