// A host of the acquisition engine for tests: the settings come from its
// members, measurements handed over are collected, the clock is virtual.
#pragma once

#include "acquisition/AcqEngine.h"
#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "data/CRmData.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

// Stands in for the application around the engine: requests are answered from plain members that a
// test sets beforehand, and what the engine hands back is stored for checking. The setup and
// pulses are copied out on each request, so a change made between two requests is seen by the next
// one. The rig below joins this host to a simulated camera and drives the engine by calling its
// timer by hand.
struct AcqTestHost : AcqHost {
    AqsSetup setup = DefaultAqsSetup();
    AqsPulseInfo pulses = DefaultAqsPulseInfo();
    AcqDataName name;
    std::vector<std::unique_ptr<CRmData>> added;
    std::vector<std::string> statuses;
    std::vector<std::string> statusBar;
    std::string folder;
    int nextNumber = 0;
    int analogInputs = 2;
    bool fullMode = false;
    int memMb = 512;
    std::int64_t now = 0;
    std::vector<std::string> titlesInMemory;
    int logged = 0;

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
    void SetNextNumber(int n) override
    {
        nextNumber = n;
        // Written back into the name so that the next GetDataName returns the advanced number.
        name.nextNo = std::int16_t(n);
    }
    void LogAcquisitionStart(int) override { ++logged; }
    void SetStatus(const std::string& s) override { statuses.push_back(s); }
    void AddData(std::unique_ptr<CRmData> d) override { added.push_back(std::move(d)); }
    bool DataExists(const CRmData* d) override
    {
        // Compares addresses without reading through d, so a pointer to data already destroyed can
        // be asked about.
        for (auto& a : added)
            if (a.get() == d)
                return true;
        return false;
    }
    int CountDataWithTitle(const std::string& t) override
    {
        int n = 0;
        for (const std::string& s : titlesInMemory) n += s == t;
        for (auto& a : added) n += a->m_title == t;
        return n;
    }
    std::string MakeUniqueMappingName(const std::string&, const std::string& title) override
    {
        // The process id separates test programs running at once, and the counter separates names
        // within one program, even for equal titles.
        static int counter = 0;
        return "acqtest" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + title.substr(0, 20);
    }
    void SetStatusBarText(const std::string& s) override { statusBar.push_back(s); }
    std::string UserDataFolder() override { return folder; }
    bool DataFullMode() override { return fullMode; }
    int Hx02MemSizeMb() override { return memMb; }
    int AnalogInputCount() override { return analogInputs; }
    // Each call moves the clock on by 50 ms, so a wait that polls the time ends without real
    // delay.
    std::int64_t NowMs() override { return now += 50; }
    std::tm LocalTime() override
    {
        std::tm t{};
        // tm counts years from 1900 and months from 0: this is 13 December 2016, 10:20:30.
        t.tm_year = 116;
        t.tm_mon = 11;
        t.tm_mday = 13;
        t.tm_hour = 10;
        t.tm_min = 20;
        t.tm_sec = 30;
        return t;
    }
};

// A camera over the simulator and an engine over both.
struct AcqRig {
    // Members are built in declaration order: the transport needs sim, and the engine needs cam
    // and host.
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    AcqTestHost host;
    AcqEngine engine{cam, host};

    // Ticks until the engine is idle again (false when it never is).
    bool RunToIdle(int maxTicks = 200000)
    {
        // The limit turns an engine that never finishes into a false result instead of a hanging
        // test. The state is read after the tick, so at least one tick runs.
        for (int i = 0; i < maxTicks; ++i) {
            engine.OnTimer();
            if (engine.timerState == 0)
                return true;
        }
        return false;
    }
};
