# Sourced by the scripts that build: ccache keeps the compiled objects between runs beside the
# emulated 32-bit Wine, in the machine's cache folder (elsewhere in its own default place), and
# takes paths inside the tree as relative, so that another clone of the same commit finds them.
# With debugging information ccache would also tell clones apart by their folder; the objects it
# gives another clone name the first clone's folder in that information, which only a debugger
# reads.
if mkdir -p /var/cache/tessivar/ccache 2>/dev/null && [ -w /var/cache/tessivar/ccache ]; then
  export CCACHE_DIR="${CCACHE_DIR:-/var/cache/tessivar/ccache}"
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
