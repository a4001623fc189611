# Sourced by the build scripts: the repository root, ccache settings and the core count.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=1
# Compiles that use a precompiled header (cmake/OrvoPch.cmake) are cached too.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs="$(nproc)"
