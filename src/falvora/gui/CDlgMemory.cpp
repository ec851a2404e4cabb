/*
 * Lets the user choose the memory limit for a measurement and see how many frames it allows, and
 * change two settings of the camera. The caller's values in the public members reach the controls
 * through OnInitDialog, which runs at the first show. From then on the control handlers write each
 * choice straight back into the members, and a new limit also refills the frame table. OK and
 * Cancel just set the dialog's result, so after Cancel the members can hold changed values that
 * the caller has to ignore.
 */
#include "falvora/gui/CDlgMemory.h"

#include "app/SettingsDialogRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

// Builds the controls at fixed positions but leaves the memory list and the table empty, since the
// caller sets the members after construction. The object names matter: OnInitDialog finds the
// camera controls by them.
CDlgMemory::CDlgMemory(QWidget* parent, bool cameraOnline)
    : QDialog(parent), m_cameraOnline(cameraOnline)
{
    setWindowTitle("Memory Control");
    auto* memLabel = new QLabel("Max Memory Size / Data", this);
    memLabel->setGeometry(10, 12, 160, 20);
    m_memory = new QComboBox(this);
    m_memory->setObjectName("1171");
    m_memory->setGeometry(170, 10, 90, 24);
    auto* info = new QLabel("Information...", this);
    info->setGeometry(10, 44, 200, 20);
    m_table = new QTreeWidget(this);
    m_table->setObjectName("1044");
    m_table->setGeometry(10, 64, 306, 160);
    m_table->setRootIsDecorated(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setColumnCount(3);
    m_table->setHeaderLabels({"Kind of Data", "Size", "MaxFrm"});
    for (int c = 0; c < 3; ++c) m_table->setColumnWidth(c, 100);

    auto* group = new QGroupBox("Holvex02", this);
    group->setObjectName("1518");
    group->setGeometry(10, 234, 306, 110);
    m_dimm = new QCheckBox("Use DoubleSideDIMM", group);
    m_dimm->setObjectName("1352");
    m_dimm->setGeometry(10, 22, 180, 20);
    auto* note = new QLabel("(effective at the next start of the camera)", group);
    note->setObjectName("1353");
    note->setGeometry(30, 42, 270, 18);
    auto* old = new QGroupBox("Old Version", group);
    old->setObjectName("1520");
    old->setGeometry(6, 62, 294, 44);
    auto* sizeLabel = new QLabel("Holvex02 Memory Size", old);
    sizeLabel->setObjectName("1519");
    sizeLabel->setGeometry(8, 18, 150, 20);
    m_hx02 = new QComboBox(old);
    m_hx02->setObjectName("1172");
    m_hx02->setGeometry(170, 16, 90, 24);
    // The order counts, because Hx02MemoryIndex and Hx02MemoryForIndex translate between this
    // list's index and the stored size.
    m_hx02->addItems({"512M", " 1G"});

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setGeometry(330, 10, 90, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setGeometry(330, 44, 90, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // QComboBox::activated comes from a user's choice and not from setCurrentIndex, so filling the
    // list in OnInitDialog does not write back into the members.
    connect(m_memory, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(MEMORY_CHOICES.size())) {
            m_maxMemSizeMb = MEMORY_CHOICES[std::size_t(index)].megabytes;
            FillFrameTable();
        }
    });
    connect(m_dimm, &QCheckBox::clicked, this,
            [this](bool checked) { m_doubleDimm = checked ? 1 : 0; });
    connect(m_hx02, &QComboBox::activated, this,
            [this](int index) { m_hx02MemSize = Hx02MemoryForIndex(index); });
    setFixedSize(430, 354);
}

void CDlgMemory::showEvent(QShowEvent* event)
{
    // A later show keeps the user's choices, and so does the first one when OnInitDialog was
    // already called directly.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgMemory::OnInitDialog()
{
    m_initialised = true;
    m_memory->clear();
    for (const MemoryChoice& c : MEMORY_CHOICES) m_memory->addItem(QString::fromLatin1(c.text));
    // The entries must be in the list before this, as an index has no effect on an empty combo
    // box.
    m_memory->setCurrentIndex(MemoryChoiceIndex(m_maxMemSizeMb));
    FillFrameTable();
    // These names are the camera group, the box inside it and their controls. While the camera is
    // offline they still show the caller's values but cannot change them.
    for (const char* id : {"1352", "1353", "1518", "1519", "1520", "1172"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(id)))
            w->setEnabled(m_cameraOnline);
    m_dimm->setChecked(m_doubleDimm != 0);
    m_hx02->setCurrentIndex(Hx02MemoryIndex(m_hx02MemSize));
}

void CDlgMemory::FillFrameTable()
{
    m_table->clear();
    for (const FrameCountRow& row : FRAME_COUNT_ROWS) {
        auto* item = new QTreeWidgetItem(m_table);
        item->setText(0, QString::fromLatin1(row.kind));
        item->setText(1, QString::fromLatin1(row.size));
        item->setText(2, QString::number(MaxFrames(m_maxMemSizeMb, row.bytesPerFrame)));
    }
    // Columns of 100 pixels, but every text whole in the suite's font: the
    // kind column takes what "Holvex01&02(CCD)" needs, the two number columns
    // give up what they can spare so that all three stay inside the list.
    int need[3];
    // Each column needs the wider of its contents and its header. The cast is required because
    // QTreeView makes sizeHintForColumn protected, while the base class has it public.
    for (int c = 0; c < 3; ++c)
        need[c] = std::max(static_cast<const QAbstractItemView*>(m_table)->sizeHintForColumn(c),
                           m_table->header()->sectionSizeHint(c));
    // Shares out the width inside the frame. With 304 pixels and a kind column needing 130, the
    // size column gets (304 - 130) / 2 = 87 and the frames column the remaining 87, provided
    // neither needs more. If the kind column needs no more than 100, all three are 100 wide.
    const int inner = m_table->width() - 2 * m_table->frameWidth();
    const int kind = std::max(100, need[0]);
    const int size = std::min(100, std::max(need[1], (inner - kind) / 2));
    const int frames = std::min(100, std::max(need[2], inner - kind - size));
    m_table->setColumnWidth(0, kind);
    m_table->setColumnWidth(1, size);
    m_table->setColumnWidth(2, frames);
}
