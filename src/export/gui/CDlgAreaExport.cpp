/*
 * Asks what an area movie needs before it is written and keeps a size estimate in step with the
 * typing. The caller fills the public members after construction, and the first show copies them
 * into the widgets. Edits of range and step write the members at once, and OK reads the widgets
 * again before it accepts. Because the members change while the user types, a caller may rely on
 * them only after an accepted run. A separate function asks for the encoder, its quality and its
 * key-frame interval in a dialog of its own.
 */
#include "export/gui/CDlgAreaExport.h"

#include "export/AviWriter.h"
#include "export/MovieExport.h"
#include "export/MovieExportChoices.h"
#include "platform/MessageReport.h"
#include "platform/gui/DialogButton.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace exporting;

namespace {
std::int32_t Unsigned(const QString& s) { return std::int32_t(ParseDisplaySpeed(s.toStdString())); }
}  // namespace

CDlgAreaExport::CDlgAreaExport(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Export AVI ( area selection )");
    (new QLabel("Start Frm  ", this))->setGeometry(10, 10, 90, 20);
    (new QLabel("End Frm  ", this))->setGeometry(150, 10, 90, 20);
    m_start = new QLineEdit(this);
    m_start->setObjectName("1103");
    m_start->setGeometry(10, 32, 100, 24);
    (new QLabel("-->", this))->setGeometry(118, 32, 26, 24);
    m_end = new QLineEdit(this);
    m_end->setObjectName("1104");
    m_end->setGeometry(150, 32, 100, 24);
    (new QLabel("Step Num", this))->setGeometry(10, 66, 90, 22);
    m_step = new QComboBox(this);
    m_step->setObjectName("1139");
    m_step->setEditable(true);
    m_step->addItems({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "50"});
    m_step->setGeometry(100, 66, 80, 24);
    (new QLabel("Display Speed ", this))->setGeometry(10, 96, 90, 22);
    m_speed = new QComboBox(this);
    m_speed->setObjectName("1452");
    m_speed->setEditable(true);
    m_speed->addItems({"1", "10", "100"});
    m_speed->setGeometry(100, 96, 80, 24);
    (new QLabel("Frame / second", this))->setGeometry(186, 96, 100, 22);
    m_size = new QLabel("Image Size = ", this);
    m_size->setObjectName("1295");
    m_size->setGeometry(10, 126, 280, 60);
    // textEdited reports the user's typing but not setText, so filling the edits in OnInitDialog
    // does not write back into the members.
    connect(m_start, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_startFrame = Unsigned(t);
        UpdateSizeText();
    });
    connect(m_end, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_endFrame = Unsigned(t);
        UpdateSizeText();
    });
    connect(m_step, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok)
            m_frameStep = v;
        UpdateSizeText();
    });
    // Unlike textEdited, this signal also follows changes made by code. It is connected after
    // addItems, which puts "1" into the empty box; connected earlier, that would replace the
    // default step of 20.
    connect(m_step, &QComboBox::editTextChanged, this, [this](const QString& t) {
        m_frameStep = Unsigned(t);
        UpdateSizeText();
    });
    auto* ok = dialogs::MakeButton(this, 1, "OK", QRect(50, 196, 90, 28));
    auto* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(150, 196, 90, 28));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(300, 236);
}

void CDlgAreaExport::showEvent(QShowEvent* event)
{
    // The guard makes the first show fill the widgets, after the caller has set the members. A
    // later show keeps what the user typed.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgAreaExport::OnInitDialog()
{
    m_initialised = true;
    // Frames are printed as unsigned numbers, so a member of -1 appears as 4294967295.
    m_start->setText(QString::number(std::uint32_t(m_startFrame)));
    m_end->setText(QString::number(std::uint32_t(m_endFrame)));
    m_step->setEditText(QString::number(m_frameStep));
    m_speed->setEditText(QString::number(m_displaySpeed));
    // Needed although the step's own handler refreshes the text: with a step of 1 the box already
    // shows "1", no change is signalled, and the label would stay at its bare caption.
    UpdateSizeText();
}

void CDlgAreaExport::UpdateSizeText()
{
    m_size->setText(QString::fromStdString(
        AreaMovieSizeText(AreaMovieOf(m_area, m_startFrame, m_endFrame, m_frameStep))));
}

void CDlgAreaExport::OnOK()
{
    // The step is tested before the other values are taken over, so a refused OK leaves the speed
    // member alone and the dialog open.
    const std::int32_t step = Unsigned(m_step->currentText());
    if (step < 1) {
        msg::Report("Error[VIEW 0105]: Step Num must be 1 or more.");
        return;
    }
    m_startFrame = Unsigned(m_start->text());
    m_endFrame = Unsigned(m_end->text());
    m_frameStep = step;
    m_displaySpeed = Unsigned(m_speed->currentText());
    accept();
}

// The choice is both input and output: it presets the controls and is written only after OK, so a
// cancel leaves it as it came.
bool ChooseAviCompressor(QWidget* parent, AviCompression& choice)
{
    QDialog dlg(parent);
    dlg.setWindowTitle("Video Compression");
    auto* form = new QFormLayout(&dlg);
    auto* encoder = new QComboBox(&dlg);
    encoder->setObjectName("encoder");
    for (const AviEncoderChoice& e : AvailableAviEncoders())
        encoder->addItem(QString::fromStdString(e.description), QString::fromStdString(e.name));
    // findData gives -1 for an encoder that is not in the list; the first entry is selected then.
    encoder->setCurrentIndex(std::max(0, encoder->findData(QString::fromStdString(choice.encoder))));
    auto* quality = new QSpinBox(&dlg);
    quality->setObjectName("quality");
    quality->setRange(0, 100);
    // A negative quality stands for "not set" and opens the box at 75.
    quality->setValue(choice.quality < 0 ? 75 : choice.quality);
    auto* keys = new QSpinBox(&dlg);
    keys->setObjectName("keyframes");
    keys->setRange(0, 1000);
    keys->setValue(choice.keyFrameInterval);
    form->addRow("Compressor:", encoder);
    form->addRow("Compression Quality:", quality);
    form->addRow("Key Frame Every", keys);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    auto enable = [&] {
        const bool compressed = !encoder->currentData().toString().isEmpty();
        quality->setEnabled(compressed);
        keys->setEnabled(compressed);
    };
    QObject::connect(encoder, &QComboBox::currentIndexChanged, &dlg, enable);
    // The index was set before the signal was connected, so the first enabling has to be done by
    // hand.
    enable();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    choice.encoder = encoder->currentData().toString().toStdString();
    // An empty encoder name means uncompressed: the values in the disabled boxes are dropped for
    // -1 and 0.
    choice.quality = choice.encoder.empty() ? -1 : quality->value();
    choice.keyFrameInterval = choice.encoder.empty() ? 0 : keys->value();
    return true;
}
