// The open dialog as the user meets it: Return on a proposed or typed name
// without an extension that names no file opens the file of the dialog's
// default extension, and Open is not greyed for it; a name that names
// nothing either way is answered as it stands (the caller reports what it
// cannot open), by the dialog of one file and by that of several; only a
// request for a file that exists keeps the dialog's "File not found".
#include "platform/FileDialogs.h"
#include "platform/gui/QtFileDialogs.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qt_file_dialogs_test {

namespace fs = std::filesystem;

TEST(QtFileDialogs, ReturnOnABareNameOpensTheFileOfTheDefaultExtension)
{
    const testenv::TempDir dir;
    for (const char* name : {"su1.set", "seq1.sqn", "isoV-ApdMap-Modify.csv", "plain", "plain.csv", "su1.v2.set"})
        testenv::WriteFile(dir / name, "x");
    struct Case {
        const char* ext;
        const char* proposed;  // the name in the dialog's name field
        const char* opened;    // nullptr: "File not found", the dialog stays
        bool multiple = false;
        bool mustExist = false;
    };
    const Case cases[] = {
        {"set", "su1", "su1.set"},
        {"sqn", "seq1", "seq1.sqn"},
        {"csv", "isoV-ApdMap-Modify", "isoV-ApdMap-Modify.csv"},
        {"csv", "plain.csv", "plain.csv"},
        {"set", "su1.v2", "su1.v2"},
        {"csv", "gone", "gone"},
        {"csv", "gone.csv", "gone.csv"},
        {"", "gone", "gone"},
        {"gsd", "gone", "gone", true},
        {"set", "su1", "su1.set", true},
        {"csv", "gone.csv", nullptr, false, true},
        {"set", "su1", "su1.set", false, true},
        {"csv", "gone.csv", nullptr, true, true},
    };
    filedialog::InstallQtFileDialogs();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.proposed) + " under ." + c.ext + (c.multiple ? ", several" : "") +
                     (c.mustExist ? ", must exist" : ""));
        bool shown = false, openEnabled = false, stayed = false;
        std::string field, warning;
        guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
            shown = true;
            auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
            auto* box = dlg.findChild<QDialogButtonBox*>();
            ASSERT_TRUE(name && box);
            QPushButton* open = box->button(QDialogButtonBox::Open);
            ASSERT_TRUE(open);
            const QDir folder(QString::fromStdString(dir.Path().string()));
            ASSERT_TRUE(guitest::WaitFor([&] { return dlg.directory() == folder; }, 5000));
            field = name->text().toStdString();
            openEnabled = guitest::WaitFor([&] { return open->isEnabled(); }, c.opened ? 5000 : 0);
            stayed = !guitest::ReturnReadingWarnings(dlg, name, warning);
        });
        filedialog::FileRequest r;
        r.save = false;
        r.defaultExtension = c.ext;
        r.filter = filedialog::SingleExtensionFilter(*c.ext ? c.ext : "csv");
        r.initialName = (dir / c.proposed).string();
        r.multiple = c.multiple;
        r.mustExist = c.mustExist;
        const std::optional<filedialog::Answer> a = filedialog::Ask(r);
        const std::optional<std::string> answer = a ? std::optional<std::string>(a->path) : std::nullopt;
        ASSERT_TRUE(shown);
        EXPECT_EQ(field, c.proposed);
        EXPECT_EQ(openEnabled, c.opened != nullptr);
        if (c.opened) {
            EXPECT_FALSE(stayed);
            EXPECT_EQ(warning, "");
            EXPECT_EQ(answer.value_or("(cancelled)"), (dir / c.opened).string());
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_NE(warning.find("File not found."), std::string::npos) << warning;
            EXPECT_FALSE(answer);
        }
    }
    filedialog::UninstallQtFileDialogs();
}

}  // namespace qt_file_dialogs_test
