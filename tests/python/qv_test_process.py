"""Loaded into every pytest run of the test suite (ctest starts pytest with
-p qv_test_process): the programs and tools a test starts inherit a shared-
memory namespace of this run (QV_SHM_NAMESPACE), as the C++ test programs
set one (tests/support/TestProcessSetup.cpp). A measurement of the same name
that another program of the user keeps in memory (one killed, say) then never
changes the names or contents a test sees."""
import os

if not os.environ.get("QV_SHM_NAMESPACE"):
    os.environ["QV_SHM_NAMESPACE"] = f"py{os.getpid()}"
