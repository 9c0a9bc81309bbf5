// stolvex-chip-emulator: one emulated chip with a state file and a serial,
// served to pcscd's vpcd reader or through a tunnel file, driven by control
// lines on standard input (see tests/support/README.md).
#include "chipemu/Chip.h"
#include "chipemu/TunnelServer.h"
#include "chipemu/VpcdClient.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace chipemu;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: stolvex-chip-emulator --state FILE --serial SERIAL\n"
                 "                             (--vpcd PORT [--host HOST] | --tunnel DIR)\n"
                 "                             [--permissive] [--bare-answers] [--strict]\n"
                 "                             [--config FILE]\n");
}

void reply(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool parseOnOff(std::istringstream &in, bool &value)
{
    std::string v;
    in >> v;
    if (v == "on" || v == "1")
        value = true;
    else if (v == "off" || v == "0")
        value = false;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string stateFile, serial, host = "127.0.0.1", tunnelDir, configFile;
    int port = 0;
    bool permissive = false, bare = false, strict = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--state")
            ok = next(stateFile);
        else if (a == "--serial")
            ok = next(serial);
        else if (a == "--host")
            ok = next(host);
        else if (a == "--tunnel")
            ok = next(tunnelDir);
        else if (a == "--config")
            ok = next(configFile);
        else if (a == "--vpcd") {
            ok = next(v);
            char *end = nullptr;
            long p = ok ? std::strtol(v.c_str(), &end, 10) : 0;
            ok = ok && end && *end == 0 && p > 0 && p < 65536;
            port = static_cast<int>(p);
        } else if (a == "--permissive")
            permissive = true;
        else if (a == "--bare-answers")
            bare = true;
        else if (a == "--strict")
            strict = true;
        else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else
            ok = false;
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (stateFile.empty() || (port == 0) == tunnelDir.empty()) {
        usage();
        return 2;
    }

    ChipConfig cfg;
    std::string err;
    if (!configFile.empty() && !cfg.loadFile(configFile, &err)) {
        std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
        return 2;
    }
    if (!serial.empty())
        cfg.serial = serial;
    cfg.permissive = cfg.permissive || permissive;
    cfg.bareAnswers = cfg.bareAnswers || bare;
    cfg.strict = cfg.strict || strict;

    Chip chip(cfg);
    if (::access(stateFile.c_str(), F_OK) == 0) {
        if (!chip.load(stateFile, &err)) {
            std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
            return 1;
        }
    } else if (!chip.save(stateFile, &err)) {
        std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
        return 1;
    }
    chip.setStateFile(stateFile);

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<VpcdClient> vpcd;
    std::unique_ptr<TunnelServer> tunnel;
    FrontEndControl *control = nullptr;
    if (port) {
        vpcd = std::make_unique<VpcdClient>(chip, host, port);
        control = &vpcd->control();
        if (!vpcd->start(15000)) {
            std::fprintf(stderr, "stolvex-chip-emulator: cannot connect to %s:%d\n", host.c_str(), port);
            return 1;
        }
    } else {
        tunnel = std::make_unique<TunnelServer>(chip, tunnelDir);
        control = &tunnel->control();
        if (!tunnel->start(&err)) {
            std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
            return 1;
        }
    }
    reply("ready");

    std::string buffer;
    bool quit = false;
    while (!quit && !g_stop) {
        pollfd p{0, POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        if (r <= 0)
            continue;
        char buf[1024];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0)
            break; // end of input
        buffer.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::istringstream in(line);
            std::string cmd;
            in >> cmd;
            bool ok = true;
            std::string why;
            bool on = false;
            if (cmd.empty()) {
                continue;
            } else if (cmd == "quit") {
                quit = true;
            } else if (cmd == "remove") {
                if (vpcd)
                    vpcd->remove();
                else
                    tunnel->setServing(false);
            } else if (cmd == "insert") {
                if (vpcd)
                    ok = vpcd->insert();
                else
                    tunnel->setServing(true);
                why = "not connected";
            } else if (cmd == "reboot") {
                chip.reset();
                if (vpcd)
                    ok = vpcd->reconnect();
                why = "not connected";
            } else if (cmd == "sw") {
                std::string v;
                in >> v;
                char *end = nullptr;
                unsigned long s = std::strtoul(v.c_str(), &end, 16);
                ok = v.size() == 4 && end && *end == 0;
                if (ok)
                    chip.setNextStatusWord(static_cast<std::uint16_t>(s));
                why = "sw needs 4 hex digits";
            } else if (cmd == "delay") {
                unsigned ms = 0;
                ok = static_cast<bool>(in >> ms);
                control->delayNextMs = ms;
                why = "delay needs milliseconds";
            } else if (cmd == "drop") {
                control->dropNext = true;
            } else if (cmd == "pending") {
                unsigned k = 0;
                ok = static_cast<bool>(in >> k) && tunnel;
                if (ok)
                    control->pendingFrames = k;
                why = "pending needs a count and the tunnel front end";
            } else if (cmd == "corrupt-mac") {
                chip.corruptNextMac();
            } else if (cmd == "fill-journal") {
                chip.fillJournal();
            } else if (cmd == "bare") {
                ok = parseOnOff(in, on);
                if (ok)
                    chip.setBareAnswers(on);
                why = "bare on|off";
            } else if (cmd == "permissive") {
                ok = parseOnOff(in, on);
                if (ok)
                    chip.setPermissive(on);
                why = "permissive on|off";
            } else if (cmd == "strict") {
                ok = parseOnOff(in, on);
                if (ok)
                    chip.setStrict(on);
                why = "strict on|off";
            } else if (cmd == "save") {
                ok = chip.save(stateFile, &why);
            } else {
                ok = false;
                why = "unknown control line";
            }
            reply(ok ? "ok" : "error " + why);
            if (quit)
                break;
        }
    }
    if (vpcd)
        vpcd->stop();
    if (tunnel)
        tunnel->stop();
    if (!chip.save(stateFile, &err)) {
        std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
