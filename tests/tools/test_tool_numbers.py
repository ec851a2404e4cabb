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
