// The cardiac dialog offscreen: the DAQ display, S1 and N limits, the S2-S4
// chain, OK with the box off, and Update's words to the camera.
#include "acquisition/gui/CDlgCardiac.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "acquisition/AcqSettingsFiles.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

struct CardiacRig {
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    CDlgCardiac dlg{cam};
    CardiacRig()
    {
        dlg.use = 1;
        dlg.sampling = 100;
        dlg.shutterDelay = 300;
        dlg.total = 100 * 512;
        dlg.Fill();
    }
};

}  // namespace

TEST(CDlgCardiac, DaqDisplayChainOkAndUpdate)
{
    msg::ScopedMessageCapture cap;
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    CDlgCardiac dlg(cam);
    dlg.use = 1;
    dlg.sampling = 100;
    dlg.shutterDelay = 300;
    dlg.total = 100 * 512;
    dlg.Fill();
    // First S1, offset -50: below L = 303 and not too early.
    EXPECT_EQ(dlg.resultText->text(), "DAQ : Pre-Post Trg mode");
    dlg.offset->setText("0");
    dlg.select->setCurrentIndex(1);
    dlg.offset->setText("-50");
    EXPECT_EQ(dlg.daqDelay->text(), "60.0 msec");
    dlg.s[0]->setText("2000");
    EXPECT_EQ(dlg.s[0]->text(), "1600.0");
    dlg.numS1->setText("70000");
    EXPECT_EQ(dlg.numS1->text(), "65535");
    dlg.numS1->setText("5");
    dlg.s[0]->setText("110");
    dlg.offset->setText("-1000");
    EXPECT_EQ(dlg.resultText->text(), "DAQ : Error! ( too eraly )");
    // Unchecking S2 clears S3 and S4 and disables their fields.
    dlg.on[0]->setChecked(false);
    dlg.UpdatePulseChain();
    EXPECT_FALSE(dlg.on[1]->isChecked());
    EXPECT_FALSE(dlg.on[2]->isChecked());
    EXPECT_FALSE(dlg.s[2]->isEnabled());
    // Update sends the cardiac words.
    dlg.offset->setText("0");
    sim->ClearLog();
    dlg.OnUpdate();
    ASSERT_EQ(sim->Words().size(), 18u);
    EXPECT_EQ(sim->Words()[0], 0x9000 + (1100 & 0xFF));
    EXPECT_EQ(sim->Words()[16], 0xA000 + 1 + 128);
    // OK with the box off closes even with a bad number; with it on, not.
    dlg.pulseWidth->setText("x");
    dlg.useBox->setChecked(true);
    dlg.accept();
    EXPECT_EQ(cap.Messages(), std::vector<std::string>{"Error[AQS 0090]: parameter value Error! "});
    dlg.useBox->setChecked(false);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.use, 0);
}

// Each field's up-down buttons step it within its limits; the typed-change
// handling follows (S1 total).
TEST(CDlgCardiac, SpinButtonsStepTheirFields)
{
    CardiacRig rig;
    CDlgCardiac& d = rig.dlg;
    ASSERT_TRUE(d.contMode->isChecked());
    const struct {
        CDlgCardiac::SpinIndex spin;
        const char* before;
        bool up;
        const char* after;
    } cases[] = {
        {CDlgCardiac::SpinPulseWidth, "0.10", true, "0.11"},
        {CDlgCardiac::SpinPulseWidth, "0.00", false, "0.00"},
        {CDlgCardiac::SpinS1, "110.0", false, "109.0"},
        {CDlgCardiac::SpinS1, "1600.0", true, "1600.0"},
        {CDlgCardiac::SpinS2, "80.0", true, "81.0"},
        {CDlgCardiac::SpinS4, "0.5", false, "0.0"},
        {CDlgCardiac::SpinPause, "1000", true, "1001"},
        {CDlgCardiac::SpinPause, "32767", true, "32767"},
        {CDlgCardiac::SpinNumS1, "1", false, "1"},
        {CDlgCardiac::SpinNumS1, "5", true, "6"},
        {CDlgCardiac::SpinDecStep, "5.0", false, "4.0"},
        {CDlgCardiac::SpinRepeat, "100", true, "100"},
        {CDlgCardiac::SpinOffset, "-50.0", false, "-51.0"},
        {CDlgCardiac::SpinOffset, "x", true, "x"},  // fails the number check: left alone
    };
    for (const auto& c : cases) {
        CDlgCardiac::Spin& sp = d.spins[c.spin];
        sp.edit->setText(c.before);
        (c.up ? sp.up : sp.down)->click();
        EXPECT_EQ(sp.edit->text().toStdString(), c.after) << c.spin << " " << c.before;
    }
    d.s[0]->setText("110.0");
    d.numS1->setText("5");
    d.spins[CDlgCardiac::SpinNumS1].up->click();
    EXPECT_EQ(d.s1Total->text(), "660.0 msec");
    // The decrement fields reach the record.
    d.offset->setText("0");
    d.spins[CDlgCardiac::SpinDecStep].edit->setText("7.5");
    d.spins[CDlgCardiac::SpinRepeat].edit->setText("9");
    ASSERT_EQ(d.ReadSetup(), 1);
    EXPECT_EQ(d.setup.autoDecStep, 75);
    EXPECT_EQ(d.setup.autoDecRep, 9);
}

// Continuous mode enables "Pause"; the decrement controls follow S2 while it
// is on; the use box disables everything.
TEST(CDlgCardiac, ModeControlsFollowContinuousModeAndS2)
{
    CardiacRig rig;
    CDlgCardiac& d = rig.dlg;
    auto state = [&] {
        return std::vector<bool>{d.pause->isEnabled(), d.spins[CDlgCardiac::SpinPause].box->isEnabled(),
                                 d.autoDec->isEnabled(), d.decStep->isEnabled(), d.repeat->isEnabled()};
    };
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true, true}));
    d.on[0]->click();  // S2 off
    EXPECT_EQ(state(), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_FALSE(d.spins[CDlgCardiac::SpinS2].box->isEnabled());
    d.on[0]->click();
    d.contMode->click();  // continuous mode off
    EXPECT_EQ(state(), (std::vector<bool>{false, false, false, false, false}));
    d.contMode->click();
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true, true}));
    d.useBox->click();
    EXPECT_FALSE(d.useBox->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{d.pause, d.saveButton, d.loadButton, d.updateButton,
                                                      d.resultText, d.spins[CDlgCardiac::SpinS1].box})
        EXPECT_FALSE(w->isEnabled());
}

// "Save to File" gives a typed name the ".cad" that "Load from File" lists,
// and the file loads back.
TEST(CDlgCardiac, SaveToFileAddsTheCadExtension)
{
    msg::ScopedMessageCapture cap;
    testenv::TempDir dir;
    CardiacRig rig;
    rig.dlg.s[0]->setText("123.4");
    {
        filedialog::ScopedFileAnswers answers({(dir / "heart").string()});
        rig.dlg.saveButton->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].defaultExtension, "cad");
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "heart.cad"));
    rig.dlg.s[0]->setText("1.0");
    {
        filedialog::ScopedFileAnswers answers({(dir / "heart.cad").string()});
        rig.dlg.loadButton->click();
    }
    EXPECT_EQ(rig.dlg.s[0]->text(), "123.4");
    EXPECT_TRUE(cap.Messages().empty());
}
