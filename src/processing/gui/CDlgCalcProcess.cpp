#include "processing/gui/CDlgCalcProcess.h"

#include "platform/gui/DialogKeys.h"
#include "platform/gui/ModalOwner.h"
#include "processing/Progress.h"

#include <QProgressBar>

#include <algorithm>
#include <climits>

CDlgCalcProcess::CDlgCalcProcess(QWidget* owner) : QDialog(owner)
{
    dialogs::IgnoreEnterEsc(*this);
    setObjectName("CDlgCalcProcess");
    setWindowTitle("Remove Calculation .....");
    // A pop-up with caption and system menu that cannot be closed by the
    // user while the calculation runs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A message asked while it shows stands above it.
    dialogs::MarkBusyWindow(*this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("1160");
    m_bar->setTextVisible(false);
    m_bar->setGeometry(10, 10, 260, 22);
    setFixedSize(280, 55);
}

CDlgCalcProcess::~CDlgCalcProcess() = default;

bool CDlgCalcProcess::OnInitDialog()
{
    m_shift = 0;
    std::int64_t top = std::max<std::int64_t>(0, m_maximum);
    while (top > INT_MAX) {
        top >>= 1;
        ++m_shift;
    }
    m_bar->setRange(0, int(top));
    m_bar->setValue(0);
    return true;
}

bool CDlgCalcProcess::Create()
{
    OnInitDialog();
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    repaint();
    return true;
}

void CDlgCalcProcess::SetProgress(std::int64_t position)
{
    const std::int64_t v = std::clamp<std::int64_t>(position >> m_shift, 0, m_bar->maximum());
    if (v == m_bar->value())
        return;
    m_bar->setValue(int(v));
    if (isVisible())
        m_bar->repaint();
}

namespace {

class WindowProgress : public processing::ProgressSink {
public:
    void Start(std::int64_t maximum, const std::string& title) override
    {
        // The window the user works in owns it; with no window active (the
        // program in the background) the main window does, never none.
        m_window = new CDlgCalcProcess(dialogs::ModalOwnerNow());
        if (!title.empty())
            m_window->setWindowTitle(QString::fromStdString(title));
        m_window->m_maximum = maximum;
        m_window->Create();
    }
    void Set(std::int64_t position) override
    {
        if (m_window)
            m_window->SetProgress(position);
    }
    void Finish() override
    {
        delete m_window;
        m_window = nullptr;
    }
    ~WindowProgress() override { delete m_window; }

private:
    CDlgCalcProcess* m_window = nullptr;
};

}  // namespace

void InstallCalcProcessWindow()
{
    processing::SetProgressFactory(
        []() -> std::unique_ptr<processing::ProgressSink> { return std::make_unique<WindowProgress>(); });
}
