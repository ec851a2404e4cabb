/*
 * Builds two modal dialogs that pick a second measurement from the document, and the two commands
 * that run them on the current one. Each dialog stores raw CRmData pointers in its combo box and
 * leaves its result in m_chosen, which the commands read after exec() returns Accepted and check
 * against the document again. One command makes a new measurement and hands it on; the other
 * changes the current measurement in place and can be undone.
 */
#include "derive/gui/RefImageCommands.h"

#include "data/CRmData.h"
#include "derive/RefImage.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sizes are padded to three places, so a 64 by 128 image named A reads "A ( 64x128)".
QString SizedName(const CRmData& d)
{
    return QString::fromStdString(text::FormatC("%s (%3dx%3d)", d.GetName().c_str(),
                                                int(d.m_geometry.roiWidth),
                                                int(d.m_geometry.roiHeight)));
}

// A signed 16-bit number of an edit (0 when it is none).
std::int16_t Signed16(const QLineEdit* e)
{
    // The cast keeps only the low 16 bits: 40000 would come out as -25536.
    return std::int16_t(text::AtoiC(e->text().toStdString()));
}

}  // namespace

CDlgRefImageChange::CDlgRefImageChange(CTarqoDoc& doc, CRmData& current, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_current(current)
{
    setWindowTitle(QString::fromStdString("RefImage Substitute:" + current.GetName()));
    auto* form = new QFormLayout(this);
    m_list = new QComboBox(this);
    m_list->setObjectName("1171");
    for (const auto& d : doc.GetDataList())
        if (d.get() != &current)
            m_list->addItem(QString::fromStdString(d->GetName()),
                            QVariant::fromValue<void*>(d.get()));
    // A combo box selects the first item added to it; clearing that makes the user choose, and
    // index -1 stands for no choice.
    m_list->setCurrentIndex(-1);
    form->addRow("Back Image Data", m_list);
    auto* overwrite = new QRadioButton("overwrite", this);
    overwrite->setObjectName("1226");
    // The overwrite button is hidden and disabled, which leaves creation as the only mode; OnOK
    // sets m_newCreation to match.
    overwrite->setVisible(false);
    overwrite->setEnabled(false);
    auto* create = new QRadioButton("new creation", this);
    create->setObjectName("1227");
    create->setChecked(true);
    form->addRow(create);
    m_x = new QLineEdit(QString::number(m_adjustX), this);
    m_x->setObjectName("1169");
    m_y = new QLineEdit(QString::number(m_adjustY), this);
    m_y->setObjectName("1005");
    form->addRow("adjust-x", m_x);
    form->addRow("y", m_y);
    m_info = new QLabel(this);
    m_info->setObjectName("1295");
    form->addRow("Image size Information", m_info);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setDefault(true);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    form->addRow(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // Connected only after the list is filled and m_info exists, because ShowSizeInfo writes to
    // that label. The direct call below gives the first text.
    connect(m_list, &QComboBox::currentIndexChanged, this, [this] { ShowSizeInfo(); });
    ShowSizeInfo();
}

void CDlgRefImageChange::ShowSizeInfo()
{
    auto line = [](const CRmData& d) {
        return text::FormatC("%s : %d x %d\r\n", d.GetName().c_str(), int(d.m_geometry.roiWidth),
                             int(d.m_geometry.roiHeight));
    };
    std::string info = line(m_current);
    // Cleared first, so that an empty selection or a pointer no longer in the document leaves no
    // stale choice behind.
    m_chosen = nullptr;
    if (m_list->currentIndex() >= 0) {
        auto* d = static_cast<CRmData*>(m_list->currentData().value<void*>());
        if (d && m_doc.IndexOf(d) >= 0) {
            m_chosen = d;
            info += line(*d);
        }
    }
    m_info->setText(QString::fromStdString(info));
}

// Accepts even without a selection; m_chosen is then null and OnRefImageSubstitute ends without
// doing anything.
void CDlgRefImageChange::OnOK()
{
    m_newCreation = 1;
    m_adjustX = Signed16(m_x);
    m_adjustY = Signed16(m_y);
    accept();
}

CDlgSubstituteBackImage::CDlgSubstituteBackImage(CTarqoDoc& doc, CRmData& current,
                                                 QWidget* parent)
    : QDialog(parent), m_current(current)
{
    setWindowTitle("Substitute Back Image");
    auto* form = new QFormLayout(this);
    auto* self = new QLabel(SizedName(current), this);
    self->setObjectName("1485");
    form->addRow("Select Data", self);
    m_list = new QComboBox(this);
    m_list->setObjectName("1484");
    for (const auto& d : doc.GetDataList())
        if (d.get() != &current)
            m_list->addItem(SizedName(*d), QVariant::fromValue<void*>(d.get()));
    m_list->setCurrentIndex(-1);
    form->addRow("Back Image Data", m_list);
    auto* buttons = new QHBoxLayout;
    m_undo = new QPushButton("Undo", this);
    m_undo->setObjectName("1486");
    // Undo is offered only while imageSource is 1, the value OnBackImageSubstitute sets when it
    // substitutes a background.
    m_undo->setEnabled(current.m_info.imageSource == 1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    buttons->addWidget(m_undo);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(m_undo, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Closes the dialog only for a choice of equal width and height: 512 x 256 against 512 x 512 is
// reported and the dialog stays open. m_chosen is set before that test, so it means something only
// once the dialog was accepted.
void CDlgSubstituteBackImage::OnOK()
{
    if (m_list->currentIndex() < 0) {
        msg::Report("Error[DLG 0700]: Please Select Back Image Data!");
        return;
    }
    auto* d = static_cast<CRmData*>(m_list->currentData().value<void*>());
    m_chosen = d;
    if (d && d->m_geometry.roiWidth == m_current.m_geometry.roiWidth &&
        d->m_geometry.roiHeight == m_current.m_geometry.roiHeight) {
        accept();
        return;
    }
    msg::Report("Error[DLG 0702]: Image size is different!");
}

void CDlgSubstituteBackImage::OnUndo()
{
    // Accepted with a null choice is how the caller recognises an undo; a reject would be taken as
    // Cancel and change nothing.
    m_chosen = nullptr;
    accept();
}

namespace derive {

void OnRefImageSubstitute(CTarqoDoc& doc, QWidget* parent)
{
    CRmData* current = doc.GetCurrentData();
    if (!current)
        return;
    CDlgRefImageChange dlg(doc, *current, parent);
    if (dlg.exec() != QDialog::Accepted || !dlg.m_chosen || doc.IndexOf(dlg.m_chosen) < 0)
        return;
    CRmData& chosen = *dlg.m_chosen;
    std::unique_ptr<CRmData> made;
    {
        dialogs::WaitCursor wait;
        // The typed offsets count only when both measurements pass this test; otherwise they are
        // ignored.
        if (current->IsCroppedCameraSize() && chosen.IsCroppedCameraSize())
            made = SubstituteRefImageWithOffset(*current, chosen, dlg.m_adjustX, dlg.m_adjustY,
                                                DescribeDataList(doc));
        else
            made = SubstituteRefImage(*current, chosen, DescribeDataList(doc));
    }
    // A null result adds nothing to the canvas.
    if (made)
        AddToCanvas(std::move(made));
}

void OnBackImageSubstitute(CTarqoDoc& doc, QWidget* parent,
                           const std::function<void(CRmData*)>& changed)
{
    CRmData* current = doc.GetCurrentData();
    if (!current)
        return;
    CDlgSubstituteBackImage dlg(doc, *current, parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A choice that has left the document takes the same path as Undo and resets both fields.
    if (dlg.m_chosen && doc.IndexOf(dlg.m_chosen) >= 0) {
        current->m_info.mergePartner = dlg.m_chosen;
        current->m_info.imageSource = 1;
    } else {
        current->m_info.mergePartner = nullptr;
        current->m_info.imageSource = 0;
    }
    // Both fields must be set before the images are rebuilt, and the callback comes last so that
    // it redraws the new picture. An empty callback is skipped.
    current->UpdateImages();
    if (changed)
        changed(current);
}

}  // namespace derive
