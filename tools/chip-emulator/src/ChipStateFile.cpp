// The chip's state file: one "key value..." line per item, binary values in
// hex. Passwords appear only as SESPAKE points and hashes.
#include "chipemu/Chip.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace chipemu {

namespace {
// The first line of the file must equal this exactly, or loadLocked refuses it.
const char kMagic[] = "stolvex-chip-state 1";

// An empty value is written as a dash, because the reader splits on blanks and a missing word
// would shift the fields after it.
std::string hexOr(const Bytes& b)
{
    return b.empty() ? std::string("-") : toHex(b);
}

// Reads one word as hex. With expect at 0 any length passes, and a dash means empty; otherwise the
// decoded size must match, so a dash fails.
bool readHex(std::istringstream& in, Bytes& out, std::size_t expect = 0)
{
    std::string t;
    if (!(in >> t))
        return false;
    if (t == "-") {
        out.clear();
        return expect == 0;
    }
    return fromHex(t, out) && (expect == 0 || out.size() == expect);
}
} // namespace

bool Chip::save(const std::string& path, std::string* error) const
{
    // save and load take the mutex and hand over to the Locked variants, which do not lock and so
    // need it held by their caller.
    std::lock_guard<std::mutex> lock(m_mutex);
    return saveLocked(path, error);
}

bool Chip::load(const std::string& path, std::string* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return loadLocked(path, error);
}

// Builds the whole text in memory first and then replaces the file in one step through a temporary
// file.
bool Chip::saveLocked(const std::string& path, std::string* error) const
{
    std::ostringstream o;
    o << kMagic << "\n";
    o << "lifecycle " << unsigned(m_state.lifecycle) << "\n";
    o << "factory_reset " << hexOr(m_state.factoryResetHash) << "\n";
    o << "storage " << toHex(m_state.storage) << "\n";
    // The casts to unsigned matter: stream output would print byte-sized values as characters, not
    // numbers.
    o << "journal_header " << unsigned(m_state.journalState) << " " << unsigned(m_state.journalMode) << " "
      << unsigned(m_state.journalLast) << " " << m_state.journalTail << "\n";
    for (const auto& rec : m_state.journal)
        o << "journal " << toHex(rec.data(), rec.size()) << "\n";
    // One partition packs into 23 bytes: name 16, sectors 4, flags 2, device type 1. The order of
    // the lines is kept, since a partition's index is its number in the commands.
    for (const auto& p : m_state.partitions) {
        Bytes b(p.name.begin(), p.name.end());
        putU32(b, p.sectors);
        b.push_back(p.flags[0]);
        b.push_back(p.flags[1]);
        b.push_back(p.deviceType);
        o << "partition " << toHex(b) << "\n";
    }
    for (const auto& a : m_state.accounts) {
        // Fields in order: record, password flag, point, password hash, history count, then that
        // many hashes. A point whose wire form is not 64 bytes is written as a dash.
        o << "account " << toHex(a.record()) << " " << (a.hasPassword ? 1 : 0) << " "
          << hexOr(a.qpw.wire().size() == 64 ? a.qpw.wire() : Bytes()) << " " << hexOr(a.passwordHash) << " "
          << a.history.size();
        for (const auto& h : a.history)
            o << " " << toHex(h);
        o << "\n";
    }
    // The temporary file lies beside the target, so the rename stays within one file system and a
    // failed write leaves the old state file intact.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            if (error)
                *error = "cannot write " + tmp;
            return false;
        }
        f << o.str();
        // Flushing brings buffered write errors to light before the check, while the old file can
        // still be kept.
        f.flush();
        if (!f) {
            if (error)
                *error = "cannot write " + tmp;
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        if (error)
            *error = "cannot rename " + tmp;
        return false;
    }
    return true;
}

bool Chip::loadLocked(const std::string& path, std::string* error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    auto fail = [&](const std::string& what) {
        if (error)
            *error = path + ": " + what;
        return false;
    };
    std::string line;
    if (!std::getline(f, line) || line != kMagic)
        return fail("not a chip state file");
    // Everything is parsed into a local state, so a bad file leaves the running chip unchanged.
    ChipState s;
    int n = 1;
    while (std::getline(f, line)) {
        ++n;
        if (line.empty())
            continue;
        std::istringstream in(line);
        std::string key;
        in >> key;
        Bytes b;
        bool ok = true;
        // An unknown key, a wrong length or a number out of range makes the line bad, and one bad
        // line rejects the whole file.
        if (key == "lifecycle") {
            unsigned v = 0;
            ok = static_cast<bool>(in >> v) && v <= 1;
            s.lifecycle = static_cast<std::uint8_t>(v);
        } else if (key == "factory_reset") {
            ok = readHex(in, s.factoryResetHash, 32);
        } else if (key == "storage") {
            ok = readHex(in, s.storage, ChipState::kStorageSize);
        } else if (key == "journal_header") {
            unsigned st = 0, mode = 0, last = 0;
            ok = static_cast<bool>(in >> st >> mode >> last >> s.journalTail);
            s.journalState = static_cast<std::uint8_t>(st);
            s.journalMode = static_cast<std::uint8_t>(mode);
            s.journalLast = static_cast<std::uint8_t>(last);
        } else if (key == "journal") {
            // Journal records, partitions and accounts are appended in file order, with the
            // journal and the partitions capped; the single-value keys overwrite, so the last such
            // line wins.
            ok = readHex(in, b, 16) && s.journal.size() < ChipState::kJournalMaxRecords;
            if (ok) {
                std::array<std::uint8_t, 16> rec{};
                std::copy(b.begin(), b.end(), rec.begin());
                s.journal.push_back(rec);
            }
        } else if (key == "partition") {
            ok = readHex(in, b, 23) && s.partitions.size() < 8;
            if (ok) {
                Partition p;
                std::copy(b.begin(), b.begin() + 16, p.name.begin());
                // Mirrors the packing in saveLocked: sectors at offset 16, flags at 20 and 21,
                // device type at 22.
                p.sectors = getU32(b.data() + 16);
                p.flags = {b[20], b[21]};
                p.deviceType = b[22];
                s.partitions.push_back(p);
            }
        } else if (key == "account") {
            Account a;
            int has = 0;
            Bytes qpw;
            std::size_t count = 0;
            ok = readHex(in, b, Account::kRecordSize) && Account::fromRecord(b, a) && static_cast<bool>(in >> has);
            a.hasPassword = has == 1;
            // An account with a password must have a full point and hash. Without one the two
            // words are still read and dropped, so that the stream stands at the history count.
            if (ok && a.hasPassword) {
                ok = readHex(in, qpw, 64) && readHex(in, a.passwordHash, 32);
                if (ok)
                    EcPoint::fromWire(qpw.data(), a.qpw);
            } else if (ok) {
                std::string dash;
                in >> dash >> dash;
            }
            // At most 15 old hashes are accepted, and each must be 32 bytes.
            ok = ok && static_cast<bool>(in >> count) && count <= 15;
            for (std::size_t i = 0; ok && i < count; ++i) {
                Bytes h;
                ok = readHex(in, h, 32);
                a.history.push_back(h);
            }
            if (ok)
                s.accounts.push_back(a);
        } else {
            ok = false;
        }
        if (!ok)
            return fail("bad line " + std::to_string(n));
    }
    // Catches files whose lines are all valid but which lack a needed one. The first account has
    // to be the administrator, and there has to be at least one partition.
    if (s.accounts.empty() || s.accounts[0].id != 0 || s.partitions.empty() ||
        s.storage.size() != ChipState::kStorageSize || s.factoryResetHash.size() != 32)
        return fail("incomplete state");
    // The session-related state belongs to the old contents and is reset with the swap. Memory now
    // equals the file, so nothing is left to save.
    m_state = std::move(s);
    resetVolatile();
    m_dirty = false;
    return true;
}

} // namespace chipemu
