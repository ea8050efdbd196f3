# The compiler cache's settings for the commands that build (sourced from the source root by
# tools/run.sh and tools/fuzz-soak.sh; tools/test.sh sets the same, with the reasons).
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zento64-ccache}"
export CCACHE_BASEDIR="$PWD"  # the source root: a clone in another folder reuses the cache
export CCACHE_SLOPPINESS=pch_defines,time_macros  # what ccache needs to cache precompiled headers
export CCACHE_INODECACHE=true  # the hashes of the headers a compile reads, kept between compiles
export CCACHE_DEPEND=true  # a miss compiles once, without a preprocessor run first
