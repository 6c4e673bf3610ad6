# Sourced by the scripts that build: ccache keeps the compiled objects between runs beside the
# emulated 32-bit Wine, in the machine's cache folder (elsewhere in its own default place), and
# takes paths inside the tree as relative, so that another clone of the same commit finds them.
if mkdir -p /var/cache/tessivar/ccache 2>/dev/null && [ -w /var/cache/tessivar/ccache ]; then
  export CCACHE_DIR="${CCACHE_DIR:-/var/cache/tessivar/ccache}"
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
