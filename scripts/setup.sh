#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing flowfe,
# then configures and builds it in build/ (Release).  Quick when all is there.
# Arguments name the targets to build (for example: flowfe flowfe-tools);
# without them everything is built, the tests included.  The build runs on
# every core of the machine (nproc --all: plain nproc obeys OMP_NUM_THREADS).
# FLOWFE_CMAKE_ARGS adds options to the configuration (scripts/test.sh turns
# on -Werror and the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."

# libopenblas0-serial: the optimised BLAS under MUMPS (Debian's MUMPS brings
# only the reference BLAS); the serial build, as the threaded one does not
# help on a loaded machine.  libmumps-dev, openmpi-bin and libopenmpi-dev:
# MUMPS's MPI build and OpenMPI, for build/flowfe-mpi.
PACKAGES=(g++ cmake ninja-build make libgtest-dev libgmock-dev libbenchmark-dev
          libmumps-seq-dev libopenblas0-serial python3 python3-vtk9 gmsh clang
          libclang-rt-14-dev libmumps-dev openmpi-bin libopenmpi-dev clang-format clang-tidy)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# libblas.so.3 and liblapack.so.3 must lead to the serial OpenBLAS (an
# alternative set by hand may point elsewhere).
multiarch=$(gcc -print-multiarch 2>/dev/null || true)
if [ -n "$multiarch" ]; then
  for lib in libblas.so.3 liblapack.so.3; do
    want=/usr/lib/$multiarch/openblas-serial/$lib
    if [ -e "$want" ] && [ "$(readlink -f "/usr/lib/$multiarch/$lib")" != "$(readlink -f "$want")" ]; then
      $SUDO update-alternatives --set "$lib-$multiarch" "$want"
    fi
  done
  echo "BLAS: $(readlink -f "/usr/lib/$multiarch/libblas.so.3")"
fi

JOBS=$(nproc --all)
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release ${FLOWFE_CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j "$JOBS" --target "$@"
else
  cmake --build build -j "$JOBS"
fi
