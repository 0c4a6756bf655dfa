# Sourced by run.sh and test.sh: one compiler cache per user, shared by every
# clone. Paths inside the clone are hashed relative to it and the working
# folder is not hashed, so a clone in another folder hits what this one
# compiled. The sloppiness lets objects built with a precompiled header come
# from the cache.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
