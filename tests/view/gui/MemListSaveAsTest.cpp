// The memory list's Save As of new, processed data, offscreen through the
// button and the "Original data"/processed choice: the status line names the
// processed file after "file saved : " and the unprocessed data's path after
// " / ", written or not (without a copy of the unprocessed frames the error
// box says why), also when the unprocessed data is the only file asked for.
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
#include <utility>
#include <vector>

namespace memlistsaveas {

namespace fs = std::filesystem;

class MemListSaveAs : public viewtest::ViewFixture {};

TEST_F(MemListSaveAs, TheStatusLineNamesTheFilesAsked)
{
    CMemListView memList(*view);
    std::vector<std::string> status;
    view->SetStatusTextHandler([&](const std::string& s) { status.push_back(s); });
    const struct {
        const char* stem;
        bool original, processed;  // the boxes ticked
        bool copyHeld;             // the unprocessed frames kept
        const char* status;        // {P} the processed path, {O} the unprocessed one
    } cases[] = {
        {"both", true, true, false, "file saved : {P} / {O}"},
        {"origonly", true, false, true, " / {O}"},
        {"origlost", true, false, false, " / {O}"},
        {"proconly", false, true, false, "file saved : {P}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const fs::path file = Fixture("tif", Title(c.stem), 24, 16, 6);
        view->OpenDataFile(file.string());
        CRmData* d = view->GetCurrentData();
        ASSERT_TRUE(d);
        // Acquired and processed, never saved.
        d->m_state = DATA_STATE_NEW;
        auto step = std::make_unique<RmHistoryEntry>();
        step->type = HIST_DF_FMAX;
        step->param1 = 1;
        d->m_history.push_back(std::move(step));
        if (c.copyHeld)
            d->m_originalFrames.assign(std::size_t(24 * 16 * 6), 7);
        memList.RefreshList();
        ASSERT_TRUE(memList.saveAsButton->isEnabled());
        status.clear();
        messages.Clear();

        const fs::path stem = file.parent_path() / file.stem();
        const std::string original = stem.string() + ".gsd", processed = stem.string() + "_proc.gsd";
        bool asked = false;
        guitest::WhenModal<CDlgSelectDataSave>([&](CDlgSelectDataSave& dlg) {
            asked = true;
            EXPECT_TRUE(dlg.originalBox->isChecked());
            EXPECT_TRUE(dlg.processedBox->isChecked());
            dlg.originalBox->setChecked(c.original);
            dlg.processedBox->setChecked(c.processed);
            dlg.accept();
        });
        memList.saveAsButton->click();

        EXPECT_TRUE(asked);
        const bool lost = c.original && !c.copyHeld;
        EXPECT_EQ(messages.Messages(),
                  lost ? std::vector<std::string>{"Error: original data save failed! "} : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(processed), c.processed);
        EXPECT_EQ(fs::exists(original), c.original && c.copyHeld);
        std::string want = c.status;
        for (const auto& [mark, path] : {std::pair{"{P}", processed}, std::pair{"{O}", original}})
            if (const std::size_t at = want.find(mark); at != std::string::npos)
                want.replace(at, 3, path);
        EXPECT_EQ(status, std::vector<std::string>{want});
    }
}

}  // namespace memlistsaveas
