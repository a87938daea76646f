"""The build step of the Python module iso254 (pyproject.toml): it configures this directory's CMake
project for the interpreter running the build, builds the module's target alone and puts the module
and its type stubs where setuptools packs them.

Environment: CMAKE_GENERATOR (default Ninja when ninja is on the PATH), CMAKE_BUILD_PARALLEL_LEVEL,
ISO254_WERROR=ON (warnings as errors, as in CI)."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def library_version():
    """The version on the project() line of CMakeLists.txt, which the library reports too."""
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"^project\(iso254\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text, re.MULTILINE)
    if not match:
        raise RuntimeError("CMakeLists.txt has no project(iso254 VERSION x.y.z ...) line")
    return match.group(1)


class CMakeBuild(build_ext):
    """Builds the CMake target iso254_python for sys.executable, and nothing it does not need."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        # --fresh: interpreters of the same version share build_temp, and the cache must not keep
        # another one's findings.
        configure = [
            "cmake", "--fresh", "-S", str(ROOT), "-B", str(build),
            f"-DPython_EXECUTABLE={sys.executable}",
            "-DCMAKE_BUILD_TYPE=Release",
            "-DISO254_PYTHON=ON",
            "-DISO254_BUILD_TESTS=OFF",
            "-DISO254_BUILD_BENCH=OFF",
            "-DISO254_BUILD_PROGRAMS=OFF",
            "-DISO254_INSTALL=OFF",
            f"-DISO254_WERROR={os.environ.get('ISO254_WERROR', 'OFF')}",
        ]
        if "CMAKE_GENERATOR" not in os.environ and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        command = ["cmake", "--build", str(build), "--target", "iso254_python"]
        if self.parallel:
            command += ["--parallel", str(self.parallel)]
        subprocess.run(command, check=True)

        module = pathlib.Path(self.get_ext_fullpath(ext.name))
        module.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build / "python" / module.name, module)
        shutil.copyfile(ROOT / "python" / "iso254.pyi", module.with_name("iso254.pyi"))


# One extension module and its stubs; no Python packages, so that setuptools takes none of the
# source directories for one.
setup(
    version=library_version(),
    packages=[],
    py_modules=[],
    ext_modules=[Extension("iso254", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
