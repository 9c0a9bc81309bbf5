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

// Set by the signal handler and read only in the loop of serve(). volatile sig_atomic_t is the
// type a handler may portably write, so the handler does nothing beyond this store.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// Printed to stderr because stdout carries the control protocol: "ready" and the answers, one per
// line.
void usage()
{
    std::fprintf(stderr, "usage: stolvex-chip-emulator --state FILE --serial SERIAL\n"
                         "                             (--vpcd PORT [--host HOST] | --tunnel DIR)\n"
                         "                             [--permissive] [--bare-answers] [--strict]\n"
                         "                             [--config FILE]\n");
}

// The flush matters when stdout is a pipe: the stream is then fully buffered, and a driver waiting
// for its answer before sending the next line would wait forever.
void reply(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Leaves value untouched when the word is missing or is none of the four accepted, so callers
// apply it only after a true result.
bool parseOnOff(std::istringstream& in, bool& value)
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

// What the command line asks for.
struct Options {
    // host only matters together with port. An empty string or a port of 0 means "not given",
    // which parseArguments() and loadConfig() rely on.
    std::string stateFile, serial, host = "127.0.0.1", tunnelDir, configFile;
    int port = 0;
    bool permissive = false, bare = false, strict = false;
};

// Hex digits, exactly `digits` of them.
bool parseHex(const std::string& v, std::size_t digits, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(v.c_str(), &end, 16);
    // Checking *end rejects trailing non-hex characters, and the exact length lets callers tell
    // forms apart: "20" passes for 2 digits and fails for 4. value is written even when the result
    // is false, so it means nothing then.
    return v.size() == digits && end && *end == 0;
}

// "sw XXXX": the next command; "sw XXXX on P1P2 [N]": the nth next command of
// that main-applet operation; "sw XXXX on INS [N]": of that instruction;
// "sw off": neither.
bool statusWordLine(std::istringstream& in, Chip& chip)
{
    // Each check that returns false comes before the call that changes the chip, so a rejected
    // line leaves earlier settings as they were.
    std::string v, on, kind;
    in >> v;
    if (v == "off") {
        chip.clearStatusWords();
        return true;
    }
    unsigned long status = 0, code = 0;
    if (!parseHex(v, 4, status))
        return false;
    // No further word means the short form: "sw 6A82" applies to the next command, whatever it is.
    if (!(in >> on)) {
        chip.setNextStatusWord(static_cast<std::uint16_t>(status));
        return true;
    }
    if (on != "on" || !(in >> kind))
        return false;
    // The digit count picks the kind: "on 20" targets instruction 0x20, while "on 0102" fails the
    // 2-digit test and stays an Operation with code 0x0102. Any other length is an error.
    Chip::Target target{Chip::Target::Operation, 0};
    if (parseHex(kind, 2, code))
        target.kind = Chip::Target::Instruction;
    else if (!parseHex(kind, 4, code))
        return false;
    target.code = static_cast<std::uint16_t>(code);
    unsigned nth = 1;
    if (!(in >> nth)) {
        // End of input means N was left out and counts as 1. Failure with text still unread, as in
        // "on 20 x", means a malformed number and rejects the line.
        if (!in.eof())
            return false;
        nth = 1;
    }
    if (nth == 0)
        return false;
    chip.setStatusWordFor(target, static_cast<std::uint16_t>(status), nth);
    return true;
}

// "leave|silent after P1P2 [N]": the front end cuts the drive off once the
// Nth next command with that operation code was answered; "delay MS after
// P1P2 [N]" (HOW "delay", the MS read before) holds back the answer after it.
bool cutLine(const std::string& how, std::istringstream& in, Chip& chip, FrontEndControl& control)
{
    // The word "after" is read here, so the stream must stand just before it. For "leave" and
    // "silent" it does once the command word is read; the "delay" branch of controlLine() rewinds
    // to it.
    std::string after, kind;
    unsigned long code = 0;
    if (!(in >> after >> kind) || after != "after" || !parseHex(kind, 4, code))
        return false;
    unsigned nth = 1;
    if (!(in >> nth)) {
        if (!in.eof())
            return false;
        nth = 1;
    }
    if (nth == 0)
        return false;
    // The work is split: the chip counts matching commands up to the Nth, and the front end's
    // control holds what happens then. Both have to be set for one cut. There is a single cut
    // field, so a later line replaces the kind chosen earlier.
    control.cut = how == "silent"  ? FrontEndControl::Silence
                  : how == "delay" ? FrontEndControl::Delay
                                   : FrontEndControl::Leave;
    chip.setCutAfter(static_cast<std::uint16_t>(code), nth);
    return true;
}

// Returns -1 to go on, otherwise the exit code (usage shown).
int parseArguments(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument as the option's value and advances i, so the loop does not
        // read it again as an option. It fails when the option is the last argument, which ends in
        // the usage text and exit code 2.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--state")
            ok = next(o.stateFile);
        else if (a == "--serial")
            ok = next(o.serial);
        else if (a == "--host")
            ok = next(o.host);
        else if (a == "--tunnel")
            ok = next(o.tunnelDir);
        else if (a == "--config")
            ok = next(o.configFile);
        else if (a == "--vpcd") {
            ok = next(v);
            char* end = nullptr;
            long p = ok ? std::strtol(v.c_str(), &end, 10) : 0;
            // The number must use up the whole argument and lie in 1 to 65535. Zero has to be
            // refused because o.port == 0 stands for "no vpcd front end".
            ok = ok && end && *end == 0 && p > 0 && p < 65536;
            o.port = static_cast<int>(p);
        } else if (a == "--permissive")
            o.permissive = true;
        else if (a == "--bare-answers")
            o.bare = true;
        else if (a == "--strict")
            o.strict = true;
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
    // Exactly one front end must be chosen. With only --vpcd 4000 the comparison is false == true,
    // which passes; with both options it is false == false and with neither true == true, and both
    // of those show the usage.
    if (o.stateFile.empty() || (o.port == 0) == o.tunnelDir.empty()) {
        usage();
        return 2;
    }
    return -1;
}

// The configuration: the file's, then the command line's switches on top.
bool loadConfig(const Options& o, ChipConfig& cfg)
{
    std::string err;
    if (!o.configFile.empty() && !cfg.loadFile(o.configFile, &err)) {
        std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
        return false;
    }
    // An empty serial keeps the one from the configuration.
    if (!o.serial.empty())
        cfg.serial = o.serial;
    // The switches are ORed in, so the command line can turn these modes on but cannot turn off
    // one the configuration file enabled. The control lines "permissive", "bare" and "strict" can
    // change them later in either direction.
    cfg.permissive = cfg.permissive || o.permissive;
    cfg.bareAnswers = cfg.bareAnswers || o.bare;
    cfg.strict = cfg.strict || o.strict;
    return true;
}

// The state file: loaded when it exists, otherwise written with the factory
// state; kept up to date from then on.
bool setUpState(const Options& o, Chip& chip)
{
    std::string err;
    const bool exists = ::access(o.stateFile.c_str(), F_OK) == 0;
    // Only one of the two calls runs: load for an existing file, save for a new one. A file that
    // exists but does not load is an error and is not overwritten with the factory state.
    if (exists ? !chip.load(o.stateFile, &err) : !chip.save(o.stateFile, &err)) {
        std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
        return false;
    }
    chip.setStateFile(o.stateFile);
    return true;
}

// The one front end the chip is served through.
struct FrontEnd {
    std::unique_ptr<VpcdClient> vpcd;
    std::unique_ptr<TunnelServer> tunnel;
    // Points into the front end owned above, so it is valid only as long as that object lives. It
    // lets the delay, cut and drop commands work without knowing which front end is active.
    FrontEndControl* control = nullptr;

    bool start(Chip& chip, const Options& o)
    {
        std::string err;
        // parseArguments() has made sure that a zero port comes with a tunnel directory, so no
        // third case is needed here.
        if (o.port) {
            vpcd = std::make_unique<VpcdClient>(chip, o.host, o.port);
            control = &vpcd->control();
            if (!vpcd->start(15000)) {
                std::fprintf(stderr, "stolvex-chip-emulator: cannot connect to %s:%d\n", o.host.c_str(), o.port);
                return false;
            }
            return true;
        }
        tunnel = std::make_unique<TunnelServer>(chip, o.tunnelDir);
        control = &tunnel->control();
        if (!tunnel->start(&err)) {
            std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
            return false;
        }
        return true;
    }
    void stop()
    {
        if (vpcd)
            vpcd->stop();
        if (tunnel)
            tunnel->stop();
    }
};

// One control line; the answer is "ok" or "error TEXT", empty for a blank line.
std::string controlLine(const std::string& line, Chip& chip, FrontEnd& front, const Options& o, bool& quit)
{
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    bool ok = true;
    // Many branches fill this in even when they succeed; it reaches the answer only if ok ends up
    // false.
    std::string why;
    bool on = false;
    // The empty result tells serve() to send no answer at all for a blank line.
    if (cmd.empty()) {
        return std::string();
    } else if (cmd == "quit") {
        quit = true;
    } else if (cmd == "remove") {
        if (front.vpcd)
            front.vpcd->remove();
        else
            front.tunnel->setServing(false);
    } else if (cmd == "insert") {
        if (front.vpcd)
            ok = front.vpcd->insert();
        else
            front.tunnel->setServing(true);
        why = "not connected";
    } else if (cmd == "reboot") {
        // The chip is reset for both front ends; only vpcd also has a connection to set up again,
        // so with the tunnel this command cannot fail.
        chip.reset();
        if (front.vpcd)
            ok = front.vpcd->reconnect();
        why = "not connected";
    } else if (cmd == "sw") {
        ok = statusWordLine(in, chip);
        why = "sw XXXX [on P1P2|INS [N]] | sw off";
    } else if (cmd == "delay") {
        // "delay MS": the next answer; "delay MS each": every answer, until
        // "delay 0 each"; "delay MS after P1P2 [N]": the answer after that
        // command's.
        unsigned ms = 0;
        std::string each;
        ok = static_cast<bool>(in >> ms);
        // Remembers the place after the number. If the next word turns out to be "after", the
        // stream goes back here so that cutLine() can read that word itself.
        const std::istringstream::pos_type rest = in.tellg();
        if (ok && in >> each && each == "after") {
            in.seekg(rest);
            front.control->cutDelayMs = ms;
            ok = cutLine(cmd, in, chip, *front.control);
        } else {
            // With "delay 500" nothing follows, each stays empty and the delay is for one answer.
            // "delay 500 each" sets the lasting one, and any other word is an error.
            ok = ok && (each.empty() || each == "each");
            if (ok && each == "each")
                front.control->delayEachMs = ms;
            else if (ok)
                front.control->delayNextMs = ms;
        }
        why = "delay MS [each | after P1P2 [N]]";
    } else if (cmd == "leave" || cmd == "silent") {
        ok = cutLine(cmd, in, chip, *front.control);
        why = cmd + " after P1P2 [N]";
    } else if (cmd == "drop") {
        front.control->dropNext = true;
    } else if (cmd == "pending") {
        unsigned k = 0;
        // Refused under vpcd even with a valid count.
        ok = static_cast<bool>(in >> k) && front.tunnel;
        if (ok)
            front.control->pendingFrames = k;
        why = "pending needs a count and the tunnel front end";
    } else if (cmd == "served") {
        // "served reset", or "served P1P2 N": ok when N main-applet commands
        // of that operation code came since.
        std::string what;
        in >> what;
        if (what == "reset") {
            chip.forgetServed();
        } else {
            char* end = nullptr;
            const long op = std::strtol(what.c_str(), &end, 16);
            unsigned n = 0;
            ok = what.size() == 4 && *end == '\0' && static_cast<bool>(in >> n);
            why = "served reset | served P1P2 N";
            // A mismatch replaces the syntax hint with the real count: if "served 0102 3" finds
            // two commands, the answer is "error served 2", so a test log shows what happened.
            if (ok && chip.served(static_cast<int>(op)) != n) {
                ok = false;
                why = "served " + std::to_string(chip.served(static_cast<int>(op)));
            }
        }
    } else if (cmd == "corrupt-mac") {
        chip.corruptNextMac();
    } else if (cmd == "fill-journal") {
        unsigned free = 0;
        // A missing number is accepted and leaves free at 0; text that is not a number fails
        // before the end of the line and is an error.
        ok = !(in >> free).fail() || in.eof();
        if (ok)
            chip.fillJournal(free);
        why = "fill-journal [FREE]";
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
    } else if (cmd == "random") {
        std::string mode;
        in >> mode;
        ok = mode == "fixed" || mode == "normal";
        if (ok)
            chip.setFixedRandom(mode == "fixed");
        why = "random fixed|normal";
    } else if (cmd == "save") {
        // save() gets why as its error text, so the reason for a failed write goes straight into
        // the answer.
        ok = chip.save(o.stateFile, &why);
    } else {
        ok = false;
        why = "unknown control line";
    }
    return ok ? "ok" : "error " + why;
}

// Reads control lines from standard input until "quit", its end or a signal.
void serve(Chip& chip, FrontEnd& front, const Options& o)
{
    // Holds input that has not yet formed a full line. A read may end in the middle of a line or
    // bring several at once, so lines are cut out at '\n' and the rest waits for the next read.
    std::string buffer;
    bool quit = false;
    while (!quit && !g_stop) {
        pollfd p{0, POLLIN, 0};
        // The 100 ms limit bounds how long a stop request can go unnoticed, even if the signal
        // lands just before poll() starts. An interrupted poll() returns -1 and also goes back to
        // the loop condition.
        int r = ::poll(&p, 1, 100);
        if (r <= 0)
            continue;
        char buf[1024];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0)
            break; // end of input
        buffer.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        // Testing quit here drops lines already buffered behind "quit"; the "quit" line itself is
        // still answered with "ok".
        while (!quit && (nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string answer = controlLine(line, chip, front, o, quit);
            if (!answer.empty())
                reply(answer);
        }
    }
}

} // namespace

// Settles the options and configuration, builds the chip from them, attaches its state file, then
// starts the front end and handles control lines until told to stop. Exit code 2 stands for a bad
// command line or configuration, 1 for a failure of the state file or the front end.
int main(int argc, char** argv)
{
    Options options;
    const int exitCode = parseArguments(argc, argv, options);
    // Zero counts as an exit code too: --help returns 0 and must end the program here, while -1
    // means go on.
    if (exitCode >= 0)
        return exitCode;

    ChipConfig cfg;
    if (!loadConfig(options, cfg))
        return 2;
    Chip chip(cfg);
    if (!setUpState(options, chip))
        return 1;

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Without this, writing to a socket or pipe whose other end has closed would kill the process
    // before the final save.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared after chip, so it is destroyed first; the front end is handed the chip when it is
    // created.
    FrontEnd front;
    if (!front.start(chip, options))
        return 1;
    // Sent only once the front end has started, so a driver can wait for this line before it sends
    // commands.
    reply("ready");
    serve(chip, front, options);
    front.stop();

    std::string err;
    // Runs after stop(), for "quit", end of input and a signal alike, so each of these ends with
    // the state written and a failed write shows in the exit code.
    if (!chip.save(options.stateFile, &err)) {
        std::fprintf(stderr, "stolvex-chip-emulator: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
