"""Sequences and setup files through acqtool: expansion, the test's messages,
a headless run on the simulated camera with numpy checking the saved data
count, and a setup file read and written back byte for byte."""
import json
import subprocess

from tool_runner import tool_path


def acqtool(*args):
    res = subprocess.run([str(tool_path("acqtool"))] + [str(a) for a in args], capture_output=True, text=True)
    return res.returncode, json.loads(res.stdout) if res.stdout.strip() else None


def test_expand_test_and_run(tmp_path):
    out = tmp_path / "saved"
    out.mkdir()
    sqn = tmp_path / "a.sqn"
    sqn.write_bytes(("FrameNum=6\r\nshutter_delay=0\r\nloop_start=3\r\nacqs=Run1\r\n"
                     f"save_data={out}\r\nloop_end\r\nwait=0\r\n\r\nignored=1\r\n").encode())
    rc, res = acqtool("sequence", "--expand", sqn)
    assert rc == 0
    assert res["commands"] == ["framenum=6", "shutter_delay=0"] + ["acqs=run1", f"save_data={out}"] * 3 + ["wait=0"]
    rc, res = acqtool("sequence", "--test", sqn)
    assert rc == 0 and res["ok"] and res["acqs"] == 1 and res["saves"] == 1
    rc, res = acqtool("sequence", "--run", sqn)
    assert rc == 0, res
    assert res["status"] == "AutoExec End!"
    assert res["data"] == ["run1001A", "run1002A", "run1003A"]
    assert sorted(p.name for p in out.glob("*.gsd")) == ["run1001A.gsd", "run1002A.gsd", "run1003A.gsd"]



def test_save_data_never_replaces_a_file_of_its_folder(tmp_path):
    """A recording of the number the sequence is at, already in the
    save_data folder (the folder of an earlier run, not the data folder):
    the sequence's recordings take the next free numbers, and the earlier
    files keep their bytes."""
    out = tmp_path / "seqout"
    out.mkdir()
    planted = {out / "run1001A.gsd": b"an earlier recording", out / "run1001A.gsh": b"its header",
               out / "run1003B.gsd": b"another earlier recording"}
    for path, data in planted.items():
        path.write_bytes(data)
    sqn = tmp_path / "a.sqn"
    sqn.write_bytes(("FrameNum=6\r\nshutter_delay=0\r\nloop_start=3\r\nacqs=Run1\r\n"
                     f"save_data={out}\r\nloop_end\r\n").encode())
    rc, res = acqtool("sequence", "--run", sqn)
    assert rc == 0, res
    assert res["data"] == ["run1002A", "run1004A", "run1005A"]
    assert {p: p.read_bytes() for p in planted} == planted
    assert sorted(p.name for p in out.glob("*.gsd")) == ["run1001A.gsd", "run1002A.gsd", "run1003B.gsd",
                                                          "run1004A.gsd", "run1005A.gsd"]

def test_test_messages(tmp_path):
    sqn = tmp_path / "b.sqn"
    sqn.write_bytes(b"sampling=abc\r\n")
    rc, res = acqtool("sequence", "--test", sqn)
    assert rc == 1
    assert res["messages"] == ["Error[AQS 0048]: Check Sampling parameter! abc",
                               "Error[AQS 0084]:Sequence Error! sampling=abc"]
    sqn.write_bytes(b"acqs\r\nacqs\r\nsave_data\r\n")
    rc, res = acqtool("sequence", "--test", "nodisplay=1", sqn)
    assert res["messages"] == ["Error[AQS 0085]: Sequence Error! you must save_data after acqs"]


def test_loops_and_the_expanded_list_are_bounded(tmp_path):
    sqn = tmp_path / "c.sqn"
    # (loop count, lines in the loop, commands expanded; None: refused)
    cases = [("10000", 1, 10001), ("10001", 1, None), ("2147483647", 1, None),
             ("4999", 20, 4999 * 20 + 1), ("5000", 20, None)]  # 5000 x 20 + 1 > 100,000
    for count, size, expanded in cases:
        body = "".join(f"wait={k}\r\n" for k in range(size))
        sqn.write_bytes(f"loop_start={count};\r\n{body}loop_end\r\nwait=9\r\n".encode())
        message = f"Error[AQS 0082]: Check loop_start parameter! {count}"
        rc, res = acqtool("sequence", "--expand", sqn)
        if expanded is None:
            assert (res["commands"], res["messages"]) == ([], [message]), count
        else:
            assert (len(res["commands"]), res["messages"]) == (expanded, []), count
        rc, res = acqtool("sequence", "--test", sqn)
        assert res["ok"] == (expanded is not None), count
        if expanded is None:
            assert res["messages"][0] == message, count


def test_setup_file_round_trip(tmp_path):
    lines = ["Camera Type =1", "#Camera Type = High Resolution", "Camera Size =192 x 128", "Camera Channel =2",
             "#Camera Channel = dual", "Camera Mirror =1", "#Camera Mirror = horizontal", "Camera_Mirror2 =3",
             "#Camera Mirror2 = rotate of 180", "FrameNum =300", "Sampling =3.70", "Trigger =2",
             "#Trigger =Pre 25%", "PageMode =3", "#PageMode =Random Multi", "PageNum =7", "Average =2",
             "Get_each_data_in_Ave =0", "Interval =4", "DGOut1 =12", "DGWidth1 =0.5", "DGNumber1 =3",
             "DGInterval1 =2.5", "DGOut2 =9", "DGWidth2 =1.0", "DGNumber2 =1", "DGInterval2 =1.0",
             "DGTimeStep =sec", "DGds2 =1.5", "DGds3 =0.0", "DGds4 =0.0", "DG1_Use = 1", "DG2_Use = 0",
             "DG_Out_set_frm =1", "Shuterdly =250", "Hbin =0", "x2 gain =1", "SE_mode =4,40,3",
             "ReferenceAve =0", "// Default Acqs Data Name", "header=XY", "last date=", "next No=1"]
    src = tmp_path / "in.set"
    src.write_bytes("".join(l + "\r\r\n" for l in lines).encode())
    dst = tmp_path / "out.set"
    rc, res = acqtool("setup", src, dst)
    assert rc == 0, res
    assert res["setup"]["width"] == 192 and res["setup"]["seSample"] == 4 and res["setup"]["sampling"] == 370
    assert res["pulses"]["ch1Interval"] == 25 and res["pulses"]["timeStep"] == 3
    assert dst.read_bytes() == src.read_bytes()


def test_daq_check_table():
    cases = [
        (dict(s1=110, n=5, select=0, offset=0, sampling=100, shutter=300), 0, "DAQ : Pre-Post Trg mode"),
        (dict(s1=110, n=5, select=1, offset=-50, sampling=100, shutter=0), 60, "DAQ : Start by mode"),
        (dict(s1=110, n=5, select=0, offset=-200, sampling=100, shutter=300), -200, "DAQ : Error! ( too eraly )"),
        (dict(s1=110, n=5, select=0, offset=0, sampling=0, shutter=300), 0, "DAQ : Error! ( too eraly )"),
    ]
    for params, frames, text in cases:
        rc, res = acqtool("daq", *[f"{k}={v}" for k, v in params.items()])
        assert rc == 0
        assert (res["frames"], res["result"]) == (frames, text), params
