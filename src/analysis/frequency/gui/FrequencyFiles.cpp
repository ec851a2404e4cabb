#include "analysis/frequency/gui/FrequencyFiles.h"

#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "platform/FileDialogs.h"
#include "view/DataNaming.h"

namespace freqfiles {

std::string ExportStem(const CRmData& d, bool displayName)
{
    if (displayName)
        return d.GetName();
    // Cut at the file name's dot only: a dot of a folder would name a file
    // in another folder.
    return view::PathWithoutExtension(d.GetPath());
}

std::optional<std::string> AskSaveName(QWidget* parent, const std::string& extension, const std::string& name)
{
    FileDialogRequest r;
    r.save = true;
    r.defaultExtension = extension;
    r.filter = extension == "bmp" ? "bmp Files(*.bmp)|*.bmp|jpg Files(*.jpg)|*.jpg|All Files(*.*)|*.*||"
                                  : filedialog::SingleExtensionFilter(extension);
    r.defaultName = name;
    return AskFileName(parent, r);
}

std::optional<std::string> AskColourFile(QWidget* parent, const std::string& current)
{
    FileDialogRequest r;
    r.defaultName = current;
    r.filter = "CSVﾌｧｲﾙ (*.csv)|*.csv|全ﾌｧｲﾙ (*.*)|*.*|";
    return AskFileName(parent, r);
}

}  // namespace freqfiles
