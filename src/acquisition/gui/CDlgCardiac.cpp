#include "acquisition/gui/CDlgCardiac.h"

#include "acquisition/AcqDaqCheck.h"
#include "acquisition/AcqSettingsFiles.h"
#include "acquisition/Hx02Camera.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace {

// The dialog's number check: digits, "." (at most twice) and "-".
bool IsNumberText(const std::string& t)
{
    int dots = 0;
    for (char c : t) {
        if (c == '\r' || c == '\n')
            break;
        if (c == '.')
            ++dots;
        else if (c != '-' && (c < '0' || c > '9'))
            return false;
    }
    return dots <= 2;
}

QString F(const char* fmt, double v) { return QString::fromStdString(text::FormatC(fmt, v)); }
std::string T(const QLineEdit* e) { return e->text().toStdString().substr(0, 64); }

}  // namespace

CDlgCardiac::CDlgCardiac(Hx02Camera& camera, QWidget* parent) : QDialog(parent), m_camera(camera)
{
    setWindowTitle("Cardiac Stimulation Setup Dialog");
    auto* form = new QFormLayout(this);
    useBox = new QCheckBox("Use Cardiac Stimulation Mode", this);
    form->addRow(useBox);
    auto edit = [&](const char* label) {
        auto* e = new QLineEdit(this);
        form->addRow(label, e);
        return e;
    };
    pulseWidth = edit("Pulse Width");
    internal = new QRadioButton("Internal", this);
    external = new QRadioButton("External", this);
    form->addRow(internal, external);
    s[0] = edit("S1");
    const char* names[3] = {"S2", "S3", "S4"};
    for (int i = 0; i < 3; ++i) {
        s[i + 1] = edit(names[i]);
        on[i] = new QCheckBox("ON", this);
        form->addRow(on[i]);
    }
    pause = edit("Pause");
    numS1 = edit("N of S1");
    contMode = new QCheckBox("continuous mode", this);
    form->addRow(contMode);
    s1Total = edit("S1 total time");
    totalTime = edit("Total DAQ Time");
    daqDelay = edit("DAQ Delay from first");
    for (QLineEdit* e : {s1Total, totalTime, daqDelay}) e->setReadOnly(true);
    select = new QComboBox(this);
    select->addItems({"First S1", "Second S1", "Last S1", "S2", "S3", "S4"});
    form->addRow(select);
    offset = edit("Delay Offset");
    resultText = edit("");
    resultText->setReadOnly(true);
    auto* save = new QPushButton("Save to File", this);
    auto* load = new QPushButton("Load from File", this);
    auto* update = new QPushButton("Update", this);
    auto* ok = new QPushButton("OK", this);
    form->addRow(save, load);
    form->addRow(update, ok);
    connect(ok, &QPushButton::clicked, this, &CDlgCardiac::accept);
    connect(save, &QPushButton::clicked, this, [this] { OnSaveToFile(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoadFromFile(); });
    connect(update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(useBox, &QCheckBox::clicked, this, [this](bool b) {
        EnableControls(b);
        if (log)
            log->Write(text::FormatC("use_cardiac_mode =%d", b ? 1 : 0));
    });
    connect(s[0], &QLineEdit::textChanged, this, [this] {
        ShowS1Total();
        UpdateDaqDelay();
    });
    connect(numS1, &QLineEdit::textChanged, this, [this] {
        if (m_ready && text::AtofC(T(numS1)) > 65535)
            numS1->setText("65535");
        ShowS1Total();
        UpdateDaqDelay();
    });
    for (QLineEdit* e : {pulseWidth, s[1], s[2], s[3], offset})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateDaqDelay(); });
    connect(select, &QComboBox::currentIndexChanged, this, [this] { UpdateDaqDelay(); });
    for (QCheckBox* b : on) connect(b, &QCheckBox::clicked, this, [this] { UpdatePulseChain(); });
    askSavePath = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(), "cardiac Files(*.cad);;All Files(*.*)")
            .toStdString();
    };
    askLoadPath = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), "cardiac Files(*.cad);;All Files(*.*)")
            .toStdString();
    };
}

void CDlgCardiac::Fill()
{
    m_ready = false;
    useBox->setChecked(use != 0);
    ShowSetup();
    m_ready = true;
    ShowS1Total();
    UpdateDaqDelay();
    EnableControls(use != 0);
}

void CDlgCardiac::ShowSetup()
{
    pulseWidth->setText(F("%.2f", setup.plsWidth / 100.0));
    (setup.trgSrc == 1 ? internal : external)->setChecked(true);
    const std::int32_t vals[4] = {setup.s1, setup.s2, setup.s3, setup.s4};
    for (int i = 0; i < 4; ++i) s[i]->setText(F("%.1f", vals[i] / 10.0));
    on[0]->setChecked(setup.s2On != 0);
    on[1]->setChecked(setup.s3On != 0);
    on[2]->setChecked(setup.s4On != 0);
    pause->setText(QString::number(setup.pause));
    numS1->setText(QString::number(setup.numS1));
    contMode->setChecked(setup.contMode != 0);
    select->setCurrentIndex(setup.trgSel);
    offset->setText(F("%.1f", setup.trgOffset / 10.0));
    totalTime->setText(F("%.1f msec", total / 100.0));
}

void CDlgCardiac::EnableControls(bool flag)
{
    for (QWidget* w : std::initializer_list<QWidget*>{pulseWidth, internal, external, s[0], s[1], s[2], s[3], on[0],
                                                      on[1], on[2], pause, numS1, contMode, select, offset})
        w->setEnabled(flag);
    if (flag)
        UpdatePulseChain();
}

void CDlgCardiac::UpdatePulseChain()
{
    if (!m_ready)
        return;
    if (!on[0]->isChecked()) {
        on[1]->setChecked(false);
        on[2]->setChecked(false);
    }
    if (!on[1]->isChecked())
        on[2]->setChecked(false);
    s[1]->setEnabled(on[0]->isChecked());
    on[1]->setEnabled(on[0]->isChecked());
    s[2]->setEnabled(on[0]->isChecked() && on[1]->isChecked());
    on[2]->setEnabled(on[0]->isChecked() && on[1]->isChecked());
    s[3]->setEnabled(on[0]->isChecked() && on[1]->isChecked() && on[2]->isChecked());
}

void CDlgCardiac::ShowS1Total()
{
    if (!m_ready || !IsNumberText(T(s[0])))
        return;
    s1Total->setText(F("%.1f msec", text::AtoiC(T(numS1)) * text::AtofC(T(s[0]))));
}

void CDlgCardiac::UpdateDaqDelay()
{
    if (!m_ready)
        return;
    DaqInput in;
    in.select = select->currentIndex();
    if (!IsNumberText(T(s[0])))
        return;
    in.s1 = text::AtofC(T(s[0]));
    if (in.s1 > 1600) {
        m_ready = false;
        s[0]->setText("1600.0");
        m_ready = true;
        in.s1 = 1600;
    }
    in.n = text::AtoiC(T(numS1));
    double* extra[3] = {&in.s2, &in.s3, &in.s4};
    for (int i = 2; i >= 0; --i)
        if (on[i]->isChecked()) {
            if (!IsNumberText(T(s[i + 1])))
                return;
            *extra[i] = text::AtofC(T(s[i + 1]));
        }
    in.pause = text::AtoiC(T(pause));
    if (!IsNumberText(T(offset)))
        return;
    in.offset = text::AtofC(T(offset));
    in.sampling = sampling;
    in.shutterDelay = shutterDelay;
    in.total = total;
    const DaqOutcome o = CheckDaq(in);
    setup.daqDelay = std::int32_t(o.frames);
    daqDelay->setText(F("%.1f msec", o.delayMs));
    resultText->setText(QString::fromStdString(DaqResultText(o.result)));
}

int CDlgCardiac::ReadSetup()
{
    CardiacSetup c = setup;
    c.trgSrc = internal->isChecked() ? 1 : external->isChecked() ? 2 : c.trgSrc;
    struct Field {
        QLineEdit* edit;
        std::int32_t CardiacSetup::*field;
        double scale;
    } fields[] = {{pulseWidth, &CardiacSetup::plsWidth, 100}, {s[0], &CardiacSetup::s1, 10},
                  {s[1], &CardiacSetup::s2, 10}, {s[2], &CardiacSetup::s3, 10}, {s[3], &CardiacSetup::s4, 10},
                  {offset, &CardiacSetup::trgOffset, 10}};
    for (const Field& f : fields) {
        if (!IsNumberText(T(f.edit)))
            return 0;
        const double v = std::trunc(text::AtofC(T(f.edit)) * f.scale);
        c.*f.field = std::isfinite(v) && std::fabs(v) < 2e9 ? std::int32_t(v) : 0;
    }
    c.s1On = 1;
    c.s2On = on[0]->isChecked();
    c.s3On = on[1]->isChecked();
    c.s4On = on[2]->isChecked();
    c.pause = text::AtoiC(T(pause));
    c.numS1 = text::AtoiC(T(numS1));
    c.contMode = contMode->isChecked();
    c.trgSel = select->currentIndex();
    setup = c;
    return 1;
}

void CDlgCardiac::accept()
{
    use = useBox->isChecked() ? 1 : 0;
    if (!use || ReadSetup()) {
        QDialog::accept();
        return;
    }
    msg::Report("Error[AQS 0090]: parameter value Error! ");
}

void CDlgCardiac::OnUpdate()
{
    ReadSetup();
    ShowS1Total();
    UpdateDaqDelay();
    m_camera.WriteCardiacRegisters(setup, use, sampling, shutterDelay, sampling ? int(total / sampling) : 0);
    if (log)
        log->LogCardiacSetup(setup);
}

void CDlgCardiac::OnSaveToFile()
{
    const std::string path = askSavePath ? askSavePath() : std::string();
    if (path.empty())
        return;
    if (ReadSetup())
        WriteCardiacFile(path, setup);
    else
        msg::Report("Error[AQS 0091]: Parameter value Error! ");
}

void CDlgCardiac::OnLoadFromFile()
{
    const std::string path = askLoadPath ? askLoadPath() : std::string();
    if (path.empty())
        return;
    if (!ReadCardiacFile(path, setup))
        msg::Report("Error[AQS 0092]: cananot load setup file");
    m_ready = false;
    ShowSetup();
    m_ready = true;
    ShowS1Total();
    UpdateDaqDelay();
    UpdatePulseChain();
}
