# Library and test files kept out of the unity batches (paths from the
# checkout's top), each because a name in its anonymous namespace (or a
# file-scope alias) meets the same name, or an overload of it, in another file
# of its library or test program. A helper that two of them
# share belongs in one header; a file leaves this list once its names are its
# own.
set(QV_UNITY_SKIP
  src/acquisition/AcqSequence.cpp
  src/acquisition/AcqSettingsFiles.cpp
  src/acquisition/gui/CDlgAcquisAuto.cpp
  src/canvas/CRmImg.cpp
  src/canvas/CRmWave.cpp
  src/derive/RefImage.cpp
  src/derive/gui/CDlgExtraction.cpp
  src/derive/gui/CDlgReplacePixValue.cpp
  src/derive/gui/DeriveDialogs.cpp
  src/view/gui/CControlViewFrames.cpp
  src/view/gui/ChannelWaveWindows.cpp
  src/view/gui/WaveDialogs.cpp

  # Test files: a helper, alias or fixture of the same name as one in another
  # test file of their program.
  tests/data/TiffStackFixtures.cpp
)
