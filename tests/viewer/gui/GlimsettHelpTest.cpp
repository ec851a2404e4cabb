// Glimsett's Help shows the guide shipped with the suite.
#include "viewer/gui/CGlimsettFrame.h"

#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"
#include "viewer/DataKind.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenuBar>
#include <QUrl>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Records the pages the program asks the desktop to show.
class ShownPages : public QObject {
    Q_OBJECT
public:
    ShownPages() { QDesktopServices::setUrlHandler("file", this, "Show"); }
    ~ShownPages() override { QDesktopServices::unsetUrlHandler("file"); }
    std::vector<QUrl> urls;
public slots:
    void Show(const QUrl& url) { urls.push_back(url); }
};

QAction* MenuAction(QMenuBar* bar, const QString& text)
{
    for (QAction* menu : bar->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

}  // namespace

TEST(GlimsettHelp, ShowsTheGuideShippedBesideTheSetupFolder)
{
    platform::SharedSection::SetPrivateMemory(true);
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    ShownPages shown;
    {
        CGlimsettFrame frame;
        QAction* help = MenuAction(frame.menuBar(), "Help");
        ASSERT_NE(help, nullptr);
        help->trigger();
    }
    platform::SharedSection::SetPrivateMemory(false);
    ASSERT_EQ(shown.urls.size(), 1u);
    const fs::path guide = shown.urls[0].toLocalFile().toStdString();
    EXPECT_EQ(guide, folders::InstallFolder() / "documents" / "ViewerGuide.htm");
    const auto text = RawFile::ReadAllText(guide);
    ASSERT_TRUE(text) << guide << " is not shipped";
    EXPECT_NE(text->find("<title>Glimsett"), std::string::npos);
    // It names every kind the Data Format box offers.
    for (int k = 0; k < viewer::kDataKindCount; ++k)
        EXPECT_NE(text->find(viewer::DataKindText(k)), std::string::npos) << viewer::DataKindText(k);
    EXPECT_TRUE(messages.Messages().empty());
}

#include "GlimsettHelpTest.moc"
