"""The tools write numbers in the C locale: a German locale, which writes
decimal commas, changes nothing in rmdump's JSON."""
import json
import os
import subprocess

import numpy as np

import data_gsd as gsd


def test_rmdump_writes_decimal_points_under_a_german_locale(tmp_path):
    W, H, F = 4, 3, 2
    geometry = gsd.make_geometry(W, H, F, sampling=0.75, averaging=2.5)
    info = gsd.default_info(title="de", displayName="de", endFrame=F - 1, divTime=7.5)
    path = tmp_path / "de.gsd"
    gsd.write_gsd(path, geometry, {}, info, np.zeros((H, W), "<i2"),
                  np.arange(F * H * W, dtype="<i2").reshape(F, H, W),
                  None, gsh_path=r"c:\data\de.gsh")
    env = dict(os.environ, LC_ALL="de_DE.UTF-8", LANG="de_DE.UTF-8", QT_QPA_PLATFORM="offscreen",
               QUORIVANTEL_ROOT=str(tmp_path / "root"), XDG_CONFIG_HOME=str(tmp_path / "config"))
    exe = os.path.join(os.environ["QV_BUILD_DIR"], "bin", "rmdump")
    p = subprocess.run([exe, str(path)], capture_output=True, env=env, timeout=120)
    assert p.returncode == 0, p.stderr
    text = p.stdout.decode("latin-1")
    assert '"samplingTime": 0.75' in text
    assert '"averaging": 2.5' in text
    out = json.loads(text)  # a comma would have split the numbers
    assert out["geometry"]["samplingTime"] == 0.75
    assert out["info"]["divTime"] == 7.5


def test_rmcalc_reads_decimal_points_under_a_german_locale(tmp_path):
    """A decimal parameter and a decimal option mean the same under a locale
    with a decimal comma as under the C locale."""
    import rmcalc_runner as rr
    W, H, F = 6, 4, 24
    f, y, x = np.mgrid[0:F, 0:H, 0:W]
    rec = rr.write_measurement(tmp_path / "rec.gsd", np.full((H, W), 900, np.int16),
                               (1000 + 40 * ((f + x) % 7)).astype(np.int16))
    results = {}
    for loc in ("C", "de_DE.UTF-8"):
        env = dict(rr.tool_env(tmp_path), LC_ALL=loc, LANG=loc)
        p = subprocess.run([str(rr.rmcalc_path().resolve()), str(rec), "-",
                            "threshold-by-sd", "mode=0", "union=0.5"],
                           capture_output=True, env=env, timeout=300)
        assert p.returncode == 0, (loc, p.stderr.decode("latin-1"))
        step = json.loads(p.stdout.decode("latin-1"))["steps"][0]
        assert step["result"] == "done", (loc, step)
        results[loc] = step["results"]
    assert results["C"]["name"] == "rec_ThresByAll500"
    assert results["de_DE.UTF-8"] == results["C"]
