// The cardiac dialog offscreen: the DAQ display, S1 and N limits, the S2-S4
// chain, OK with the box off, and Update's words to the camera.
#include "acquisition/gui/CDlgCardiac.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "platform/MessageReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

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
