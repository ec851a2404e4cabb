"""Loaded by every pytest run of a test under tests/ (ctest's or a bare
`python3 -m pytest tests/...`): the programs and tools a test starts inherit
a shared-memory namespace of this run (QV_SHM_NAMESPACE), as the C++ test
programs set one (tests/support/TestProcessSetup.cpp). A measurement of the
same name that another program of the user keeps in memory (one killed, say)
then never changes the names or contents a test sees. A bare run finds the
programs in build/ unless QV_BUILD_DIR names another build."""
import os
import pathlib

if not os.environ.get("QV_SHM_NAMESPACE"):
    os.environ["QV_SHM_NAMESPACE"] = f"py{os.getpid()}"

_SOURCE = pathlib.Path(__file__).resolve().parent.parent
os.environ.setdefault("QV_BUILD_DIR", str(_SOURCE / "build"))
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
