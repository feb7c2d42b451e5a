# Sourced by the measuring scripts once `root` is set: configures and builds
# a Release build of the program and of the end-to-end helpers in `build`
# (build/measure unless set; build/release is make run's, without the tests),
# through ccache when it is installed, and loads the end-to-end library on
# that build.
build=${build:-$root/build/measure}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIVEL_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target quorrivel e2e_grab_key e2e_xquery e2e_pointer_probe e2e_backdrop >/dev/null
e2e=$build/tests/e2e
source "$root/tests/e2e/lib.sh" "$build/quorrivel" "$e2e/e2e_grab_key" "$e2e/e2e_pointer_probe" \
    "$e2e/e2e_backdrop" "$e2e/e2e_xquery"
