# Sourced by the build and test scripts: one compiler cache for every checkout of the project on
# this machine. Paths are taken relative to the checkout, so a clone in another folder reuses the
# same entries; the sloppiness settings let precompiled headers be cached as well.
root="${root:?set root to the checkout before sourcing}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
