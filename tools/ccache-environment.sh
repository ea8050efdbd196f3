# The compiler cache's folder for the commands that build (sourced from the source root by
# tools/test.sh, tools/run.sh and tools/fuzz-soak.sh); its other settings are in the environment of
# CMakePresets.json's presets.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zento64-ccache}"
