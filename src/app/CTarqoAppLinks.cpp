// Program links: starting Tovrelle, Pexmora, Glimsett and a user program,
// and the links that carry CMsg to the tile panel (a local socket, or TCP)
// and the user program (TCP).
#include "app/CAppLinks.h"
#include "data/CMsg.h"
#include "app/CTarqoApp.h"
#include "platform/LocalRequest.h"

#include "platform/Folders.h"
#include "platform/LinkPorts.h"
#include "platform/TilePanelLink.h"
#include "platform/MessageReport.h"

#include <QProcess>
#include <QString>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Ends in a full-width exclamation mark, not the ASCII one, so this string holds bytes above 0x7F.
// Both links use it as their createFailedText.
const char* const kSocketCreateFailed = "Error[APP 0103]: Sockets create failed！";

// Copies both forms of the end, the TCP port and the socket path. ConnectTilePanel sets the two
// again through SetEnd before it connects, so these are only the starting values.
CProgramLink::Options TilePanelOptions(const platform::LinkEnd& end)
{
    CProgramLink::Options o;
    o.port = end.port;
    o.socketPath = end.socket.string();
    o.sendFailedText = "Error[VIEW 0178]: Send failed!";
    o.createFailedText = kSocketCreateFailed;
    // The panel serves only its own user; the record goes only to such a panel.
    o.sameUserOnly = true;
    return o;
}

// Sets a port but no socket path, since this link is TCP only. Only this link sets askAfter and
// question; the panel link keeps the defaults for both.
CProgramLink::Options UserAppOptions(int port)
{
    CProgramLink::Options o;
    o.port = port;
    o.askAfter = 4;
    o.question = "Please Start Your Application!";
    o.sendFailedText = "Error[VIEW 0178]: Send failed for User Application!, Retry again!";
    o.createFailedText = kSocketCreateFailed;
    return o;
}

// Starts with a newline because ConnectTilePanel and StartProgram append it to an error text that
// is already complete. It is for Start::Missing only; other launch failures are reported without
// it.
std::string MissingNote(const CProgramProcess& p)
{
    return "\nThe program file is missing (not built yet): " + p.File().string();
}

}  // namespace

CAppLinks::CAppLinks(const platform::LinkEnd& tilePanelEnd, int userAppPort)
    : tilePanel(TilePanelOptions(tilePanelEnd)), userApp(UserAppOptions(userAppPort))
{
}

// Closes the two links only; the program processes held beside them are not touched here.
void CAppLinks::CloseAll()
{
    tilePanel.Close();
    userApp.Close();
}

// Builds the links on first use. Functions that only ask, stop or close test m_links themselves
// instead of calling this, so they never create links just to find nothing open.
CAppLinks& CTarqoApp::Links()
{
    if (!m_links) {
        m_links = std::make_shared<CAppLinks>(platform::TilePanelLinkEnd(GetProfile()),
                                              GetUserAppPort());
        // The callback keeps a plain pointer. A shared_ptr copy stored inside tilePanel would make
        // the CAppLinks own itself, and it would never be freed. The pointer stays valid because
        // tilePanel is a member of the object it points to.
        CAppLinks* links = m_links.get();
        links->tilePanel.SetPeerAlive([links] { return links->tovrelle.Running(); });
    }
    return *m_links;
}

// The tile panel link's TCP port; 0 when the link is the user's local socket.
int CTarqoApp::GetTilePanelPort()
{
    return platform::TilePanelLinkEnd(GetProfile()).port;
}

int CTarqoApp::GetUserAppPort()
{
    return platform::UserAppPort(GetProfile());
}

// ---- tile panel ----

int CTarqoApp::ConnectTilePanel()
{
    // A result of 1 means that Tovrelle was launched and its link is at least being connected, not
    // that it is open; IsTilePanelConnected tells that.
    CAppLinks& links = Links();
    // Tovrelle ended since the last send: its link goes, a new one is built.
    if (links.tovrelle.Started() && !links.tovrelle.Running()) {
        links.tilePanel.Stop();
        links.tilePanel.Close();
    }
    if (!links.tovrelle.Started()) {
        // Falvora's own arguments stay in Tovrelle's command line, the
        // switch "-ana" after them.
        std::vector<std::string> args = m_programArguments;
        // args is a copy, so m_programArguments does not gain another "-ana" with each launch.
        args.push_back("-ana");
        const CProgramProcess::Start r = links.tovrelle.Launch(args);
        if (r != CProgramProcess::Start::Started) {
            msg::Report(std::string("Error[APP 0102]: Tovrelle.exe process failed!") +
                        (r == CProgramProcess::Start::Missing ? MissingNote(links.tovrelle) : ""));
            return 0;
        }
    }
    if (links.tilePanel.GetState() == CProgramLink::State::Closed) {
        // The end is looked up again for each new connection, so a change in the profile since the
        // links were built takes effect here. An end that is neither TCP nor has a socket path
        // cannot be connected and is reported.
        const platform::LinkEnd end = platform::TilePanelLinkEnd(GetProfile());
        if (!end.IsTcp() && end.socket.empty()) {
            msg::Report(
                "Error[APP 0140]: Tovrelle link failed! The runtime folder cannot be used.");
            return 0;
        }
        links.tilePanel.SetEnd(end.port, end.socket.string());
        links.tilePanel.Connect();
    }
    return 1;
}

// Goes through ConnectTilePanel each time, so the first message also starts Tovrelle. A 0 means
// either that this failed or that Send refused the text.
int CTarqoApp::SendToTilePanel(const CMsg& msg)
{
    if (!ConnectTilePanel())
        return 0;
    return Links().tilePanel.Send(msg.Serialize()) ? 1 : 0;
}

void CTarqoApp::CloseTilePanelLink()
{
    if (m_links)
        m_links->tilePanel.Close();
}

bool CTarqoApp::IsTilePanelConnected() const
{
    return m_links && m_links->tilePanel.GetState() == CProgramLink::State::Open;
}

bool CTarqoApp::IsTilePanelConnecting() const
{
    return m_links && m_links->tilePanel.GetState() == CProgramLink::State::Connecting;
}

// ---- user program ----

fs::path CTarqoApp::UserAppFolder()
{
    return folders::InstallFolder() / "UserApp";
}

std::vector<std::string> CTarqoApp::ListUserApps()
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code forms nothing is thrown: a missing folder gives an empty list, and an
    // error midway ends the loop with the names found so far.
    for (fs::directory_iterator it(UserAppFolder(), ec), end; !ec && it != end; it.increment(ec))
        if (CProgramProcess::IsExecutableFile(it->path()))
            names.push_back(it->path().filename().string());
    // Directory order is unspecified, so the names are sorted by byte value, which puts "Zeta"
    // before "alpha".
    std::sort(names.begin(), names.end());
    return names;
}

int CTarqoApp::ConnectUserApp(const std::function<std::string()>& chooseProgram)
{
    CAppLinks& links = Links();
    // Tested before the chooser is called, so the user is not asked again while the link is
    // connecting or open.
    if (links.userApp.GetState() != CProgramLink::State::Closed)
        return 1;
    // The chooser must return a path usable as it stands; ListUserApps gives bare file names,
    // which still need UserAppFolder() in front. An empty answer, or no chooser, ends here without
    // a message.
    const std::string app = chooseProgram ? chooseProgram() : std::string();
    if (app.empty())
        return 0;
    // The chosen file alone, no arguments, no shell.
    if (!CProgramProcess::IsExecutableFile(app) ||
        !QProcess::startDetached(QString::fromStdString(app), QStringList())) {
        msg::Report("Error[APP 0102]: User Application process failed! " + app);
        return 0;
    }
    // The program was started detached, so no CProgramProcess stands for it and this link gets no
    // SetPeerAlive check. The port is read from the profile again before connecting.
    links.userApp.SetPort(GetUserAppPort());
    links.userApp.Connect();
    return 1;
}

// May call chooseProgram in the middle of a send, when the link is closed; otherwise the message
// goes straight to the existing link.
int CTarqoApp::SendToUserApp(const CMsg& msg, const std::function<std::string()>& chooseProgram)
{
    if (!ConnectUserApp(chooseProgram))
        return 0;
    return Links().userApp.Send(msg.Serialize()) ? 1 : 0;
}

void CTarqoApp::CloseUserAppLink()
{
    if (m_links)
        m_links->userApp.Close();
}

bool CTarqoApp::IsUserAppConnected() const
{
    return m_links && m_links->userApp.GetState() == CProgramLink::State::Open;
}

bool CTarqoApp::IsUserAppConnecting() const
{
    return m_links && m_links->userApp.GetState() == CProgramLink::State::Connecting;
}

void CTarqoApp::StopConnecting()
{
    if (!m_links)
        return;
    m_links->tilePanel.Stop();
    m_links->userApp.Stop();
}

// ---- Pexmora and Glimsett ----

int CTarqoApp::StartProgram(int which, const std::vector<std::string>& args)
{
    CAppLinks& links = Links();
    // 0 means Pexmora and every other value Glimsett; the error text below is chosen by the same
    // test.
    CProgramProcess& p = which == 0 ? links.pexmora : links.glimsett;
    // A running instance (started by us or found by its socket) only comes
    // to the front; its folder does not change.
    if (p.Running() || localreq::IsRunning(p.Name())) {
        localreq::Post(p.Name(), localreq::kShow, "");
        return 1;
    }
    const CProgramProcess::Start r = p.Launch(args);
    if (r == CProgramProcess::Start::Started)
        return 1;
    msg::Report(std::string(which == 0 ? "Error[APP 125]: Pexmora can not execute !"
                                       : "Error[APP 126]: Glimsett can not execute !") +
                (r == CProgramProcess::Start::Missing ? MissingNote(p) : ""));
    return 0;
}

// Passes 0 for Pexmora; OpenDataViewer passes 1 with the same argument layout, the folder in third
// place.
int CTarqoApp::OpenThumbnailBrowser(const std::string& folder)
{
    return StartProgram(0, {"-ana", "-", folder});
}

int CTarqoApp::OpenDataViewer(const std::string& folder)
{
    return StartProgram(1, {"-ana", "-", folder});
}
