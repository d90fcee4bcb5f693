# Sourced by the bash scripts: steps several of them share.
# Sets root to the checkout's top directory.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# on_exit COMMAND...: run COMMAND when the script exits, however it exits;
# the commands run in the reverse order of their registration.
_exit_steps=()
_run_exit_steps() {
  local i
  for ((i = ${#_exit_steps[@]} - 1; i >= 0; i--)); do
    eval "${_exit_steps[i]}" || true
  done
}
on_exit() {
  _exit_steps+=("$(printf '%q ' "$@")")
  trap _run_exit_steps EXIT
}

# scratch_dir NAME: sets the variable NAME to a new temporary directory,
# removed at exit.
scratch_dir() {
  local -n _dir=$1
  _dir=$(mktemp -d)
  on_exit rm -rf "$_dir"
}

# wine_session PREFIX [LAUNCHER...]: keeps one wine server up in PREFIX
# until the script exits. LAUNCHER (for example taskset -c 3) starts the
# server.
wine_session() {
  local prefix=$1
  shift
  "$@" "$root/scripts/wine-session.sh" start "$prefix"
  on_exit "$root/scripts/wine-session.sh" stop "$prefix"
}

# project_version BUILD_DIR: the version project() gave that build.
project_version() {
  local cache=$1/CMakeCache.txt version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$cache" 2>/dev/null)
  if [ -z "$version" ]; then
    echo "no project version in $cache: configure that build first" >&2
    return 1
  fi
  printf '%s\n' "$version"
}
