// The memory list's Save As of new, processed data, offscreen through the
// button and the original/processed choice: without an original copy the
// processed file is written, the error box shows, and the status line still
// names the original path after the processed one.
#include "ViewTestFixture.h"
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "support/ModalDialogs.h"
#include "view/gui/CDlgSelectDataSave.h"
#include "view/gui/CMemListView.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace memlistsaveas {

namespace fs = std::filesystem;

class MemListSaveAs : public viewtest::ViewFixture {};

TEST_F(MemListSaveAs, WithoutAnOriginalCopyTheStatusLineStillNamesTheOriginalPath)
{
    CMemListView memList(*view);
    const fs::path file = Fixture("tif", Title("acq"), 24, 16, 6);
    view->OpenDataFile(file.string());
    CRmData* d = view->GetCurrentData();
    ASSERT_TRUE(d);
    // Acquired and processed, never saved; no copy of the unprocessed frames.
    d->m_state = DATA_STATE_NEW;
    auto step = std::make_unique<RmHistoryEntry>();
    step->type = HIST_DF_FMAX;
    step->param1 = 1;
    d->m_history.push_back(std::move(step));
    ASSERT_FALSE(d->HasOriginalCopy());
    std::vector<std::string> status;
    view->SetStatusTextHandler([&](const std::string& s) { status.push_back(s); });
    memList.RefreshList();
    ASSERT_TRUE(memList.saveAsButton->isEnabled());

    const fs::path stem = file.parent_path() / file.stem();
    const std::string original = stem.string() + ".gsd", processed = stem.string() + "_proc.gsd";
    bool asked = false;
    guitest::WhenModal<CDlgSelectDataSave>([&](CDlgSelectDataSave& dlg) {
        asked = true;
        EXPECT_TRUE(dlg.originalBox->isChecked());
        EXPECT_TRUE(dlg.processedBox->isChecked());
        dlg.accept();
    });
    memList.saveAsButton->click();

    EXPECT_TRUE(asked);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error: original data save failed! "});
    EXPECT_TRUE(fs::exists(processed));
    EXPECT_FALSE(fs::exists(original));
    EXPECT_EQ(status, std::vector<std::string>{"file saved : " + processed + " / " + original});
}

}  // namespace memlistsaveas
