// Users and per-user settings: the user list "UserName.lst" and the settings
// file "<user>_anaini.txt" of each user in the ini folder of the data root.
//
// The settings file is written with lines ending in CR CR LF (the programs
// wrote "\r\n" through a text-mode stream); readers strip trailing CRs. A
// switch reads as on exactly when its number is 1.
#include "app/CTarqoApp.h"

#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Shared by the writer, ReadUserSettings and the user dialog's functions, so the spelling agrees
// everywhere. The "=" is part of the key, so the value begins right after it.
constexpr const char* kSaveFolderKey = "save folder=";
constexpr const char* kExportFolderKey = "export folder=";

// substr cuts at the end of s, so a text shorter than the prefix just compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// The readers compare with these exact words: 0 gives "original", any other rule "current".
std::string ExportRuleText(int rule)
{
    return rule ? "current" : "original";
}

// Takes a long to match "%ld"; the narrower fields widen on the way in. The std::uint8_t switches
// are therefore written as digits, not as characters.
std::string Int(long v)
{
    return text::FormatC("%ld", v);
}

std::string Real(float v)
{
    return text::FormatC("%.3f", double(v));
}

std::uint8_t Switch(std::string_view v)
{
    return text::AtoiC(v) == 1 ? 1 : 0;
}

// A folder named in a settings file: Windows paths
// ("C:\Quorivantel\data") are mapped to this one.
fs::path FolderFromFile(const std::string& value)
{
    // A backslash anywhere or a colon in second place marks a Windows path, so "C:/data" and
    // "data\x" are both mapped, while "/srv/data" is used unchanged.
    const bool windows =
        value.find('\\') != std::string::npos || (value.size() >= 2 && value[1] == ':');
    return windows ? folders::MapWindowsPath(value) : fs::path(value);
}

// The tag is the error number without its brackets. AddNewUser uses its own tag, the other callers
// "APP 0130".
std::string NameRefusedText(const std::string& tag, std::string_view name,
                            const std::string& problem)
{
    return "Error[" + tag + "]: The user name \"" + std::string(name) +
           "\" cannot be used: " + problem;
}

// An empty path, a missing one and one that cannot be examined all count as no folder; the
// error_code form keeps the last case from throwing.
bool IsFolder(const fs::path& p)
{
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// One key of the settings file and what reading its value does.
using I = RmInfoBlock;
using V = DefaultViewSetup;
using S = std::string_view;
// A null apply marks a key whose value ReadUserSettings handles itself, because it needs members
// and messages that these two structures cannot give.
struct ReadKey {
    const char* key;
    void (*apply)(I& info, V& view, S value);
};

// In file order; while reading, the first key of this list found anywhere in
// a line decides.
const ReadKey kReadKeys[] = {
    {"MonGain=",
     [](I& i, V&, S v) {
         i.monitorGain = std::int16_t(text::AtoiC(v));
         i.oldMonitorGain = 0;
     }},
    {"MonOfst=", [](I& i, V&, S v) { i.monitorOffset = text::AtoiC(v); }},
    {"ImgGain=", [](I& i, V&, S v) { i.imageGain = text::AtoiC(v); }},
    {"ImgOfst=", [](I& i, V&, S v) { i.imageOffset = text::AtoiC(v); }},
    {"WaveGain=", [](I& i, V&, S v) { i.waveGain = text::AtoiC(v); }},
    {"AnaGain=", [](I& i, V&, S v) { i.analogGain = std::int16_t(text::AtoiC(v)); }},
    {"Threshold", [](I& i, V&, S v) { i.threshold = text::AtoiC(v); }},
    {"Filter-Pixel=", [](I& i, V&, S v) { i.spatialRadius = text::AtoiC(v); }},
    {"Filter-Tcnst=", [](I& i, V&, S v) { i.waveFilterTime = text::AtoiC(v); }},
    {"Filter-soft cubic=", [](I& i, V&, S v) { i.softCubic = Switch(v); }},
    {"Filter-circle=", [](I& i, V&, S v) { i.circle = Switch(v); }},
    {"Gain-neg=", [](I& i, V&, S v) { i.inverse = Switch(v); }},
    {"zero=", [](I& i, V&, S v) { i.zero = Switch(v); }},
    {"Ps-Color=", [](I& i, V&, S v) { i.pseudoColor = Switch(v); }},
    {"Real=", [](I& i, V&, S v) { i.real = text::AtoiC(v); }},
    {"Eliminate neg=", [](I& i, V&, S v) { i.eliminateNeg = Switch(v); }},
    {"interpolation=", [](I& i, V&, S v) { i.interpolation = text::AtoiC(v); }},
    {"ImageZoom=", [](I& i, V&, S v) { i.zoom = text::AtoiC(v); }},
    {"Filter-Transparent mode=",
     [](I& i, V&, S v) { i.filterMode = std::int16_t(text::AtoiC(v)); }},
    {"WaveSize=", [](I& i, V&, S v) { i.waveSize = std::int16_t(text::AtoiC(v)); }},
    {"x-scale=", [](I& i, V&, S v) { i.xScale = Switch(v); }},
    {"x-scale(Lower)=", [](I& i, V&, S v) { i.xScaleLower = Switch(v); }},
    {"y-scale=", [](I& i, V&, S v) { i.yScale = Switch(v); }},
    {"frame line=", [](I& i, V&, S v) { i.frameLine = Switch(v); }},
    {"threshold line=", [](I& i, V&, S v) { i.thresholdLine = Switch(v); }},
    {"time line=", [](I& i, V&, S v) { i.timeLine = Switch(v); }},
    {"pointer line=", [](I& i, V&, S v) { i.pointerLine = Switch(v); }},
    {"bar=", [](I& i, V&, S v) { i.showColorBar = Switch(v); }},
    {"ImgNo=", [](I& i, V&, S v) { i.cursorCount = text::AtoiC(v); }},
    {"FrameNo=",
     [](I& i, V&, S v) {
         // Into cursor number "ImgNo=" as read so far; the cursors are
         // eight, so another count leaves them alone.
         if (i.cursorCount >= 1 && i.cursorCount <= int(i.frameCursors.size()))
             i.frameCursors[std::size_t(i.cursorCount - 1)] = text::AtoiC(v);
     }},
    {"t0 frm=", [](I& i, V&, S v) { i.t0Frame = text::AtoiC(v); }},
    {"Start Frm=", [](I& i, V&, S v) { i.startFrame = std::uint16_t(text::AtoiC(v)); }},
    {"End Frm=", [](I& i, V&, S v) { i.endFrame = std::uint16_t(text::AtoiC(v)); }},
    {"Slowly=", [](I& i, V&, S v) { i.movieSpeed = text::AtoiC(v); }},
    {"movie step=", [](I& i, V&, S v) { i.movieStep = std::int16_t(text::AtoiC(v)); }},
    {"div=", [](I& i, V&, S v) { i.divFlags = std::int16_t(text::AtoiC(v)); }},
    {"divValue=", [](I& i, V&, S v) { i.divValue = float(text::AtofC(v)); }},
    {"divTime=", [](I& i, V&, S v) { i.divTime = float(text::AtofC(v)); }},
    {"DispVal=", [](I& i, V&, S v) { i.dispVal = std::int16_t(text::AtoiC(v)); }},
    {"analog-wave-ch1=", [](I&, V& d, S v) { d.analogWaveCh1 = std::int16_t(text::AtoiC(v)); }},
    {"analog-wave-ch2=", [](I&, V& d, S v) { d.analogWaveCh2 = std::int16_t(text::AtoiC(v)); }},
    {"data-point1=", [](I&, V& d, S v) { d.dataPoint1 = std::int16_t(text::AtoiC(v)); }},
    {"data-point2=", [](I&, V& d, S v) { d.dataPoint2 = std::int16_t(text::AtoiC(v)); }},
    {"default-frame1=", [](I&, V& d, S v) { d.defaultFrame1 = std::int16_t(text::AtoiC(v)); }},
    {"default-frame2=", [](I&, V& d, S v) { d.defaultFrame2 = std::int16_t(text::AtoiC(v)); }},
    {"use_gain_ab=", [](I&, V& d, S v) { d.useGainAB = std::int16_t(text::AtoiC(v)); }},
    {"mon_gain_a=", [](I&, V& d, S v) { d.monGainA = std::int16_t(text::AtoiC(v)); }},
    {"img_gain_a=", [](I&, V& d, S v) { d.imgGainA = std::int16_t(text::AtoiC(v)); }},
    {"wave_gain_a=", [](I&, V& d, S v) { d.waveGainA = std::int16_t(text::AtoiC(v)); }},
    {"mon_gain_b=", [](I&, V& d, S v) { d.monGainB = std::int16_t(text::AtoiC(v)); }},
    {"img_gain_b=", [](I&, V& d, S v) { d.imgGainB = std::int16_t(text::AtoiC(v)); }},
    {"wave_gain_b=", [](I&, V& d, S v) { d.waveGainB = std::int16_t(text::AtoiC(v)); }},
    // "save folder=" and "export folder=" are handled by the reader itself.
    {kSaveFolderKey, nullptr},
    {kExportFolderKey, nullptr},
};

// Tries to open the file instead of asking whether it exists, so a file that is there but cannot
// be read counts as absent.
bool CanOpenForReading(const fs::path& p)
{
    RawFile f;
    return f.Open(p.string());
}

}  // namespace

// ---- names and places ----

fs::path CTarqoApp::UserIniFolder()
{
    return folders::IniFolder();
}

fs::path CTarqoApp::DefaultDataFolder()
{
    return folders::DataRoot() / "data";
}

// A plain text file with one user name on each line; CheckUserList and AddNewUser compare those
// lines with a name exactly, upper and lower case being different.
fs::path CTarqoApp::UserListFile()
{
    return UserIniFolder() / "UserName.lst";
}

// The name goes into the path unchecked. Callers that take a name from outside must pass it
// through UserNameProblem first, or a "/" in it could lead out of the ini folder.
fs::path CTarqoApp::UserSettingsFile(const std::string& user)
{
    return UserIniFolder() / (user + "_anaini.txt");
}

// Returns an empty text for a usable name, otherwise the reason to show the user. Every function
// here that reads or writes a settings file for a given name asks this first.
std::string CTarqoApp::UserNameProblem(std::string_view name)
{
    // The name becomes a file name in the ini folder ("<name>_anaini.txt",
    // the toolbar file) and a line of the user list: only what cannot stand
    // there safely is refused, every other name is taken as it is.
    static const std::string kRule =
        "a user name must not be empty, be \".\" or \"..\", begin with \".\", or hold \"/\", "
        "\"\\\" or control characters.";
    if (name.empty())
        return "the name is empty; " + kRule;
    // This one test covers ".", ".." and every hidden file name.
    if (name.front() == '.')
        return kRule;
    for (const char c : name) {
        // Where char is signed, bytes of 0x80 and above are negative and would count as below
        // 0x20. The cast keeps them as 128 to 255, so UTF-8 names with accented letters are
        // accepted.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            return kRule;
    }
    return {};
}

// ---- the user list ----

int CTarqoApp::CheckUserList()
{
    // Makes sure that the ini folder and the user list exist, then that m_currentUser is a usable
    // name found in the list. An unusable or unlisted name falls back to DEFAULT_USER and still
    // returns 1; 0 means that the folder or the list could not be made.
    const fs::path ini = UserIniFolder();
    std::error_code ec;
    if (!fs::is_directory(ini, ec)) {
        // One level only: the data root itself is never created here.
        if (!fs::create_directory(ini, ec) || !fs::is_directory(ini, ec))
            return 0;
        return CreateUserList();
    }
    const auto lines = text::ReadLines(UserListFile());
    if (!lines)
        return CreateUserList();
    // Tested before the search, so a name that cannot be a file name is refused even when the list
    // holds it.
    if (const std::string problem = UserNameProblem(m_currentUser); !problem.empty()) {
        msg::Report(NameRefusedText("APP 0130", m_currentUser, problem));
        m_currentUser = DEFAULT_USER;
        return 1;
    }
    bool listed = false;
    for (const std::string& line : *lines)
        if (line == m_currentUser) {
            listed = true;
            break;
        }
    if (!listed)
        m_currentUser = DEFAULT_USER;
    return 1;
}

// Writes a list holding only DEFAULT_USER, replacing whatever the file held. CheckUserList calls
// it only when the folder is new or the list cannot be read.
int CTarqoApp::CreateUserList()
{
    return text::WriteLines(UserListFile(), {DEFAULT_USER}, text::LineEnd::CrLf) ? 1 : 0;
}

// Empty lines are left out. A list that cannot be read gives an empty vector, so callers cannot
// tell it from a list without names.
std::vector<std::string> CTarqoApp::ReadUserList()
{
    std::vector<std::string> users;
    if (const auto lines = text::ReadLines(UserListFile()))
        for (const std::string& line : *lines)
            if (!line.empty())
                users.push_back(line);
    return users;
}

// ---- the settings file ----

int CTarqoApp::CreateDefaultUserSettings()
{
    // A default file that can be read is left as it is, with any changes the user saved in it.
    if (CanOpenForReading(UserSettingsFile(DEFAULT_USER)))
        return 1;
    const fs::path data = DefaultDataFolder();
    std::error_code ec;
    // Creates one level only, so this fails when the data root is missing. The new file gets the
    // built-in display defaults through the null info, and export rule 0. WriteUserSettings still
    // refuses unless m_userListOk is set.
    if (fs::is_directory(data, ec) || fs::create_directory(data, ec))
        return WriteUserSettings(DEFAULT_USER, nullptr, data.string(), 0);
    msg::Report(" cannot create default data directory : " + data.string());
    return 0;
}

// Builds the whole file in memory. Each key must match an entry of kReadKeys, and the headings
// must begin with "//" so that the reader passes over them. The display values come from info, but
// the default view values always come from m_defaultView.
std::vector<std::string> CTarqoApp::UserSettingsLines(const RmInfoBlock& info,
                                                      const std::string& dataFolder,
                                                      int exportRule) const
{
    const DefaultViewSetup& v = m_defaultView;
    // cursorCount is one-based: with 3, frameCursors[2] is written. A count of 0, or one above the
    // array size, writes the first cursor; on reading, such a count makes FrameNo change nothing.
    // ImgNo must stay ahead of FrameNo in the list below, because the reader uses it to pick the
    // cursor.
    const int count = info.cursorCount;
    const std::int32_t frame = count >= 1 && count <= int(info.frameCursors.size())
                                   ? info.frameCursors[std::size_t(count - 1)]
                                   : info.frameCursors[0];
    return {
        "// Image&&Wave Apperance Control",
        "MonGain=" + Int(info.monitorGain),
        "MonOfst=" + Int(info.monitorOffset),
        "ImgGain=" + Int(info.imageGain),
        "ImgOfst=" + Int(info.imageOffset),
        "WaveGain=" + Int(info.waveGain),
        "AnaGain=" + Int(info.analogGain),
        "Threshold" + Int(info.threshold),
        "Filter-Pixel=" + Int(info.spatialRadius),
        "Filter-Tcnst=" + Int(info.waveFilterTime),
        "Filter-soft cubic=" + Int(info.softCubic),
        "Filter-circle=" + Int(info.circle),
        "Gain-neg=" + Int(info.inverse),
        "zero=" + Int(info.zero),
        "Ps-Color=" + Int(info.pseudoColor),
        "Real=" + Int(info.real),
        "Eliminate neg=" + Int(info.eliminateNeg),
        "interpolation=" + Int(info.interpolation),
        "ImageZoom=" + Int(info.zoom),
        "Filter-Transparent mode=" + Int(info.filterMode),
        "WaveSize=" + Int(info.waveSize),
        "x-scale=" + Int(info.xScale),
        "x-scale(Lower)=" + Int(info.xScaleLower),
        "y-scale=" + Int(info.yScale),
        "frame line=" + Int(info.frameLine),
        "threshold line=" + Int(info.thresholdLine),
        "time line=" + Int(info.timeLine),
        "pointer line=" + Int(info.pointerLine),
        "bar=" + Int(info.showColorBar),
        "// Time&&Movie Control",
        "ImgNo=" + Int(count),
        "FrameNo=" + Int(frame),
        "t0 frm=" + Int(info.t0Frame),
        "Start Frm=" + Int(info.startFrame),
        "End Frm=" + Int(info.endFrame),
        "Slowly=" + Int(info.movieSpeed),
        "movie step=" + Int(info.movieStep),
        "div=" + Int(info.divFlags),
        "divValue=" + Real(info.divValue),
        "divTime=" + Real(info.divTime),
        "DispVal=" + Int(info.dispVal),
        "// Default view set ( =0:Off, =1:On)",
        "analog-wave-ch1=" + Int(v.analogWaveCh1),
        "analog-wave-ch2=" + Int(v.analogWaveCh2),
        "data-point1=" + Int(v.dataPoint1),
        "data-point2=" + Int(v.dataPoint2),
        "default-frame1=" + Int(v.defaultFrame1),
        "default-frame2=" + Int(v.defaultFrame2),
        "use_gain_ab=" + Int(v.useGainAB),
        "mon_gain_a=" + Int(v.monGainA),
        "img_gain_a=" + Int(v.imgGainA),
        "wave_gain_a=" + Int(v.waveGainA),
        "mon_gain_b=" + Int(v.monGainB),
        "img_gain_b=" + Int(v.imgGainB),
        "wave_gain_b=" + Int(v.waveGainB),
        "// Default data folder",
        kSaveFolderKey + dataFolder,
        "// Export data folder setting",
        kExportFolderKey + ExportRuleText(exportRule),
    };
}

int CTarqoApp::WriteUserSettings(const std::string& user, const RmInfoBlock* info,
                                 const std::string& dataFolder, int exportRule)
{
    // Nothing is written until the user list has been found good, whichever command asks.
    if (!m_userListOk)
        return 0;
    if (const std::string problem = UserNameProblem(user); !problem.empty()) {
        msg::Report(NameRefusedText("APP 0130", user, problem));
        return 0;
    }
    // A null info means the present defaults. After a ReadUserSettings these are the values of the
    // user read last, not fixed ones.
    const auto lines = UserSettingsLines(info ? *info : m_defaultInfo, dataFolder, exportRule);
    return text::WriteLines(UserSettingsFile(user), lines, text::LineEnd::CrCrLf) ? 1 : 0;
}

// Loads a user's file into m_defaultInfo, m_defaultView, the data folder and the export rule. A
// key missing from the file leaves the present value standing, apart from the export rule. It may
// ask the user a question about the data folder, so it is not a silent read.
int CTarqoApp::ReadUserSettings(const std::string& user)
{
    if (const std::string problem = UserNameProblem(user); !problem.empty()) {
        msg::Report(NameRefusedText("APP 0130", user, problem));
        return 0;
    }
    const auto lines = text::ReadLines(UserSettingsFile(user));
    if (!lines)
        return 0;
    // Reset only once the file has been read, so a failed read changes no member. Without the
    // reset, a file lacking the export line would keep the rule of the user before.
    m_exportToCurrentFolder = 0;
    for (const std::string& line : *lines) {
        if (StartsWith(line, "//"))
            continue;
        for (const ReadKey& k : kReadKeys) {
            const std::string_view key(k.key);
            // The search is case-sensitive and may match inside a line. "threshold line=1" does
            // not match "Threshold", and "x-scale(Lower)=1" does not match "x-scale=" because of
            // the bracket. A new key must not occur inside the text of a line meant for a later
            // key.
            const auto at = line.find(key);
            if (at == std::string::npos)
                continue;
            // The value is all that follows the key. "Threshold" has no "=", so the writer gives
            // "Threshold20" and the value here is "20"; with an "=" in between, the number would
            // not be read.
            const std::string_view value = std::string_view(line).substr(at + key.size());
            if (k.apply) {
                k.apply(m_defaultInfo, m_defaultView, value);
            } else if (key == kSaveFolderKey) {
                const std::string folder = std::string(text::Trim(value));
                // An empty folder is allowed in the file: the break leaves the key loop, and
                // m_userDataFolder keeps its present value without a question.
                if (folder.empty())
                    break;
                const fs::path path = FolderFromFile(folder);
                if (IsFolder(path)) {
                    m_userDataFolder = path.string();
                } else if (msg::Show(text::FormatC("The specified storage folder(%s) does not "
                                                   "exist. create?",
                                                   folder.c_str()),
                                     msg::Buttons::YesNo) == msg::Answer::Yes) {
                    std::error_code ec;
                    // Makes missing parent folders too. Its return value is false also when the
                    // folder already exists, so the result is judged by testing the path again.
                    fs::create_directories(path, ec);
                    if (IsFolder(path))
                        m_userDataFolder = path.string();
                    else
                        msg::Report(" Failed to create folder ! :" + folder);
                } else {
                    msg::Report(
                        "Choose the [File]-[User select] from the main menu,please edit "
                        "the [Data folder of Current User] field.");
                }
            } else {
                // Only the two exact words count; another value changes nothing. Both are compared
                // after trimming, which also removes spaces left around the word.
                const std::string rule = std::string(text::Trim(value));
                if (rule == "original")
                    m_exportToCurrentFolder = 0;
                else if (rule == "current")
                    m_exportToCurrentFolder = 1;
            }
            // A line sets at most one key, so the rest of the list is not searched once a key has
            // matched.
            break;
        }
    }
    // The display defaults apply to every recording without a display block
    // of its own: they pass the display block's one bound as a file's do.
    m_defaultInfo.BoundDisplayFields();
    return 1;
}

// ---- the user commands ----

int CTarqoApp::SelectUser(const std::string& newUser, const RmInfoBlock* currentInfo)
{
    if (const std::string problem = UserNameProblem(newUser); !problem.empty()) {
        msg::Report(NameRefusedText("APP 0130", newUser, problem));
        return 0;
    }
    // A copy is needed because m_currentUser is overwritten next, while the old name is still
    // wanted for the file and the acquisition hook.
    const std::string oldUser = m_currentUser;
    m_currentUser = newUser;
    GetProfile().WriteString("Tarqo", "CurrentUser", m_currentUser);
    // The old user keeps the display settings he left.
    if (newUser != oldUser)
        WriteUserSettings(oldUser, currentInfo, m_userDataFolder, m_exportToCurrentFolder);
    if (m_userListOk) {
        // Read again even for the same user: folder and rule may have changed.
        ReadUserSettings(newUser);
        // Runs after the read, so it shows the new user's folder. If the read failed, it shows the
        // one that was in use before.
        if (m_hooks.showUserFolder)
            m_hooks.showUserFolder(m_userDataFolder);
        if (m_cameraOnline && m_hooks.changeAcquisitionUser)
            m_hooks.changeAcquisitionUser(oldUser, newUser);
    }
    return 1;
}

int CTarqoApp::SaveUserSetup(const RmInfoBlock* currentInfo)
{
    // Saves the current display settings under the present user, then reads the file back. The
    // read makes the saved values the defaults in m_defaultInfo, and it also shows whether the
    // file can be read again.
    const std::string user = m_currentUser;
    if (msg::Show(text::FormatC("Current setting is going to be saved as [%s]. ", user.c_str()),
                  msg::Buttons::YesNo, std::nullopt, msg::Icon::Question) != msg::Answer::Yes)
        return 0;
    if (!WriteUserSettings(user, currentInfo, m_userDataFolder, m_exportToCurrentFolder)) {
        msg::Report("Error[APP 120]:save control setup write Error! username = " + user);
        return 0;
    }
    if (!ReadUserSettings(user)) {
        msg::Report("Error[APP 121]:save control setup read Error! username = " + user);
        return 0;
    }
    // Old and new name are the same here: the user stays, but the acquisition side is told that
    // his settings have changed.
    if (m_cameraOnline && m_hooks.changeAcquisitionUser)
        m_hooks.changeAcquisitionUser(user, user);
    msg::Report(text::FormatC(" save setup : username =%s", user.c_str()));
    return 1;
}

std::string CTarqoApp::ReplaceUserInTitle(std::string title, const std::string& oldUser,
                                          const std::string& newUser)
{
    // The brackets keep the match to a whole name: with old user "u1", "scan (u1)" changes and
    // "scan (u12)" does not.
    const std::string from = "(" + oldUser + ")";
    const std::string to = "(" + newUser + ")";
    // Goes on behind the inserted text. If it searched again from the same place, equal old and
    // new names would match for ever.
    for (std::size_t at = title.find(from); at != std::string::npos;
         at = title.find(from, at + to.size()))
        title.replace(at, from.size(), to);
    return title;
}

// ---- the user dialog's file operations ----

namespace {
// The lines of a user's settings file; nullopt when the name is refused or the
// file cannot be read.
std::optional<std::vector<std::string>> SettingsLinesOf(const std::string& user)
{
    // Refuses without a message, unlike ReadUserSettings, so a dialog can ask for any name and
    // simply gets empty values.
    if (!CTarqoApp::UserNameProblem(user).empty())
        return std::nullopt;
    return text::ReadLines(CTarqoApp::UserSettingsFile(user));
}

// The value after `key` in the first line holding it (lines beginning with
// "#" passed over); empty when the lines or the key are missing.
std::string FirstValue(const std::optional<std::vector<std::string>>& lines, std::string_view key)
{
    if (!lines)
        return {};
    for (const std::string& line : *lines) {
        // Only "#" lines are skipped here, not those with "//"; the headings written by
        // UserSettingsLines hold neither folder key, so they do not match.
        if (StartsWith(line, "#"))
            continue;
        if (const auto at = line.find(key); at != std::string::npos)
            return std::string(text::Trim(std::string_view(line).substr(at + key.size())));
    }
    return {};
}

// Any value other than "current" gives 0, as do a missing key and a missing file.
int ExportRuleOf(const std::optional<std::vector<std::string>>& lines)
{
    return FirstValue(lines, kExportFolderKey) == "current" ? 1 : 0;
}
}  // namespace

// Gives the folder as it stands in the file: a Windows path is not mapped and the folder need not
// exist.
std::string CTarqoApp::ReadUserDataFolder(const std::string& user)
{
    return FirstValue(SettingsLinesOf(user), kSaveFolderKey);
}

int CTarqoApp::ReadUserExportRule(const std::string& user)
{
    return ExportRuleOf(SettingsLinesOf(user));
}

// The checks all come before the first write, so a refused name or folder leaves no trace on disk.
// The settings file is written before the name is listed, so a failure there adds no user without
// settings.
int CTarqoApp::AddNewUser(const std::string& name, const std::string& dataFolder, int exportRule)
{
    if (name.empty()) {
        msg::Report("Error[DLG 0590]: Please, Input new user name!");
        return 0;
    }
    if (const std::string problem = UserNameProblem(name); !problem.empty()) {
        msg::Report(NameRefusedText("DLG 0585", name, problem));
        return 0;
    }
    for (const std::string& user : ReadUserList())
        if (user == name) {
            msg::Report("Error[DLG 0591]: same user name exist!");
            return 0;
        }
    if (dataFolder.empty()) {
        msg::Report("Error[DLG 0592]: Please, Input user folder name for data!");
        return 0;
    }
    if (!IsFolder(dataFolder)) {
        msg::Report("Error[DLG 0593]: folder not exit! :" + dataFolder);
        return 0;
    }
    // The null info gives the new user the display defaults now in force, with his own folder and
    // rule.
    if (!WriteUserSettings(name, nullptr, dataFolder, exportRule)) {
        msg::Report("Error[DLG 0594]: can not create new user file! ");
        return 0;
    }
    // Append the name to the list (which stays as it was when it cannot be read).
    const auto read = RawFile::ReadAllText(UserListFile());
    if (!read)
        return 0;
    std::string bytes = *read;
    // For example, a list ending in "A\r\nB" becomes "A\r\nB\r\nC\r\n" when C is added; without
    // this step the last line would read "BC".
    if (!bytes.empty() && bytes.back() != '\n')
        bytes += "\r\n";  // the last name must stay a line of its own
    bytes += name + "\r\n";
    platform::AtomicFile out(UserListFile());
    // Commit is reached only when the file was opened and all bytes were written.
    if (!out.Ok() || !out.Write(bytes.data(), bytes.size()) || !out.Commit())
        return 0;
    return 1;
}

// Changes only the folder and rule lines of the file and keeps the user's other settings. The
// members in memory stay as they are until the file is read again, for example by SelectUser with
// the same name.
int CTarqoApp::ApplyUserFolderSettings(const std::string& user, const std::string& dataFolder,
                                       int exportRule)
{
    if (user.empty()) {
        msg::Report("Error[DLG 595]: Please, Input new user name!");
        return 0;
    }
    if (const std::string problem = UserNameProblem(user); !problem.empty()) {
        msg::Report(NameRefusedText("APP 0130", user, problem));
        return 0;
    }
    // Trimmed and reduced to 0 or 1 because FirstValue and ExportRuleOf return such values;
    // otherwise a trailing space or a rule of 5 would look like a change.
    const std::string folder(text::Trim(dataFolder));
    const int rule = exportRule ? 1 : 0;
    const fs::path file = UserSettingsFile(user);
    const auto lines = text::ReadLines(file);
    // Unchanged values return before the folder is tested, so a stored folder that is not there at
    // the moment raises no error. When the file cannot be read, an empty folder with rule 0 also
    // counts as unchanged; other values go on and end at the test of lines below.
    if (folder == FirstValue(lines, kSaveFolderKey) && rule == ExportRuleOf(lines))
        return 1;
    // An empty folder passes and is stored as an empty value, which ReadUserSettings skips.
    if (!folder.empty() && !IsFolder(folder)) {
        msg::Report("Error[DLG 0596]: folder not exit! :" + folder);
        return 0;
    }
    if (!lines)
        return 0;
    std::vector<std::string> out;
    bool sawFolder = false, sawRule = false;
    for (const std::string& line : *lines) {
        // Lines beginning with "#" are dropped from the new text, while "//" headings are kept.
        if (StartsWith(line, "#"))
            continue;
        // A line holding the key is replaced whole, so anything in front of the key goes as well.
        // Each such line gets the same new value, and the order of the lines does not change.
        if (line.find(kSaveFolderKey) != std::string::npos) {
            out.push_back(kSaveFolderKey + folder);
            sawFolder = true;
        } else if (line.find(kExportFolderKey) != std::string::npos) {
            out.push_back(kExportFolderKey + ExportRuleText(rule));
            sawRule = true;
        } else {
            out.push_back(line);
        }
    }
    // A key the file lacked is added at the end with its heading, so the next read finds it.
    if (!sawFolder) {
        out.push_back("// Default data folder");
        out.push_back(kSaveFolderKey + folder);
    }
    if (!sawRule) {
        out.push_back("// export data folder");
        out.push_back(kExportFolderKey + ExportRuleText(rule));
    }
    // The new text is complete under the ".bak" name first; the settings
    // file then gets it through the one writer (a read-only settings file
    // stays as it was), and the ".bak" file goes.
    const fs::path bak = UserIniFolder() / (user + "_anaini.bak");
    // A failure here returns before the settings file has been touched.
    if (!text::WriteLines(bak, out, text::LineEnd::CrCrLf))
        return 0;
    const bool replaced = text::WriteLines(file, out, text::LineEnd::CrCrLf);
    // The removal has its own error code, which is ignored: the result depends only on whether the
    // settings file was written.
    std::error_code ec;
    fs::remove(bak, ec);
    if (!replaced) {
        msg::Report("Error[DLG 0586]: can not replace user file! " + file.string());
        return 0;
    }
    return 1;
}
