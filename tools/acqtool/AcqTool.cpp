// acqtool words OP [NAME=VALUE ...]
// acqtool record [--raw-out DIR] [NAME=VALUE ...]
// acqtool monitor [--raw-out DIR] [bmp=PATH] [NAME=VALUE ...]
// acqtool log FILE [NAME=TEXT ...]
// acqtool setup IN OUT
// acqtool daq [NAME=VALUE ...]
// acqtool receive --sarnex|--hx02|--hx05 [--count N] [--raw-out DIR]
// acqtool sequence --expand|--test|--run [--raw-out DIR] [nodisplay=1] FILE
//
// Runs the HX02 camera layer on the simulated camera and prints one JSON
// object on stdout.
//   words OP   the command words one operation sends ("words", hex, and the
//              transfer sizes "transfers"); OP is one of readout, offsets,
//              counts, se, start-internal, start-triggered, start-pretrigger,
//              stop, frame-counter, read-frame, stimulator, cardiac, fpga.
//   record     one recording through the acquisition engine: the measurements
//              ("data": title, path, and the whole "geometry", "analogLayout" and
//              "info" records as rmdump prints them), the messages and the word
//              count; header= and nextno= give the page's data name (default
//              "ANA", 1). --raw-out DIR writes, per measurement,
//              DIR/<title>/background.raw, frames.raw and analog.raw (int16 little
//              endian, as rmdump), cam<c>.raw (every raw frame camera c served for
//              the recordings: recording s frame n is frame s x frameNum + n) and
//              words.txt (the word log).
//   monitor    one monitor frame rendered: the bitmap as a BMP (bmp=), its size,
//              the saturation statistics and the histogram; --raw-out DIR writes
//              live<c>.raw (the camera's live frame after the transfer).
//              realclock=1 runs the simulated camera on the real clock as
//              Falvora does, and ms=N keeps the monitor running N ms on the
//              window's timer (tick=, default 150 ms) before it is stopped:
//              "framesShown", "monitoringAtStop", "statuses".
//   log        the operation log of a setup change: the log is started in FILE,
//              each NAME=TEXT is an edit of the Acquisition page losing focus
//              with that text (NAME as the entry's keyword: frameNum, sampling,
//              page_num, average, Interval, shutter_Delay, ch1_delay, ch1_rep,
//              ch2_delay, ch2_rep, ch1_duration, ch1_Interval, ch2_duration,
//              ch2_Interval, ds2, ds3, ds4, data_header, data_nextno; se_mode=
//              "sample,interval,delay" or "off"), then the log is stopped;
//              prints the file's entries ("entries").
//   setup      reads a setup file (".set", or ".cad" for the cardiac settings)
//              into the Acquisition page's model, writes it back to OUT and
//              prints the filled records.
//   sequence   a ".sqn" file: --expand prints the command list, --test tests it
//              against a fresh page ("ok", the messages), --run runs it headless
//              on the simulated camera ("data", "status" "AutoExec End!").
//   receive    runs one recording receiver in the runtime folder
//              ($XDG_RUNTIME_DIR/quorivantel): prints {"stream", "event"} (the
//              socket paths) on a line of its own at once, then takes recordings
//              until N measurements (default 1) have arrived, the receiver has
//              ended or the sender has closed its end, and prints "data" (title, path, mappingName, extension,
//              geometry, analog layout, difference and FPN switches, header
//              bytes), "messages" and "running". --raw-out DIR as for record.
//   daq        the cardiac DAQ check: s1..s4 (ms), n, pause, select (0..5), offset
//              (ms), sampling (0.01 ms), shutter (ms), frames or total; prints the
//              delay in frames and ms and the result text.
// Parameters (NAME=VALUE): type, width, height, sampling (0.01 ms), frames,
// trigger, pagemode, pages, average, each, channel, mirror1, mirror2, refoff,
// reserved32, hbin, x2gain, offset1, offset2, shutter, sesample, seinterval,
// sedelay, inputs (2 or 4), fullmode, seed; pulses: ch1use, ch1delay, ch1width,
// ch1number, ch1interval (and ch2...), timestep, ds2, ds3, ds4, delayframes;
// counts: frames2, second; se: samples, interval, delay; cardiac: use,
// daqdelay, trgsrc, s1, s2, s3, s4, s2on, s3on, s4on, nums1, contmode,
// plswidth, pause; monitor: gain1, gain2, doffset1, doffset2, edge, vertical,
// fpn, dualalign, xshift, yshift, rotation, zoomx, zoomy; fpga: unit, file.
// Every output of a command (bmp=, OUT, the --raw-out files) is checked
// before the first is written: a file of an open recording is refused
// ("Error[VIEW 0188]: ..." and the path in "messages"), a read-only one named
// on stderr, and nothing is written.
// Exit code 0 when done, 1 when the operation failed (an output refused or
// not written among them), 2 for a usage error.
#include "../common/ToolIo.h"
#include "acquisition/AcqDaqCheck.h"
#include "acquisition/AcqEngine.h"
#include "acquisition/AcqPageModel.h"
#include "acquisition/AcqSequence.h"
#include "acquisition/AcqSettingsFiles.h"
#include "acquisition/Hx02Camera.h"
#include "acquisition/PipeReceiver.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "data/CRmData.h"

#include "../common/DumpJson.h"
#include "data/DataSettings.h"
#include "platform/GuardedMain.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "platform/SafeFileName.h"
#include "platform/TextFile.h"
#include "view/DataNaming.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Params = std::map<std::string, std::string>;

int Usage()
{
    std::cerr << "usage: acqtool words OP [NAME=VALUE ...]\n"
                 "       acqtool record [--raw-out DIR] [NAME=VALUE ...]\n"
                 "       acqtool monitor [--raw-out DIR] [bmp=PATH] [NAME=VALUE ...]\n"
                 "       acqtool log FILE [NAME=TEXT ...]\n"
                 "       acqtool setup IN OUT\n"
                 "       acqtool daq [NAME=VALUE ...]\n"
                 "       acqtool receive --sarnex|--hx02|--hx05 [--count N] [--raw-out DIR]\n"
                 "       acqtool sequence --expand|--test|--run [--raw-out DIR] [nodisplay=1] FILE\n";
    return 2;
}

struct Args {
    Params p;
    bool bad = false;
    long Int(const std::string& k, long def) const
    {
        auto it = p.find(k);
        if (it == p.end())
            return def;
        const auto v = text::ParseLongC(it->second);
        if (!v) {
            std::cerr << "acqtool: " << k << " is not a number\n";
            std::exit(2);
        }
        return *v;
    }
    double Real(const std::string& k, double def) const
    {
        auto it = p.find(k);
        if (it == p.end())
            return def;
        const auto v = text::ParseDoubleC(it->second);
        if (!v) {
            std::cerr << "acqtool: " << k << " is not a number\n";
            std::exit(2);
        }
        return *v;
    }
    std::string Str(const std::string& k, const std::string& def) const
    {
        auto it = p.find(k);
        return it == p.end() ? def : it->second;
    }
};

AqsSetup MakeSetup(const Args& a)
{
    AqsSetup s = DefaultAqsSetup();
    s.setCameraType(std::int16_t(a.Int("type", 0)));
    s.setWidth(std::int16_t(a.Int("width", 96)));
    s.setHeight(std::int16_t(a.Int("height", 64)));
    s.setSampling(std::int16_t(a.Int("sampling", 100)));
    s.setFramesPerPage(std::uint16_t(a.Int("frames", 16)));
    s.setTrigger(std::int16_t(a.Int("trigger", 0)));
    s.setPageMode(std::int16_t(a.Int("pagemode", 0)));
    s.setPageCount(std::int16_t(a.Int("pages", 1)));
    s.setAverages(std::int16_t(a.Int("average", 1)));
    s.setGetEachData(std::int16_t(a.Int("each", 0)));
    s.setChannel(std::uint8_t(a.Int("channel", 0)));
    s.setMirror1(std::uint8_t(a.Int("mirror1", 0)));
    s.setMirror2(std::uint8_t(a.Int("mirror2", 0)));
    s.setReferenceAverageOff(std::uint8_t(a.Int("refoff", 1)));
    s.setReserved32(std::int16_t(a.Int("reserved32", 1)));
    s.setHbin(std::uint8_t(a.Int("hbin", 0)));
    s.setX2Gain(std::int16_t(a.Int("x2gain", 0)));
    s.setOffset1(std::uint8_t(a.Int("offset1", 50)));
    s.setOffset2(std::uint8_t(a.Int("offset2", 50)));
    s.setShutterDelay(std::int16_t(a.Int("shutter", 0)));
    s.setSeSample(std::uint8_t(a.Int("sesample", 0)));
    s.setSeInterval(std::uint16_t(a.Int("seinterval", 0)));
    s.setSeDelay(std::uint8_t(a.Int("sedelay", 1)));
    return s;
}

AqsPulseInfo MakePulses(const Args& a)
{
    AqsPulseInfo p = DefaultAqsPulseInfo();
    for (int ch : {1, 2}) {
        const std::string c = "ch" + std::to_string(ch);
        p.setUsed(ch, std::int16_t(a.Int(c + "use", 1)));
        p.setDelay(ch, std::uint16_t(a.Int(c + "delay", 10)));
        p.setDuration(ch, std::uint16_t(a.Int(c + "width", 1)));
        p.setCount(ch, std::uint16_t(a.Int(c + "number", 1)));
        p.setPulseInterval(ch, std::uint16_t(a.Int(c + "interval", 10)));
    }
    p.setTimeUnit(std::int16_t(a.Int("timestep", 0)));
    for (int k = 0; k < 3; ++k) p.setDelayedStim(k, std::uint16_t(a.Int("ds" + std::to_string(k + 2), 0)));
    p.setDelayInFrames(std::int16_t(a.Int("delayframes", 0)));
    return p;
}

QJsonArray Hex(const std::vector<std::uint16_t>& words)
{
    QJsonArray out;
    char buf[8];
    for (std::uint16_t w : words) {
        std::snprintf(buf, sizeof buf, "%04X", w);
        out.append(QString::fromLatin1(buf));
    }
    return out;
}

QJsonArray Messages(const msg::ScopedMessageCapture& cap)
{
    QJsonArray out;
    for (const std::string& m : cap.Messages()) out.append(QString::fromStdString(m));
    return out;
}

// Appends `n` words little-endian to `bytes`.
void PutWords(std::vector<char>& bytes, const std::int16_t* v, std::size_t n)
{
    bytes.reserve(bytes.size() + 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto u = std::uint16_t(v[i]);
        bytes.push_back(char(u & 0xff));
        bytes.push_back(char(u >> 8));
    }
}

// Never a file the tool read, nor a read-only one (toolio::WriteBytes); its
// folder is made first. A file that cannot be written is named on standard
// error and makes `ok` false.
void WriteRaw(const std::filesystem::path& path, const std::int16_t* v, std::size_t n, bool& ok)
{
    std::vector<char> bytes;
    PutWords(bytes, v, n);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!toolio::WriteBytes(path, bytes.data(), bytes.size())) {
        std::cerr << "acqtool: cannot write " << path.string() << "\n";
        ok = false;
    }
}
// The same for bytes already made.
void WriteFile(const std::filesystem::path& path, const std::vector<char>& bytes, bool& ok)
{
    if (!toolio::WriteBytes(path, bytes.data(), bytes.size())) {
        std::cerr << "acqtool: cannot write " << path.string() << "\n";
        ok = false;
    }
}

// Every output of a command, checked before the first is written
// (toolio::OutputsAllowed): a file of an open recording is refused, its
// message among the command's "messages", and the command writes none.
bool OutputsAllowed(const std::vector<std::filesystem::path>& paths)
{
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(p.string());
    return toolio::OutputsAllowed(names);
}

// The three raw files of one measurement in `dir`.
std::vector<std::filesystem::path> RawFiles(const std::filesystem::path& dir)
{
    return {dir / "background.raw", dir / "frames.raw", dir / "analog.raw"};
}

void Print(const QJsonObject& o)
{
    std::cout << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

// The JSON of a command that writes nothing because an output was refused.
int Refused(const msg::ScopedMessageCapture& cap)
{
    QJsonObject o;
    o["messages"] = Messages(cap);
    Print(o);
    return 1;
}

// One of rmdump's record objects as a JSON value of this tool's output.
QJsonObject RecordJson(const std::string& json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// ---- words -------------------------------------------------------------------

int Words(const std::string& op, const Args& a)
{
    msg::ScopedMessageCapture cap;
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    const AqsSetup s = MakeSetup(a);
    long result = 0;
    // Operations that need a readout shape get it first, off the log.
    if (op == "read-frame") {
        cam.ConfigureReadout(s);
        sim->ClearLog();
    }
    if (op == "readout")
        result = cam.ApplyReadoutSetup(s);
    else if (op == "offsets")
        result = cam.ApplyOffsets(s);
    else if (op == "counts")
        result = cam.SetRecordCounts(unsigned(a.Int("frames2", 0)), unsigned(a.Int("second", 0)));
    else if (op == "se")
        result = cam.SetSeMode(int(a.Int("samples", 0)), int(a.Int("interval", 0)), int(a.Int("delay", 0)));
    else if (op == "start-internal")
        result = cam.StartInternalRecording(int(a.Int("armed", 0)), int(a.Int("interval", 4)));
    else if (op == "start-triggered")
        result = cam.StartTriggeredRecording();
    else if (op == "start-pretrigger")
        result = cam.StartPreTriggerRecording(int(a.Int("post", 0)));
    else if (op == "stop")
        result = cam.StopRecording();
    else if (op == "frame-counter")
        result = cam.ReadFrameCounter();
    else if (op == "read-frame") {
        std::vector<std::int16_t> buf(kMaxRawFrameWords);
        result = cam.ReadFrame(buf.data(), std::uint16_t(a.Int("frame", 0)), int(a.Int("camera", 0)));
    } else if (op == "stimulator")
        cam.WriteStimulatorTimeline(s, MakePulses(a));
    else if (op == "cardiac") {
        CardiacSetup c;
        c.daqDelay = int(a.Int("daqdelay", 0));
        c.trgSrc = int(a.Int("trgsrc", 1));
        c.s1 = int(a.Int("s1", c.s1));
        c.s2 = int(a.Int("s2", c.s2));
        c.s3 = int(a.Int("s3", c.s3));
        c.s4 = int(a.Int("s4", c.s4));
        c.s2On = int(a.Int("s2on", c.s2On));
        c.s3On = int(a.Int("s3on", c.s3On));
        c.s4On = int(a.Int("s4on", c.s4On));
        c.numS1 = int(a.Int("nums1", c.numS1));
        c.contMode = int(a.Int("contmode", c.contMode));
        c.plsWidth = int(a.Int("plswidth", c.plsWidth));
        c.pause = int(a.Int("pause", c.pause));
        result = cam.WriteCardiacRegisters(c, int(a.Int("use", 0)), s.sampling(), int(a.Int("shutter", 300)),
                                           s.framesPerPage());
    } else if (op == "fpga") {
        if (a.p.count("file"))
            result = cam.LoadFpgaBitstream(a.Str("file", ""), int(a.Int("unit", 0)));
        else {
            // The synthetic configuration files go into a folder of this
            // run's own (mkdtemp: a new name, mode 0700), never a fixed name
            // another process could have made or linked elsewhere.
            std::error_code ec;
            std::string dir = (std::filesystem::temp_directory_path(ec) / "acqtool-fpga-XXXXXX").string();
            if (ec || !::mkdtemp(dir.data())) {
                std::cerr << "acqtool: cannot make a temporary folder\n";
                return 1;
            }
            SimHx02Camera::WriteSyntheticBitFiles(dir);
            cam.SetFpgaFolder(dir);
            sim->faults.fpgaDoneLow = int(a.Int("donelow", 0));
            result = cam.ConfigureFpgas();
            std::filesystem::remove_all(dir, ec);
        }
    } else
        return Usage();
    QJsonObject o;
    o["operation"] = QString::fromStdString(op);
    o["result"] = qint64(result);
    o["words"] = Hex(sim->Words());
    QJsonArray transfers;
    for (std::size_t n : sim->Transfers()) transfers.append(qint64(n));
    o["transfers"] = transfers;
    o["readoutRows"] = cam.ReadoutRows;
    o["readoutColumns"] = cam.ReadoutColumns;
    o["readoutMinSampling"] = cam.ReadoutMinSampling;
    o["messages"] = Messages(cap);
    Print(o);
    return 0;
}

// ---- record and monitor --------------------------------------------------------

struct ToolHost : AcqHost {
    AqsSetup setup;
    AqsPulseInfo pulses;
    std::vector<std::unique_ptr<CRmData>> added;
    std::vector<std::string> statuses;
    int inputs = 2;
    bool full = false;
    std::int64_t now = 0;
    bool realClock = false;
    AcqDataName name;
    int counter = 0;
    int GetAqsSetup(AqsSetup& out) override
    {
        out = setup;
        return 1;
    }
    int GetAqsPulseInfo(AqsPulseInfo& out) override
    {
        out = pulses;
        return 1;
    }
    AcqDataName GetDataName() override { return name; }
    void SetStatus(const std::string& s) override { statuses.push_back(s); }
    void AddData(std::unique_ptr<CRmData> d) override { added.push_back(std::move(d)); }
    std::string MakeUniqueMappingName(const std::string&, const std::string& title) override
    {
        return ("acqtool" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + title).substr(0, 79);
    }
    bool DataFullMode() override { return full; }
    int AnalogInputCount() override { return inputs; }
    std::int64_t NowMs() override
    {
        if (realClock)
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        return now += 50;
    }
    std::tm LocalTime() override
    {
        const std::time_t t = std::time(nullptr);
        std::tm out{};
        localtime_r(&t, &out);
        return out;
    }
};


// The folder of one measurement's raw files under --raw-out: its name comes
// from data and is made one safe component, so nothing is written outside
// (WriteRaw makes it).
std::filesystem::path RawDir(const std::string& rawOut, const std::string& name)
{
    return std::filesystem::path(rawOut) / folders::SafeFileName(name);
}

int Record(const Args& a, const std::string& rawOut)
{
    msg::ScopedMessageCapture cap;
    auto sim = SimHx02Camera::Create();
    sim->keepServedFrames = !rawOut.empty();
    sim->preTriggerFrames = int(a.Int("pretrigger", -1));
    Hx02Camera cam(sim->MakeTransport());
    ToolHost host;
    host.setup = MakeSetup(a);
    host.pulses = MakePulses(a);
    host.inputs = int(a.Int("inputs", 2));
    host.full = a.Int("fullmode", 0) != 0;
    host.name = FillDataName(FilterHeaderText(a.Str("header", "ANA")), a.Str("nextno", "1"));
    AcqEngine engine(cam, host);
    engine.randomSeed = unsigned(a.Int("seed", 1));
    engine.OnStart();
    bool started = engine.timerState == 2;
    long ticks = 0;
    while (started && engine.timerState != 0 && ticks < 5000000) {
        engine.OnTimer();
        ++ticks;
    }
    // Every raw file is checked before the first is written.
    std::vector<std::filesystem::path> outputs;
    if (!rawOut.empty()) {
        for (auto& d : host.added)
            for (const auto& f : RawFiles(RawDir(rawOut, d->m_title))) outputs.push_back(f);
        for (const char* name : {"cam0.raw", "cam1.raw", "words.txt"})
            outputs.push_back(std::filesystem::path(rawOut) / name);
    }
    const bool allowed = OutputsAllowed(outputs);
    bool written = true;
    QJsonObject o;
    QJsonArray data;
    for (auto& d : host.added) {
        QJsonObject m;
        m["title"] = QString::fromStdString(d->m_title);
        m["path"] = QString::fromStdString(d->GetPath());
        m["geometry"] = RecordJson(dumpjson::GeometryJson(d->m_geometry));
        m["analogLayout"] = RecordJson(dumpjson::AnalogJson(d->m_analogLayout));
        m["info"] = RecordJson(dumpjson::InfoJson(d->m_info));
        m["channelCount"] = d->m_analogLayout.channelCount;
        m["samplesPerFrame"] = d->m_analogLayout.samplesPerFrame;
        data.append(m);
        if (allowed && !rawOut.empty()) {
            const std::filesystem::path dir = RawDir(rawOut, d->m_title);
            const std::size_t image = std::size_t(d->m_geometry.width) * std::size_t(d->m_geometry.height);
            WriteRaw(dir / "background.raw", d->m_background, image, written);
            WriteRaw(dir / "frames.raw", d->m_frames, image * d->m_geometry.frameCount, written);
            WriteRaw(dir / "analog.raw", d->m_analogData.data(), d->m_analogData.size(), written);
        }
    }
    if (allowed && !rawOut.empty()) {
        std::filesystem::create_directories(rawOut);
        // Each transfer reads the background frame, then the frames.
        const std::size_t per = std::size_t(host.setup.framesPerPage()) + 1;
        for (int c = 0; c < 2; ++c) {
            std::vector<char> bytes;
            const auto& served = sim->servedFrames[c];
            for (std::size_t i = 0; i < served.size(); ++i)
                if (i % per != 0)
                    PutWords(bytes, served[i].data(), served[i].size());
            WriteFile(std::filesystem::path(rawOut) / ("cam" + std::to_string(c) + ".raw"), bytes, written);
        }
        std::string words;
        char buf[8];
        for (std::uint16_t w : sim->Words()) {
            std::snprintf(buf, sizeof buf, "%04X\n", w);
            words += buf;
        }
        WriteFile(std::filesystem::path(rawOut) / "words.txt", std::vector<char>(words.begin(), words.end()),
                  written);
    }
    o["started"] = started;
    o["ticks"] = qint64(ticks);
    o["data"] = data;
    o["rawRows"] = cam.ReadoutRows;
    o["rawColumns"] = cam.ReadoutColumns;
    o["wordCount"] = qint64(sim->Words().size());
    o["messages"] = Messages(cap);
    QJsonArray order;
    for (int i = 0; i < host.setup.pageCount() && i < 64; ++i) order.append(engine.randomOrder[0][std::size_t(i)]);
    o["randomOrder"] = order;
    Print(o);
    return started && !host.added.empty() && allowed && written ? 0 : 1;
}

int Monitor(const Args& a, const std::string& rawOut)
{
    msg::ScopedMessageCapture cap;
    auto sim = SimHx02Camera::Create();
    if (a.p.count("rawfile"))
        toolio::Reads(a.Str("rawfile", ""));
    if (a.p.count("rawfile") && !sim->LoadRawFile(a.Str("rawfile", ""))) {
        std::cerr << "acqtool: cannot read the raw file\n";
        return 2;
    }
    // The picture and the raw files are checked before the monitor runs.
    const std::string bmp = a.Str("bmp", "");
    std::vector<std::filesystem::path> outputs;
    if (!bmp.empty())
        outputs.push_back(bmp);
    if (!rawOut.empty())
        for (const char* name : {"live0.raw", "live1.raw", "fpn0.raw", "fpn1.raw"})
            outputs.push_back(std::filesystem::path(rawOut) / name);
    if (!OutputsAllowed(outputs))
        return Refused(cap);
    const bool realClock = a.Int("realclock", 0) != 0;
    if (realClock)
        sim->statusReadMicros = 0;
    Hx02Camera cam(sim->MakeTransport());
    ToolHost host;
    host.realClock = realClock;
    host.setup = MakeSetup(a);
    host.pulses = MakePulses(a);
    AcqEngine engine(cam, host);
    MonitorImage& img = engine.image;
    img.gain[0] = int(a.Int("gain1", 10));
    img.gain[1] = int(a.Int("gain2", 10));
    img.offset[0] = int(a.Int("doffset1", 0));
    img.offset[1] = int(a.Int("doffset2", 0));
    img.edgeDetection = a.Int("edge", 0) != 0;
    img.vertical = a.Int("vertical", 0) != 0;
    img.fpnOn = a.Int("fpn", 1) != 0;
    img.dualWindowOpen = a.Int("dualalign", 0) != 0;
    img.alignment = {a.Real("xshift", 0), a.Real("yshift", 0), a.Real("rotation", 0), a.Real("zoomx", 1),
                     a.Real("zoomy", 1)};
    engine.OnMonitor();
    int frames = 0;
    // The type-2 fixed pattern comes first, then a live frame.
    int want = (host.setup.cameraType() & 0xFF) == 2 ? 2 : 1;
    const long runMs = a.Int("ms", 0);
    bool monitoringAtStop = false;
    if (runMs > 0) {
        // The window's timer for the given time, then Stop.
        const auto tick = std::chrono::milliseconds(std::max<long>(a.Int("tick", 150), 1));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(runMs);
        for (auto next = std::chrono::steady_clock::now(); next < end && engine.monitoring; next += tick) {
            std::this_thread::sleep_until(next);
            const int before = engine.timerState;
            engine.OnTimer();
            if (before == 1 && engine.timerState != 0)
                ++frames;
        }
        monitoringAtStop = engine.monitoring != 0;
        if (engine.monitoring) {
            engine.OnMonitor();
            engine.OnTimer();
        }
        want = std::max(want, 1);
    } else {
        for (int i = 0; i < 100 && frames < want && engine.monitoring; ++i) {
            const int before = engine.timerState;
            engine.OnTimer();
            if (before == 1)
                ++frames;
        }
    }
    bool ok = (runMs > 0 ? frames >= want : frames == want) && !img.bitmap.Empty();
    if (ok && !bmp.empty())
        ok = img.bitmap.WriteBmp(bmp);
    if (!rawOut.empty()) {
        std::filesystem::create_directories(rawOut);
        const std::size_t n = std::size_t(host.setup.width()) * std::size_t(host.setup.height());
        for (int c = 0; c < 2; ++c) {
            WriteRaw(std::filesystem::path(rawOut) / ("live" + std::to_string(c) + ".raw"), img.live[c].data(), n, ok);
            WriteRaw(std::filesystem::path(rawOut) / ("fpn" + std::to_string(c) + ".raw"), img.fpn[c].data(), n, ok);
        }
    }
    QJsonObject o;
    o["width"] = img.bitmap.Width();
    o["height"] = img.bitmap.Height();
    o["satAverage"] = img.satAverage;
    o["satMaximum"] = img.satMaximum;
    QJsonArray hist;
    for (int i = 0; i < 256; ++i) hist.append(img.histogram[std::size_t(i)]);
    o["histogram"] = hist;
    o["status"] = QString::fromStdString(host.statuses.empty() ? "" : host.statuses.back());
    if (runMs > 0) {
        o["framesShown"] = frames;
        o["monitoringAtStop"] = monitoringAtStop;
        o["monitoringAfter"] = engine.monitoring != 0;
        QJsonArray statuses;
        for (const std::string& t : host.statuses) statuses.append(QString::fromStdString(t));
        o["statuses"] = statuses;
    }
    o["messages"] = Messages(cap);
    Print(o);
    return ok ? 0 : 1;
}

// ---- log ---------------------------------------------------------------------------

int Log(const std::string& file, const std::vector<std::pair<std::string, std::string>>& edits)
{
    static const std::pair<const char*, AcqLogEdit> kNames[] = {
        {"frameNum", AcqLogEdit::FrameNum},        {"sampling", AcqLogEdit::Sampling},
        {"page_num", AcqLogEdit::PageNum},         {"average", AcqLogEdit::Average},
        {"Interval", AcqLogEdit::Interval},        {"shutter_Delay", AcqLogEdit::ShutterDelay},
        {"ch1_delay", AcqLogEdit::Ch1Delay},       {"ch1_rep", AcqLogEdit::Ch1Rep},
        {"ch2_delay", AcqLogEdit::Ch2Delay},       {"ch2_rep", AcqLogEdit::Ch2Rep},
        {"ch1_duration", AcqLogEdit::Ch1Duration}, {"ch1_Interval", AcqLogEdit::Ch1Interval},
        {"ch2_duration", AcqLogEdit::Ch2Duration}, {"ch2_Interval", AcqLogEdit::Ch2Interval},
        {"ds2", AcqLogEdit::Ds2},                  {"ds3", AcqLogEdit::Ds3},
        {"ds4", AcqLogEdit::Ds4},                  {"data_header", AcqLogEdit::DataHeader},
        {"data_nextno", AcqLogEdit::DataNextNo}};
    // Every edit's name is checked before the log is started: a command
    // that fails adds nothing to the file.
    for (const auto& [name, value] : edits) {
        bool known = name == "se_mode";
        for (const auto& [key, edit] : kNames)
            known = known || name == key;
        if (!known) {
            std::cerr << "acqtool: no logged edit " << name << "\n";
            return 2;
        }
    }
    msg::ScopedMessageCapture cap;
    AcqOperationLog log;
    log.Start(file, "acqtool");
    for (const auto& [name, value] : edits) {
        if (name == "se_mode") {
            AcqSetupControls c;
            int sample = 0, interval = 0, delay = 1;
            c.seMode = value != "off" && std::sscanf(value.c_str(), "%d,%d,%d", &sample, &interval, &delay) == 3;
            for (int i = 0; i < 4; ++i)
                if (SeSampleOf(i) == sample)
                    c.seSampleIndex = i;
            c.seInterval = std::to_string(interval);
            c.seDelay = std::to_string(delay);
            log.Write(SeModeLogEntry(c));
            continue;
        }
        for (const auto& [key, edit] : kNames)
            if (name == key)
                if (const std::string entry = EditLogEntry(edit, value); !entry.empty())
                    log.Write(entry);
    }
    log.Stop();
    // The entries as the file holds them; only a regular file is read back
    // (a FIFO would wait for a writer at the opening, a device never ends).
    QJsonArray entries;
    for (const std::string& line : text::ReadLines(file).value_or(std::vector<std::string>{}))
        entries.append(QString::fromStdString(line));
    QJsonObject o;
    o["entries"] = entries;
    o["messages"] = Messages(cap);
    Print(o);
    return cap.Messages().empty() ? 0 : 1;
}

// ---- setup and sequence ----------------------------------------------------------

QJsonObject SetupJson(const AqsSetup& s)
{
    QJsonObject o;
    o["cameraType"] = s.cameraType();
    o["width"] = s.width();
    o["height"] = s.height();
    o["sampling"] = s.sampling();
    o["frameNum"] = int(s.framesPerPage());
    o["trigger"] = s.trigger();
    o["pageMode"] = s.pageMode();
    o["pageNum"] = s.pageCount();
    o["average"] = s.averages();
    o["getEachData"] = s.getEachData();
    o["interval"] = s.interval();
    o["channel"] = s.channel();
    o["mirror1"] = s.mirror1();
    o["mirror2"] = s.mirror2();
    o["hbin"] = s.hbin();
    o["x2Gain"] = s.x2Gain();
    o["shutterDelay"] = s.shutterDelay();
    o["seSample"] = s.seSample();
    o["seInterval"] = int(s.seInterval());
    o["seDelay"] = s.seDelay();
    o["referenceAveOff"] = s.referenceAverageOff();
    return o;
}

QJsonObject PulsesJson(const AqsPulseInfo& p)
{
    QJsonObject o;
    for (int ch : {1, 2}) {
        const QString c = QString("ch%1").arg(ch);
        o[c + "Use"] = p.used(ch);
        o[c + "Delay"] = int(p.delay(ch));
        o[c + "Width"] = int(p.duration(ch));
        o[c + "Number"] = int(p.count(ch));
        o[c + "Interval"] = int(p.pulseInterval(ch));
    }
    o["timeStep"] = p.timeUnit();
    o["ds2"] = int(p.delayedStim(0));
    o["ds3"] = int(p.delayedStim(1));
    o["ds4"] = int(p.delayedStim(2));
    o["delaySetFrm"] = p.delayInFrames();
    return o;
}

QJsonObject CardiacJson(const CardiacSetup& c)
{
    QJsonObject o;
    o["plsWidth"] = c.plsWidth;
    o["s1"] = c.s1;
    o["s2"] = c.s2;
    o["s3"] = c.s3;
    o["s4"] = c.s4;
    o["s2On"] = c.s2On;
    o["s3On"] = c.s3On;
    o["s4On"] = c.s4On;
    o["numS1"] = c.numS1;
    o["contMode"] = c.contMode;
    o["pause"] = c.pause;
    o["trgSrc"] = c.trgSrc;
    o["trgSel"] = c.trgSel;
    o["trgOffset"] = c.trgOffset;
    return o;
}

std::string TodayText()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%y%m%d", &tm);
    return buf;
}

int Setup(const std::string& in, const std::string& out)
{
    toolio::Reads(in);
    msg::ScopedMessageCapture cap;
    if (!OutputsAllowed({out}))
        return Refused(cap);
    QJsonObject o;
    const bool cardiac = in.size() > 4 && in.substr(in.size() - 4) == ".cad";
    int ok = 0;
    if (cardiac) {
        CardiacSetup c;
        ok = ReadCardiacFile(in, c) && WriteCardiacFile(out, c);
        o["cardiac"] = CardiacJson(c);
    } else {
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        ok = ReadSetupFile(page, in, TodayText()) == 1;
        if (!ok)
            msg::Report("Error[AQS 0014]: cananot load setup file");
        AqsSetup s;
        AqsPulseInfo p = page.masterPulses;
        if (ok)
            ok = page.GetAqsSetup(s) && page.GetAqsPulseInfo(p) && WriteSetupFile(page, out) == 1;
        if (ok) {
            o["setup"] = SetupJson(s);
            o["pulses"] = PulsesJson(p);
            o["header"] = QString::fromStdString(page.header);
            o["cardiacMode"] = page.cardiacUse;
        }
    }
    o["result"] = ok;
    o["messages"] = Messages(cap);
    Print(o);
    return ok ? 0 : 1;
}

int Sequence(const std::string& mode, const std::string& file, const std::string& rawOut, const Args& a)
{
    msg::ScopedMessageCapture cap;
    std::string textIn;
    if (!ReadSequenceFile(file, textIn)) {
        QJsonObject o;
        o["messages"] = Messages(cap);
        Print(o);
        return 1;
    }
    const std::vector<std::string> lines = SequenceLines(textIn);
    QJsonObject o;
    int rc = 0;
    if (mode == "--expand") {
        QJsonArray list;
        for (const std::string& l : ExpandSequence(lines)) list.append(QString::fromStdString(l));
        o["commands"] = list;
    } else if (mode == "--test") {
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        page.setup.sampling = "1.00";
        SequenceTest t;
        const bool ok = TestSequence(lines, page, a.Int("nodisplay", 0) != 0, TodayText(), t);
        o["ok"] = ok;
        o["acqs"] = t.acqs;
        o["saves"] = t.saves;
        o["cardiacUse"] = t.cardiacUse;
        o["status"] = QString::fromStdString(ok ? "Sequence OK! " : "");
        rc = ok ? 0 : 1;
    } else if (mode == "--run") {
        struct SeqHost : ToolHost {
            AcqPageModel* page = nullptr;
            AcqSequenceRunner* runner = nullptr;
            AcqEngine* engine = nullptr;
            int GetAqsSetup(AqsSetup& out) override { return page->GetAqsSetup(out); }
            int GetAqsPulseInfo(AqsPulseInfo& out) override { return page->GetAqsPulseInfo(out); }
            AcqDataName GetDataName() override { return page->GetDataName(); }
            void SetNextNumber(int n) override { page->SetNextNumber(n); }
            int RunSequenceStep() override { return runner->RunStep(*engine, *page, TodayText()); }
            bool DataExists(const CRmData* d) override
            {
                for (auto& x : added)
                    if (x.get() == d)
                        return true;
                return false;
            }
        };
        auto sim = SimHx02Camera::Create();
        Hx02Camera cam(sim->MakeTransport());
        SeqHost host;
        AcqEngine engine(cam, host);
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        page.setup.sampling = "1.00";
        page.setup.shutterDelay = "0";
        AcqSequenceRunner runner;
        host.page = &page;
        host.runner = &runner;
        host.engine = &engine;
        std::string status;
        runner.onEnd = [&] { status = "AutoExec End!"; };
        runner.Start(ExpandSequence(lines), engine);
        long ticks = 0;
        while (engine.sequenceRunning && ticks < 5000000) {
            engine.OnTimer();
            ++ticks;
        }
        // Every raw file is checked before the first is written.
        std::vector<std::filesystem::path> outputs;
        if (!rawOut.empty())
            for (auto& d : host.added) outputs.push_back(RawDir(rawOut, d->m_title) / "frames.raw");
        const bool allowed = OutputsAllowed(outputs);
        bool written = true;
        QJsonArray data;
        for (auto& d : host.added) {
            data.append(QString::fromStdString(d->m_title));
            if (allowed && !rawOut.empty()) {
                const std::filesystem::path dir = RawDir(rawOut, d->m_title);
                const std::size_t image = std::size_t(d->m_geometry.width) * std::size_t(d->m_geometry.height);
                WriteRaw(dir / "frames.raw", d->m_frames, image * d->m_geometry.frameCount, written);
            }
        }
        o["data"] = data;
        o["status"] = QString::fromStdString(status);
        o["ticks"] = qint64(ticks);
        rc = status.empty() || !allowed || !written ? 1 : 0;
    } else {
        return Usage();
    }
    o["messages"] = Messages(cap);
    Print(o);
    return rc;
}


// ---- DAQ check -----------------------------------------------------------------------

int Daq(const Args& a)
{
    DaqInput in;
    in.s1 = a.Real("s1", 110);
    in.s2 = a.Real("s2", 0);
    in.s3 = a.Real("s3", 0);
    in.s4 = a.Real("s4", 0);
    in.n = a.Int("n", 5);
    in.pause = a.Int("pause", 1000);
    in.select = int(a.Int("select", 0));
    in.offset = a.Real("offset", 0);
    in.sampling = int(a.Int("sampling", 100));
    in.shutterDelay = int(a.Int("shutter", 300));
    in.total = a.Int("total", long(in.sampling) * a.Int("frames", 512));
    const DaqOutcome o = CheckDaq(in);
    QJsonObject out;
    out["frames"] = qint64(o.frames);
    out["delayMs"] = o.delayMs;
    out["result"] = QString::fromStdString(DaqResultText(o.result));
    Print(out);
    return 0;
}

int Receive(const std::string& kindFlag, long count, const std::string& rawOut)
{
    acq::ReceiverKind kind;
    if (kindFlag == "--sarnex")
        kind = acq::ReceiverKind::Sarnex;
    else if (kindFlag == "--hx02")
        kind = acq::ReceiverKind::Hx02;
    else if (kindFlag == "--hx05")
        kind = acq::ReceiverKind::Hx05;
    else
        return Usage();
    msg::ScopedMessageCapture capture;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::unique_ptr<CRmData>> received;
    acq::PipeReceiverHooks hooks;
    hooks.uniqueName = [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> paths, names;
        for (const auto& d : received) {
            paths.push_back(d->GetPath());
            names.push_back(d->m_info.mappingName);
        }
        return view::MakeUniqueDataName(path, paths, names);
    };
    hooks.handOver = [&](std::unique_ptr<CRmData> a, std::unique_ptr<CRmData> b) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(std::move(a));
        if (b)
            received.push_back(std::move(b));
        arrived.notify_all();
    };
    // The tool serves one sender: when it leaves, nothing more will come.
    bool senderLeft = false;
    hooks.senderLeft = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        senderLeft = true;
        arrived.notify_all();
    };
    acq::PipeReceiver receiver(kind, hooks);
    if (!receiver.Start()) {
        QJsonObject o;
        o["messages"] = Messages(capture);
        Print(o);
        return 1;
    }
    QJsonObject paths;
    paths["stream"] = QString::fromStdString(receiver.StreamPath().string());
    paths["event"] = QString::fromStdString(receiver.EventPath().string());
    Print(paths);
    std::cout.flush();
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (long(received.size()) < count && receiver.Running() && !senderLeft)
            arrived.wait_for(lock, std::chrono::milliseconds(20));
    }
    const bool running = receiver.Running();
    receiver.StopAndJoin();

    // Every raw file is checked before the first is written.
    std::vector<std::filesystem::path> outputs;
    if (!rawOut.empty())
        for (const auto& d : received)
            for (const auto& f : RawFiles(RawDir(rawOut, d->m_info.mappingName))) outputs.push_back(f);
    const bool allowed = OutputsAllowed(outputs);
    bool written = true;
    QJsonObject o;
    QJsonArray data;
    for (const auto& d : received) {
        QJsonObject m;
        m["title"] = QString::fromStdString(d->m_title);
        m["path"] = QString::fromStdString(d->GetPath());
        m["mappingName"] = QString::fromStdString(d->m_info.mappingName);
        m["infoTitle"] = QString::fromStdString(d->m_info.title);
        m["extension"] = QString::fromStdString(d->m_extension);
        m["geometry"] = RecordJson(dumpjson::GeometryJson(d->m_geometry));
        m["channelCount"] = d->m_analogLayout.channelCount;
        m["samplesPerFrame"] = d->m_analogLayout.samplesPerFrame;
        m["endFrame"] = d->m_info.endFrame;
        m["displayBase"] = d->m_info.displayBase;
        m["difference"] = d->m_isDifferenceData;
        m["fpn"] = d->m_isFpnMode;
        data.append(m);
        if (allowed && !rawOut.empty()) {
            const std::filesystem::path dir = RawDir(rawOut, d->m_info.mappingName);
            const std::size_t image = std::size_t(d->m_geometry.width) * std::size_t(d->m_geometry.height);
            WriteRaw(dir / "background.raw", d->m_background, image, written);
            WriteRaw(dir / "frames.raw", d->m_frames, image * d->m_geometry.frameCount, written);
            WriteRaw(dir / "analog.raw", d->m_analogData.data(), d->m_analogData.size(), written);
        }
    }
    o["data"] = data;
    o["messages"] = Messages(capture);
    o["running"] = running;
    Print(o);
    return long(received.size()) >= count && allowed && written ? 0 : 1;
}

}  // namespace

static int Run(int argc, char** argv)
{
    toolio::toolName = "acqtool";
    // Sections of measurements left behind by a run of this user that died.
    platform::SharedSection::CleanStaleSections();
    if (argc < 2)
        return Usage();
    const std::string cmd = argv[1];
    std::string op, rawOut;
    Args args;
    int i = 2;
    if (cmd == "words") {
        if (argc < 3)
            return Usage();
        op = argv[2];
        i = 3;
    } else if (cmd == "setup") {
        if (argc != 4)
            return Usage();
    } else if (cmd == "sequence") {
        if (argc < 4)
            return Usage();
        op = argv[2];
        i = 3;
    } else if (cmd == "receive") {
        if (argc < 3)
            return Usage();
        op = argv[2];
        i = 3;
    } else if (cmd == "log") {
        if (argc < 3)
            return Usage();
        op = argv[2];
        i = 3;
    } else if (cmd != "record" && cmd != "monitor" && cmd != "daq") {
        return Usage();
    }
    std::string file;
    long count = 1;
    std::vector<std::pair<std::string, std::string>> edits;  // log: in the order given
    if (cmd == "setup")
        i = argc;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (cmd == "log") {
            const auto eq = a.find('=');
            if (eq == std::string::npos || eq == 0)
                return Usage();
            edits.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else if (a == "--raw-out" && cmd != "words" && cmd != "setup" && cmd != "daq") {
            if (i + 1 >= argc)
                return Usage();
            rawOut = argv[++i];
        } else if (a == "--count" && cmd == "receive") {
            if (i + 1 >= argc)
                return Usage();
            char* end = nullptr;
            count = std::strtol(argv[++i], &end, 10);
            if (!end || *end || count < 0)
                return Usage();
        } else if (const auto eq = a.find('='); eq != std::string::npos && eq > 0) {
            args.p[a.substr(0, eq)] = a.substr(eq + 1);
        } else if (cmd == "sequence" && file.empty()) {
            file = a;
        } else {
            return Usage();
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QGuiApplication app(qargc, qargv);
    text::KeepCNumbers();
    SetMaxMemSizeMb(2048);
    if (cmd == "words")
        return Words(op, args);
    if (cmd == "record")
        return Record(args, rawOut);
    if (cmd == "receive")
        return Receive(op, count, rawOut);
    if (cmd == "setup")
        return Setup(argv[2], argv[3]);
    if (cmd == "daq")
        return Daq(args);
    if (cmd == "log")
        return Log(op, edits);
    if (cmd == "sequence")
        return file.empty() ? Usage() : Sequence(op, file, rawOut, args);
    return Monitor(args, rawOut);
}

int main(int argc, char** argv)
{
    return platform::RunGuardedMain("acqtool", [&] { return Run(argc, argv); });
}
