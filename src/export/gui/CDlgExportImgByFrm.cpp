/*
 * Collects the settings for exporting listed frames as pictures and announces them to the canvas;
 * it writes no picture itself. OnInitDialog fills the widgets partly from the remembered settings
 * and partly from the current measurement. OnOK takes the widgets back into the settings, parses
 * the frame list and sends the message last, so that a receiver finds both accessors up to date.
 * The text choice is the exception, being stored as soon as it is picked.
 */
#include "export/gui/CDlgExportImgByFrm.h"

#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "data/CRmData.h"
#include "platform/gui/DialogButton.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace exporting;

CDlgExportImgByFrm::CDlgExportImgByFrm(CTarqoDoc& doc, QWidget* parent)
    // The list takes Return for its lines: the dialog keys stay as they are.
    : CModelessWindow(doc, parent, Options{WM_EXPORT_IMG_BY_FRAME, 0, true, false, true})
{
    setWindowTitle("Image export by specifying frame No.");
    m_name = new QLabel(this);
    m_name->setObjectName("1579");
    m_name->setGeometry(10, 8, 300, 20);
    (new QLabel("Frame No. List", this))->setGeometry(10, 34, 120, 20);
    m_list = new QPlainTextEdit(this);
    m_list->setObjectName("1005");
    m_list->setGeometry(10, 56, 110, 200);
    (new QLabel("( 1 frame number\n       / 1 line )", this))->setGeometry(10, 260, 120, 36);

    auto label = [this](const char* text, int y) { (new QLabel(text, this))->setGeometry(140, y, 60, 22); };
    auto list = [this](int id, int y, std::initializer_list<const char*> items) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        for (const char* i : items)
            c->addItem(QString::fromLatin1(i));
        c->setGeometry(200, y, 120, 24);
        return c;
    };
    label("Zoom", 40);
    // Only the index is exchanged with ZoomListIndex and ZoomOfListIndex, so the order of these
    // entries must match those two functions.
    m_zoom = list(1120, 40, {" x1", " x2 ", " x3", " x4", " x6", " x8"});
    m_smooth = new QCheckBox("interpolation", this);
    m_smooth->setObjectName("1578");
    m_smooth->setGeometry(200, 68, 120, 22);
    label("Format", 96);
    // The index itself is the stored format: 0 is BMP and 1 is JPG.
    m_format = list(1121, 96, {"BMP", " JPG"});
    label("Insert", 126);
    m_text = list(1210, 126, {"NONE ", " Frame No.", "Time(msec)"});
    // activated follows a user's pick, not setCurrentIndex, which is why OnInitDialog calls
    // ApplyTextEnabling itself.
    connect(m_text, &QComboBox::activated, this, [this] {
        m_settings.textMode = std::int16_t(m_text->currentIndex());
        ApplyTextEnabling();
    });
    m_position = new QGroupBox("Position", this);
    m_position->setObjectName("1304");
    m_position->setGeometry(140, 156, 190, 100);
    const char* corners[] = {"Left-Top", "Left-Bottom", "Right-Top", "Right-Bottom "};
    // The loop index is the stored corner, so 2 means Right-Top. The shared parent m_position
    // makes the four buttons exclude one another.
    for (int i = 0; i < 4; ++i) {
        m_corner[std::size_t(i)] = new QRadioButton(QString::fromLatin1(corners[i]), m_position);
        m_corner[std::size_t(i)]->setObjectName(QString::number(1300 + i));
        m_corner[std::size_t(i)]->setGeometry(8, 18 + 20 * i, 170, 20);
    }
    (new QLabel("Save Folder", this))->setGeometry(10, 300, 100, 22);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("1280");
    m_folder->setGeometry(10, 322, 280, 24);
    auto* browse = dialogs::MakeButton(this, 1054, "...", QRect(296, 322, 34, 24));
    connect(browse, &QPushButton::clicked, this, [this] { OnFolderButton(); });
    auto* ok = dialogs::MakeButton(this, 1, "OK", QRect(80, 360, 90, 28));
    auto* cancel = dialogs::MakeButton(this, 1342, "Cancel", QRect(180, 360, 90, 28));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    setFixedSize(340, 400);
}

void CDlgExportImgByFrm::OnInitDialog()
{
    CRmData* d = GetData();
    m_name->setText(QString::fromStdString(d->GetName()));
    // Zoom and interpolation start from the measurement's display, not from the last export;
    // format, text and list are the remembered ones.
    m_zoom->setCurrentIndex(ZoomListIndex(d->m_info.zoom));
    m_smooth->setChecked(d->m_info.interpolation != 0);
    m_format->setCurrentIndex(m_settings.format);
    m_text->setCurrentIndex(m_settings.textMode);
    ApplyTextEnabling();
    if (m_settings.textCorner >= 0 && m_settings.textCorner <= 3)
        m_corner[std::size_t(m_settings.textCorner)]->setChecked(true);
    // The folder starts again at the measurement's own, whatever was chosen in an earlier opening.
    m_settings.folder = FolderOfPath(d->GetPath());
    m_folder->setText(QString::fromStdString(m_settings.folder));
    m_list->setPlainText(QString::fromStdString(m_settings.listText).replace("\r\n", "\n"));
}

void CDlgExportImgByFrm::ApplyTextEnabling()
{
    // Entry 0 is "NONE"; without a text its position has no meaning, so the group and its buttons
    // are disabled.
    const bool on = m_text->currentIndex() != 0;
    m_position->setEnabled(on);
    for (QRadioButton* r : m_corner)
        r->setEnabled(on);
}

void CDlgExportImgByFrm::OnFolderButton()
{
    // A choice changes just the edit; the settings take the folder over at OK, and a cancelled
    // chooser leaves the edit as it was.
    if (const auto chosen = filedialog::AskFolderName({}, m_folder->text().toStdString()))
        m_folder->setText(QString::fromStdString(*chosen));
}

void CDlgExportImgByFrm::OnOK()
{
    // Without a selected entry the index is -1: the zoom then keeps its former value, while format
    // and text below fall back to entry 0.
    if (m_zoom->currentIndex() >= 0)
        m_settings.zoom = ZoomOfListIndex(m_zoom->currentIndex());
    m_settings.smoothZoom = m_smooth->isChecked() ? 1 : 0;
    m_settings.format = std::int16_t(std::max(0, m_format->currentIndex()));
    m_settings.textMode = std::int16_t(std::max(0, m_text->currentIndex()));
    // If no corner is checked, the former corner stays.
    for (int i = 0; i < 4; ++i)
        if (m_corner[std::size_t(i)]->isChecked()) {
            m_settings.textCorner = std::int16_t(i);
            break;
        }
    // A folder typed without a folder of its own lies in the measurement's.
    const CRmData* d = GetData();
    // Without a measurement the base folder handed over is empty.
    m_settings.folder = folders::TypedPathIn(m_folder->text().toStdString(),
                                             d ? FolderOfPath(d->GetPath()) : std::string());
    // The edit's lines are kept in the "\r\n" form the list text reads.
    m_settings.listText = m_list->toPlainText().replace("\n", "\r\n").toStdString();
    // The list must be parsed before the message goes out, or the receiver would read the frames
    // of the previous OK.
    m_frames = ParseFrameList(m_settings.listText);
    Doc().Hub().Send(Doc().HubId(), view::PrivateMessage{WM_EXPORT_IMG_BY_FRAME, 1, 0, {}});
}
