# Sourced by the build scripts: the repository root, ccache settings and the core count.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=1
jobs="$(nproc)"
